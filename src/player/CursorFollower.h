// Keeps a screen element (a pointing hand, a hint) beside the finger or the mouse: 60 canvas units to
// the right of it and 80 below, in the space of its canvas.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bg {

class Canvas;

class CursorFollower : public Component {
 public:
  /// The canvas the element is placed in (level design).
  Ref<Canvas> parentCanvas;

  /// Canvas units from the finger to the element: right, and down.
  static constexpr float kRight = 60.0f;
  static constexpr float kDown = 80.0f;

  void everyFrame() override;
};

}  // namespace bg
