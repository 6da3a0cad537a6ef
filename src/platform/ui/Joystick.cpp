/*
 * Turns one finger's press, drag and release into a pair of axes for the engine's input. A press
 * records the origin and pointer id that later drags and releases are checked against. Lifting the
 * finger and disabling the stick both end in release.
 */
#include "platform/ui/Joystick.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"

namespace bg {

BG_COMPONENT(Joystick, f) {
  f.field("radius", &Joystick::radius);
  f.field("base", &Joystick::base);
  f.field("knob", &Joystick::knob);
}

void Joystick::whenEnabled() {
  if (EventSystem* es = EventSystem::of(engine())) es->addPlayAreaHandler(*this);
  show(false);
}

void Joystick::atFirstFrame() {
  if (!pressed_) show(false);  // references set after the stick was added in code
}

void Joystick::whenDisabled() {
  if (EventSystem* es = EventSystem::of(engine())) es->removePlayAreaHandler(*this);
  release();
}

void Joystick::show(bool on) {
  if (GameObject* b = base.get()) b->setActive(on);
  if (GameObject* k = knob.get()) k->setActive(on);
}

void Joystick::place(const ObjRef& o, glm::vec2 p) {
  GameObject* g = o.get();
  if (!g) return;
  // Without a canvas above, the point is taken as a world position at z 0.
  const Canvas* c = gameObject().getInParent<Canvas>();
  g->setPosition(c ? c->canvasToWorld(p) : glm::vec3(p, 0.0f));
}

void Joystick::setAxes(glm::vec2 a) {
  axes_ = a;
  engine().input().setAxes(AxisSource::Joystick, a);
}

void Joystick::onPointerDown(const PointerEvent& e) {
  if (pressed_) return;  // a second finger in the play area does not take the stick over
  pressed_ = true;
  pointerId_ = e.pointerId;
  origin_ = e.canvasPosition;
  show(true);
  place(base, origin_);
  place(knob, origin_);
  setAxes({0.0f, 0.0f});
}

void Joystick::onDrag(const PointerEvent& e) {
  if (!pressed_ || e.pointerId != pointerId_) return;
  glm::vec2 offset = e.canvasPosition - origin_;
  // A radius of zero or less counts as 1, which keeps the divisions below defined.
  const float r = radius > 0.0f ? radius : 1.0f;
  const float len = std::sqrt(offset.x * offset.x + offset.y * offset.y);
  // With radius 150, an offset of (300, 0) is halved to (150, 0) and gives axes (1, 0).
  if (len > r) offset *= r / len;
  place(knob, origin_ + offset);
  setAxes(offset / r);
}

void Joystick::onPointerUp(const PointerEvent& e) {
  if (pressed_ && e.pointerId == pointerId_) release();
}

void Joystick::release() {
  const bool was = pressed_;
  pressed_ = false;
  // An idle stick with zero axes writes nothing to the input when it is disabled.
  if (was || axes_ != glm::vec2(0.0f)) setAxes({0.0f, 0.0f});
  show(false);
}

}  // namespace bg
