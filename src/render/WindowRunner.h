// The game in a real window (SDL2 + OpenGL): the only entry into render/ from the program.
#pragma once

#include <memory>

#include "platform/services/Vibration.h"

namespace bg {

class GameSession;
struct Options;
class FramePlayer;

/// Whether a display can be opened (without opening a window yet).
bool windowAvailable();
/// The device's vibration (SDL haptic where the device has one; requests are recorded either way).
std::unique_ptr<Vibration> makeDeviceVibration();
/// Runs the game in a window until it is closed (or the script / --screenshot ends it), `player` (a
/// script or the bot, may be null) playing after each frame; exit status.
int runWindow(GameSession& session, const Options& options, FramePlayer* player);

}  // namespace bg
