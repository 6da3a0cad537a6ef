// The interface of components that want pointer notifications (buttons, sliders, scroll views, the
// joystick, and the game's own draggable widgets).
//
// A component implements this next to Component. The event system looks for a handler on the object
// under the pointer and then on its parents, and takes the first enabled one that declares an interest
// in the notification at hand, so a label on a button passes its presses to the button. The handlers
// found at press time keep the press until it is released: drags go to the drag handler even when the
// finger leaves it.
#pragma once

#include "platform/ui/PointerEvent.h"

namespace bg {

class PointerHandler {
 public:
  enum Interest : unsigned {
    kDown = 1u << 0,   ///< onPointerDown
    kDrag = 1u << 1,   ///< onDrag, once the pointer has moved past the drag threshold
    kUp = 1u << 2,     ///< onPointerUp, on release or when a drag elsewhere takes the press away
    kClick = 1u << 3,  ///< onPointerClick: released over the same click handler it went down on
    /// onDrag from the first movement, without waiting for the drag threshold (sticks and sliders,
    /// whose response must not have a dead zone).
    kDragAtOnce = 1u << 4,
  };

  virtual ~PointerHandler() = default;
  /// The notifications this handler takes, a mask of Interest; may change with the handler's state.
  virtual unsigned pointerInterests() const = 0;
  virtual void onPointerDown(const PointerEvent& /*e*/) {}
  virtual void onDrag(const PointerEvent& /*e*/) {}
  virtual void onPointerUp(const PointerEvent& /*e*/) {}
  virtual void onPointerClick(const PointerEvent& /*e*/) {}
};

}  // namespace bg
