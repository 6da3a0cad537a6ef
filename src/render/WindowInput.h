// The window's input as the game sees it.
//
// The mouse (left button) and every finger on a touch screen are pointers of the UI event system:
// presses, drags and releases go there, and from there to the buttons, sliders and the floating
// joystick (a press on no widget lands in the play area, where the joystick picks it up). The mouse is
// pointer 0; fingers get 1 and up, in the order they touch. SDL's imitation of a mouse by a finger,
// and of a finger by the mouse, is switched off, so that a touch never counts twice.
//
// WASD and the arrow keys are the keyboard's stick axes, read from the held keys once per frame.
//
// Positions come in window coordinates and go out in pixels of the game's picture: scaled to the
// drawable (high-DPI screens) and measured from the picture's top-left corner inside the letterbox.
// A press in the letterbox bars is not a press on the game.
#pragma once

#include <array>
#include <cstdint>

#include <SDL.h>
#include <glm/glm.hpp>

namespace bg {

class Engine;

class WindowInput {
 public:
  explicit WindowInput(Engine& engine) : engine_(engine) {}

  /// Where the game's picture is: its top-left corner and size in drawable pixels, inside a window
  /// of `windowSize` coordinates whose drawable is `drawableSize` pixels.
  void setViewport(glm::ivec2 origin, glm::ivec2 size, glm::ivec2 windowSize, glm::ivec2 drawableSize);
  /// Feeds one event to the game (mouse, touch, focus loss).
  void handle(const SDL_Event& e);
  /// Reads the held keys into the keyboard axes.
  void readKeyboard();
  /// Releases every press without a click and zeroes the keys (pause, focus loss).
  void releaseAll();

 private:
  glm::vec2 toGame(glm::vec2 windowPoint) const;
  bool inside(glm::vec2 gamePoint) const;
  int fingerSlot(SDL_FingerID id, bool create);
  glm::vec2 fingerPoint(const SDL_TouchFingerEvent& f) const;

  Engine& engine_;
  glm::vec2 origin_{0.0f}, size_{1.0f}, scale_{1.0f}, window_{1.0f};
  bool mouseDown_ = false;
  static constexpr std::size_t kFingers = 7;
  std::array<SDL_FingerID, kFingers> fingers_{};
  std::array<bool, kFingers> fingerDown_{};
};

}  // namespace bg
