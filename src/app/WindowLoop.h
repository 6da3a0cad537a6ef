// The game in a real window: the program's loop around the window that render/ owns.
#pragma once

namespace bg {

class GameSession;
struct Options;
class Script;

/// Runs the game in a window until it is closed (or the script / --screenshot ends it); exit status.
int runWindow(GameSession& session, const Options& options, const Script* script);

}  // namespace bg
