#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIRect.h"

namespace bg {

BG_COMPONENT(ScrollView, f) {
  f.field("content", &ScrollView::content);
  f.field("viewport", &ScrollView::viewport);
  f.field("inertia", &ScrollView::inertia);
  f.field("decelerationRate", &ScrollView::decelerationRate);
}

namespace {
// Glides slower than this (canvas units per second) stop: the eye no longer sees them move.
constexpr float kRestSpeed = 1.0f;
}  // namespace

void ScrollView::atLoad() {
  if (!viewport) viewport = Ref<UIRect>(gameObject().get<UIRect>());
  lastOffset_ = offset();
}

void ScrollView::whenDisabled() {
  velocity_ = 0.0f;
  dragging_ = false;
}

const Canvas* ScrollView::canvas() const { return gameObject().getInParent<Canvas>(); }

ScrollView::Bounds ScrollView::measure(const Canvas* canvas) const {
  Bounds b;
  const UIRect* c = content.get();
  const UIRect* v = viewport.get();
  if (!c || !v) return b;
  const GameObject* space = canvas ? &canvas->gameObject() : nullptr;
  b.content = c->rectIn(space);
  b.viewport = v->rectIn(space);
  b.valid = true;
  return b;
}

float ScrollView::scrollRange() const { return measure(canvas()).range(); }

void ScrollView::moveContent(float dy, const Canvas* canvas) {
  UIRect* c = content.get();
  if (!c || dy == 0.0f) return;
  GameObject& o = c->gameObject();
  const glm::vec3 d = canvas ? canvas->canvasToWorldVector({0.0f, dy}) : glm::vec3(0.0f, dy, 0.0f);
  o.setPosition(o.position() + d);
}

bool ScrollView::clampContent(const Canvas* canvas, float& after) {
  const Bounds b = measure(canvas);
  const float off = b.offset();
  const float want = std::clamp(off, 0.0f, b.range());
  if (want == off) {
    after = off;
    return false;
  }
  moveContent(want - off, canvas);
  after = measure(canvas).offset();
  return true;
}

float ScrollView::verticalNormalizedPosition() const {
  const Bounds b = measure(canvas());
  const float range = b.range();
  if (range <= 0.0f) return 1.0f;
  return std::clamp(1.0f - b.offset() / range, 0.0f, 1.0f);
}

void ScrollView::setVerticalNormalizedPosition(float n) {
  if (std::isnan(n)) return;
  const Canvas* cv = canvas();
  const Bounds b = measure(cv);
  const float want = (1.0f - std::clamp(n, 0.0f, 1.0f)) * b.range();
  moveContent(want - b.offset(), cv);
  velocity_ = 0.0f;
  lastOffset_ = measure(cv).offset();
}

bool ScrollView::viewportContains(const GameObject* s, glm::vec2 point) const {
  const UIRect* v = viewport.get();
  return !v || v->containsIn(s, point);
}

void ScrollView::onPointerDown(const PointerEvent&) {
  velocity_ = 0.0f;
  dragging_ = true;
  lastOffset_ = offset();
}

void ScrollView::onDrag(const PointerEvent& e) {
  if (!dragging_) {  // the press went down on a row, which handed the drag over
    dragging_ = true;
    velocity_ = 0.0f;
    lastOffset_ = offset();
  }
  const Canvas* cv = canvas();
  moveContent(e.canvasDelta.y, cv);
  float after = 0.0f;
  clampContent(cv, after);
}

void ScrollView::onPointerUp(const PointerEvent&) { dragging_ = false; }

void ScrollView::everyFrame() {
  if (!content) return;
  // UI motion runs on real time: a paused game (time scale 0) still scrolls its menus.
  const float dt = engine().time().unscaledDeltaTime;
  if (dt <= 0.0f) return;
  const Canvas* cv = canvas();
  if (dragging_) {
    // The finger's speed, smoothed over a few frames so that one jittery frame does not decide the flick.
    const float off = measure(cv).offset();
    const float v = (off - lastOffset_) / dt;
    velocity_ += (v - velocity_) * std::min(1.0f, dt * 10.0f);
    lastOffset_ = off;  // nothing moved since it was measured
  } else if (std::abs(velocity_) > kRestSpeed && inertia) {
    velocity_ *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
    moveContent(velocity_ * dt, cv);
    if (clampContent(cv, lastOffset_)) velocity_ = 0.0f;
  } else {
    velocity_ = 0.0f;
    clampContent(cv, lastOffset_);  // the content may have been resized or rows removed
  }
}

}  // namespace bg
