// Runs the built program as a player or a tool would, and collects what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace bg::test {

struct ProgramRun {
  int status = -1;     ///< exit status; -1 when it did not exit normally
  std::string output;  ///< stdout and stderr together
};

/// Runs `brewgrove ARGS` (after `env`, e.g. "env -u DISPLAY ") and waits for it.
inline ProgramRun runProgram(const std::string& args, const std::string& env = "") {
  ProgramRun r;
  const std::string cmd = env + std::string(BREWGROVE_BINARY) + " " + args + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

}  // namespace bg::test
