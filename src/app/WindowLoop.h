// The game in a real window: the program's loop around the window that render/ owns.
#pragma once

namespace bg {

class GameSession;
struct Options;
class FramePlayer;

/// Runs the game in a window until it is closed (or the script / --screenshot ends it), `player` (a
/// script or the bot, may be null) playing after each frame; exit status.
int runWindow(GameSession& session, const Options& options, FramePlayer* player);

}  // namespace bg
