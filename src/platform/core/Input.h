// Player input as the game sees it: the two stick axes and the pointer (finger or mouse).
//
// Several sources feed the same two axes: the on-screen joystick, the keyboard (WASD and arrows) and
// the play script's `stick` command. Each source writes its own slot; `axes()` is the source with the
// largest deflection, so a held key and an idle joystick do not cancel out.
#pragma once

#include <array>
#include <cmath>

#include <glm/glm.hpp>

namespace bg {

enum class AxisSource { Joystick = 0, Keyboard = 1, Script = 2 };

class Input {
 public:
  /// Sets one source's axes, each clamped to -1..1.
  void setAxes(AxisSource s, glm::vec2 v) {
    sources_[static_cast<std::size_t>(s)] = glm::clamp(v, glm::vec2(-1.0f), glm::vec2(1.0f));
  }
  glm::vec2 axes(AxisSource s) const { return sources_[static_cast<std::size_t>(s)]; }
  /// Horizontal and vertical axes in -1..1 from the most deflected source.
  glm::vec2 axes() const {
    glm::vec2 best(0.0f);
    for (auto& v : sources_)
      if (glm::dot(v, v) > glm::dot(best, best)) best = v;
    return best;
  }

  /// Pointer position in screen pixels, origin top-left, and whether it is pressed.
  glm::vec2 pointerPosition{0.0f};
  bool pointerDown = false;
  /// Screen size in pixels (the window's drawable, or the headless default 540 x 960).
  glm::vec2 screenSize{540.0f, 960.0f};

 private:
  std::array<glm::vec2, 3> sources_{};
};

}  // namespace bg
