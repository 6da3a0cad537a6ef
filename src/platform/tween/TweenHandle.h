// A handle to a running tween: the index of its record in the tweener's pool and the generation of
// that record when the tween began. A finished or killed tween's record is recycled with a higher
// generation, so an old handle reads as "no longer running" instead of reaching a newer tween.
#pragma once

#include "platform/core/Handle.h"

namespace bg {

struct TweenHandle {
  SlotId id;
  bool isNone() const { return id.isNone(); }
  friend bool operator==(TweenHandle, TweenHandle) = default;
};

}  // namespace bg
