// The program: flags, the headless runner, the script runner and the state dump.
#pragma once

namespace bg {

/// Parses the command line and runs the game; returns the process exit status.
int runProgram(int argc, char** argv);

}  // namespace bg
