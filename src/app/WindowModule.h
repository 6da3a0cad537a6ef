// The window lives in a module of its own, brewgrove-window.so beside the program, loaded only when a
// window is asked for: SDL, GL and the sound libraries bring some seventy shared libraries with them,
// and loading those would cost every headless run (tests, scripts, benchmarks) half its start.
//
// The module holds render/ and the window loop; the program exports its own symbols, which the module
// uses (one engine, one game, whichever side calls).
#pragma once

#include <memory>
#include <string>

namespace bg {

class GameSession;
class FramePlayer;
class Vibration;
struct Options;

/// What the program asks of the window module.
struct WindowModule {
  bool (*windowAvailable)();                       ///< see render/GameWindow.h
  std::unique_ptr<Vibration> (*makeDeviceVibration)();
  int (*runWindow)(GameSession&, const Options&, FramePlayer*);  ///< see app/WindowLoop.h
};

/// The window module's table, loaded on the first call; nullptr (and `error` saying why) when the
/// module cannot be loaded.
const WindowModule* windowModule(std::string& error);

}  // namespace bg

/// The module's one entry point.
extern "C" const bg::WindowModule* brewgroveWindowModule();
