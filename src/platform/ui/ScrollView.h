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

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/PointerHandler.h"

namespace bg {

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
  const GameObject* space() const;
  float offset() const;
  void moveContent(float dy);
  /// Moves the content back within reach; returns whether it had to.
  bool clampContent();
  float velocity_ = 0.0f;
  float lastOffset_ = 0.0f;
  bool dragging_ = false;
};

}  // namespace bg
