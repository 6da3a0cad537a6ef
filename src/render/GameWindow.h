// The game's window (SDL2 + OpenGL): the display, the renderer that draws inside the engine's frame,
// the input mapping and the audio back end, for the length of one run. It knows the engine and nothing
// of the program: the loop that paces frames, plays scripts and writes the dump drives it from app/.
#pragma once

#include <memory>
#include <string>

#include "platform/services/Vibration.h"

namespace bg {

class Engine;

/// Whether a display can be opened (without opening a window yet).
bool windowAvailable();
/// The device's vibration (SDL haptic where the device has one; requests are recorded either way).
std::unique_ptr<Vibration> makeDeviceVibration();

class GameWindow {
 public:
  /// Opens the window (OpenGL ES 3.0 when `gles`, else desktop OpenGL 3.3 with ES as the fallback),
  /// hooks the renderer into `engine`'s render phase and the sound into its audio system. Throws
  /// std::runtime_error when no window or context can be had.
  GameWindow(Engine& engine, bool gles);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  /// Handles the window's pending events: input goes to the engine, a resize moves the letterbox,
  /// Escape pauses or resumes, F12 asks for a dated screenshot at the next `present`. False once the
  /// window has been closed.
  bool pollEvents();
  /// Feeds the held keys of the keyboard (not while paused).
  void readKeyboard();
  /// Shows the frame just drawn, and writes the screenshot F12 asked for.
  void present();
  /// Writes the last frame drawn as a PNG at `path`; false (said on stderr) when it cannot.
  bool saveScreenshot(const std::string& path) const;
  /// Draw calls of the last frame drawn.
  int drawCalls() const;
  /// The GL version string of the context.
  std::string glVersion() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace bg
