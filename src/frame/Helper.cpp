#include "frame/Helper.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"

namespace bg {

Routine Helper::FadeIn(glm::vec3 targetSize, ObjRef transformObject, float fadeInOutDuration) {
  co_await seconds(0.3);
  for (std::size_t i = 0;; ++i) {
    GameObject* panel = transformObject.get();
    if (!panel || i >= panel->childCount()) co_return;
    const glm::vec3 initialSize = panel->child(panel->childCount() - i - 1)->localScale();
    float elapsed = 0.0f;
    while (elapsed < fadeInOutDuration) {
      elapsed += Engine::current().time().deltaTime;
      const float t = std::clamp(elapsed / fadeInOutDuration, 0.0f, 1.0f);
      panel = transformObject.get();
      if (!panel) co_return;
      const std::size_t n = panel->childCount();
      if (i >= n) break;  // children went away meanwhile: go on with what is left
      panel->child(n - i - 1)->setLocalScale(initialSize + (targetSize - initialSize) * t);
      co_await nextFrame();
    }
    co_await seconds(0.1);
  }
}

namespace {

// Frame times are floats: ten frames of 0.02 s add up to a hair under 0.2 s. Without this slack a
// 0.2 s routine at 50 frames per second would take an eleventh step, unlike the scaled-seconds waits
// of the routine scheduler, which use the same tolerance.
constexpr float kTimeSlack = 1e-6f;

constexpr glm::vec3 kArcDrop{0.0f, 1.0f, 0.0f};

}  // namespace

bool Helper::TimedStep(float& elapsed, float duration, float& t) {
  if (!(elapsed + kTimeSlack < duration)) return false;
  elapsed += Engine::current().time().deltaTime;
  t = elapsed + kTimeSlack >= duration ? 1.0f : std::clamp(elapsed / duration, 0.0f, 1.0f);
  return true;
}

GameObject* Helper::Alive(const ObjRef& r) {
  GameObject* o = r.get();
  return o && !o->pendingDestroy() ? o : nullptr;
}

Helper::RisingArc::RisingArc(glm::vec3 start, glm::vec3 end)
    : centre((start + end) * 0.5f - kArcDrop), fromCentre(start - centre), toCentre(end - centre) {}

glm::vec3 Helper::slerp(glm::vec3 a, glm::vec3 b, float t) {
  const float la = glm::length(a);
  const float lb = glm::length(b);
  if (la < 1e-6f || lb < 1e-6f) return a + (b - a) * t;
  const glm::vec3 ua = a / la;
  const glm::vec3 ub = b / lb;
  const float cosAngle = std::clamp(glm::dot(ua, ub), -1.0f, 1.0f);
  const float length = la + (lb - la) * t;
  if (cosAngle > 0.9999f) return glm::normalize(ua + (ub - ua) * t) * length;  // no turn worth the trig
  // `perp` is the unit vector in the plane of the turn that stands at right angles to a's direction.
  glm::vec3 perp;
  if (cosAngle < -0.9999f) {
    // Opposite directions span no plane. This happens to the rising arcs when an item moves straight up
    // or down by more than 2 m: we then turn through the vertical plane that holds world X, so on
    // screen the item swings out sideways, where the camera (looking along +Z) sees the arc, rather
    // than towards or away from the camera, where it would look like a straight line.
    const glm::vec3 side = std::abs(ua.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
    perp = glm::normalize(side - ua * glm::dot(side, ua));
  } else {
    perp = glm::normalize(ub - ua * cosAngle);
  }
  const float angle = std::acos(cosAngle) * t;
  return (ua * std::cos(angle) + perp * std::sin(angle)) * length;
}

Routine Helper::ScaleChanger(ObjRef changeScaleObject, glm::vec3 startScale, glm::vec3 finishScale, float duration) {
  float elapsed = 0.0f, t = 0.0f;
  while (GameObject* o = Alive(changeScaleObject)) {
    if (!TimedStep(elapsed, duration, t)) co_return;
    o->setLocalScale(startScale + (finishScale - startScale) * t);
    co_await nextFrame();
  }
}

Routine Helper::RotationChanger(ObjRef changeRotationObject, glm::vec3 startRotation, glm::vec3 finishRotation,
                                float duration) {
  float elapsed = 0.0f, t = 0.0f;
  while (GameObject* o = Alive(changeRotationObject)) {
    if (!TimedStep(elapsed, duration, t)) co_return;
    o->setEulerAngles(startRotation + (finishRotation - startRotation) * t);
    co_await nextFrame();
  }
}

Routine Helper::MovetoPoint(ObjRef changePositionObject, glm::vec3 stopPos, float duration) {
  GameObject* first = Alive(changePositionObject);
  if (!first) co_return;
  const glm::vec3 start = first->position();
  float elapsed = 0.0f, t = 0.0f;
  while (GameObject* o = Alive(changePositionObject)) {
    if (!TimedStep(elapsed, duration, t)) co_return;
    o->setPosition(start + (stopPos - start) * t);
    co_await nextFrame();
  }
}

namespace {

// The flight towards a target that may move: `at(start, end, t)` places the object for the target's
// position of this step. Ends untouched as soon as the object or the target is gone.
template <class At>
Routine followTarget(ObjRef object, ObjRef target, float duration, glm::vec3 start, At at) {
  float elapsed = 0.0f, t = 0.0f;
  for (;;) {
    GameObject* o = Helper::Alive(object);
    GameObject* goal = Helper::Alive(target);
    if (!o || !goal) co_return;
    if (!Helper::TimedStep(elapsed, duration, t)) co_return;
    o->setPosition(at(start, goal->position(), t));
    co_await nextFrame();
  }
}

}  // namespace

Routine Helper::MovetoMovingObject(ObjRef changePositionObject, ObjRef stopPos, float duration) {
  GameObject* first = Alive(changePositionObject);
  if (!first || !Alive(stopPos)) return Routine();
  return followTarget(changePositionObject, stopPos, duration, first->position(),
                      [](glm::vec3 start, glm::vec3 end, float t) { return start + (end - start) * t; });
}

Routine Helper::MovetoMovingObjectWithRising(ObjRef changePositionObject, ObjRef stopPos, float duration) {
  GameObject* first = Alive(changePositionObject);
  GameObject* firstTarget = Alive(stopPos);
  if (!first || !firstTarget) return Routine();
  const glm::vec3 start = first->position();
  // The start offset belongs to the first arc; only the end side follows the target from then on.
  const glm::vec3 startOffset = start - ((start + firstTarget->position()) * 0.5f - kArcDrop);
  return followTarget(changePositionObject, stopPos, duration, start,
                      [startOffset](glm::vec3 from, glm::vec3 end, float t) {
                        const glm::vec3 centre = (from + end) * 0.5f - kArcDrop;
                        return centre + slerp(startOffset, end - centre, t);
                      });
}

Routine Helper::MovetoPointWithRising(ObjRef changePositionObject, glm::vec3 jumpPoint, float duration) {
  GameObject* first = Alive(changePositionObject);
  if (!first) co_return;
  const RisingArc arc(first->position(), jumpPoint);
  float elapsed = 0.0f, t = 0.0f;
  while (GameObject* o = Alive(changePositionObject)) {
    if (!TimedStep(elapsed, duration, t)) co_return;
    o->setPosition(arc.at(t));
    co_await nextFrame();
  }
}

}  // namespace bg
