// A vertical scroll view: a viewport rectangle through which a taller content rectangle is seen and
// dragged up and down (the leaderboard's list).
//
// The content is kept within reach: its top never goes below the viewport's top and its bottom never
// above the viewport's bottom (content shorter than the viewport stays pinned to the top). After a
// flick the content glides on and slows down (inertia). Pointer hits on the content's rows outside the
// viewport are clipped, so a row scrolled out of sight cannot be tapped.
//
// Positions are worked out in the scroll view's canvas space; the scroll view is assumed not to be
// turned within its canvas.
#pragma once

#include <algorithm>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/Rect.h"

namespace bg {

class Canvas;
class GameObject;
class UIRect;

class ScrollView : public Component, public PointerHandler {
 public:
  /// The rectangle that moves (level design).
  Ref<UIRect> content;
  /// The visible window; defaults to the scroll view's own UIRect (level design).
  Ref<UIRect> viewport;
  /// Keep gliding after a flick (level design).
  bool inertia = true;
  /// Fraction of the glide speed left after one second (level design).
  float decelerationRate = 0.135f;

  void atLoad() override;
  void everyFrame() override;
  void whenDisabled() override;

  /// 1 with the content's top at the viewport's top, 0 with its bottom at the viewport's bottom; 1 when
  /// the content fits and there is nothing to scroll.
  float verticalNormalizedPosition() const;
  /// Scrolls there at once (clamped to 0..1) and stops any glide.
  void setVerticalNormalizedPosition(float n);
  /// How far the content can move, canvas units (0 when it fits).
  float scrollRange() const;
  /// Glide speed, canvas units per second (+ scrolls the content up).
  float velocity() const { return velocity_; }
  /// Whether a point of `space` (nullptr: world) lies inside the viewport; hits outside it skip the
  /// scroll view's children.
  bool viewportContains(const GameObject* space, glm::vec2 point) const;

  unsigned pointerInterests() const override { return kDown | kDrag | kUp; }
  void onPointerDown(const PointerEvent& e) override;
  void onDrag(const PointerEvent& e) override;
  void onPointerUp(const PointerEvent& e) override;

 private:
  /// The content's and the viewport's bounds in the canvas's space, worked out together: a frame at
  /// rest needs both for the offset and the range, and each walks the transform chain up to the canvas.
  struct Bounds {
    Rect content, viewport;
    bool valid = false;  // both rectangles are there
    float offset() const { return valid ? content.max.y - viewport.max.y : 0.0f; }
    float range() const { return valid ? std::max(0.0f, content.height() - viewport.height()) : 0.0f; }
  };
  /// The canvas above (nullptr outside any), looked up once by each caller that measures or moves.
  const Canvas* canvas() const;
  Bounds measure(const Canvas* canvas) const;
  float offset() const { return measure(canvas()).offset(); }
  void moveContent(float dy, const Canvas* canvas);
  /// Moves the content back within reach; returns whether it had to. `after`: the offset it leaves.
  bool clampContent(const Canvas* canvas, float& after);
  float velocity_ = 0.0f;
  float lastOffset_ = 0.0f;
  bool dragging_ = false;
};

}  // namespace bg
