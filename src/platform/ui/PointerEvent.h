// What a pointer handler is told about one press, drag or release.
#pragma once

#include <glm/glm.hpp>

namespace bg {

class GameObject;

struct PointerEvent {
  /// Which finger (0 for the mouse); taps made by `EventSystem::tap` use their own id.
  int pointerId = 0;
  /// Where the pointer is now, screen pixels, origin top-left, +Y down.
  glm::vec2 position{0.0f};
  /// Where this press went down, screen pixels.
  glm::vec2 pressPosition{0.0f};
  /// Movement since the previous event of this press, screen pixels.
  glm::vec2 delta{0.0f};
  /// `position` in the canvas space of the handler's canvas (canvas units, origin centre, +Y up).
  glm::vec2 canvasPosition{0.0f};
  /// `pressPosition` in the same canvas space.
  glm::vec2 canvasPressPosition{0.0f};
  /// `delta` in the same canvas space.
  glm::vec2 canvasDelta{0.0f};
  /// The topmost pointer target under `position` at this event (valid during the call only; nullptr
  /// for drags, which do not look under the pointer, and for presses outside every target).
  GameObject* hit = nullptr;
};

}  // namespace bg
