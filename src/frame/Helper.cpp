#include "frame/Helper.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Random.h"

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

constexpr glm::vec3 kArcDrop{0.0f, 1.0f, 0.0f};

}  // namespace

GameObject* Helper::Alive(const ObjRef& r) {
  GameObject* o = r.get();
  return o && !o->pendingDestroy() ? o : nullptr;
}

Helper::RisingArc::RisingArc(glm::vec3 start, glm::vec3 end)
    : centre((start + end) * 0.5f - kArcDrop), turn(start - centre, end - centre) {}

glm::vec3 Helper::slerp(glm::vec3 a, glm::vec3 b, float t) { return Slerp(a, b).at(t); }

Helper::Slerp::Slerp(glm::vec3 a, glm::vec3 b)
    : kind_(Kind::Straight), a_(a), span_(b - a), ua_(0.0f), perp_(0.0f), la_(glm::length(a)), dl_(0.0f),
      angle_(0.0f) {
  const float lb = glm::length(b);
  dl_ = lb - la_;
  if (la_ < 1e-6f || lb < 1e-6f) return;
  ua_ = a / la_;
  const glm::vec3 ub = b / lb;
  const float cosAngle = std::clamp(glm::dot(ua_, ub), -1.0f, 1.0f);
  if (cosAngle > 0.9999f) {
    kind_ = Kind::Near;  // no turn worth the trig
    span_ = ub - ua_;
    return;
  }
  kind_ = Kind::Turn;
  // `perp_` is the unit vector in the plane of the turn that stands at right angles to a's direction.
  if (cosAngle < -0.9999f) {
    // Opposite directions span no plane. This happens to the rising arcs when an item moves straight up
    // or down by more than 2 m: we then turn through the vertical plane that holds world X, so on
    // screen the item swings out sideways, where the camera (looking along +Z) sees the arc, rather
    // than towards or away from the camera, where it would look like a straight line.
    const glm::vec3 side = std::abs(ua_.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
    perp_ = glm::normalize(side - ua_ * glm::dot(side, ua_));
  } else {
    perp_ = glm::normalize(ub - ua_ * cosAngle);
  }
  angle_ = std::acos(cosAngle);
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

namespace {
constexpr float kPieceRiseTime = 0.25f;   // s
constexpr float kPiecePauseTime = 0.15f;  // s
constexpr float kPieceDiveTime = 0.25f;   // s
}  // namespace

Routine Helper::RiseAndDiveIntoPlayer(Component& piece, ObjRef player) {
  // The routine may be begun on another component than the piece's (a pile flying its pieces), so the
  // piece and its component can go between steps: both are reached through references checked after
  // each wait, never through `piece` itself after the first step.
  const Ref<Component> self(&piece);
  const ObjRef item = piece.gameObject().ref();
  GameObject* o = Alive(item);
  GameObject* target = Alive(player);
  if (!o || !target) co_return;
  Engine& engine = piece.engine();
  piece.begin(ScaleChanger(item, glm::vec3(1.0f), glm::vec3(1.35f), 0.25f));

  const ObjRef tumble = o->childCount() > 0 ? o->child(0)->ref() : ObjRef();
  const glm::vec3 p0 = o->position();
  const glm::quat r0 = tumble ? tumble->rotation() : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  Random& random = engine.random();
  glm::vec3 lift;
  lift.x = random.range(-0.25f, 0.25f);
  lift.y = random.range(2.75f, 4.0f);
  lift.z = random.range(-0.25f, 0.25f);
  const glm::vec3 p1 = target->position() + lift;
  const float rx = static_cast<float>(random.range(100, 230));
  const float rz = static_cast<float>(random.range(120, 260));
  const glm::quat r1 = eulerToQuat({rx, 180.0f, rz});

  float elapsed = 0.0f, t = 0.0f;
  while (TimedStep(elapsed, kPieceRiseTime, t)) {
    o->setPosition(p0 + (p1 - p0) * t);
    if (GameObject* c = Alive(tumble)) c->setRotation(glm::slerp(r0, r1, t));
    co_await nextFrame();
    if (!self || !(o = Alive(item))) co_return;
  }

  co_await seconds(kPiecePauseTime);
  if (!self || !(o = Alive(item))) co_return;
  self->begin(ScaleChanger(item, o->localScale(), glm::vec3(0.0f), 0.5f));
  const glm::vec3 p2 = o->position();
  elapsed = 0.0f;
  while (TimedStep(elapsed, kPieceDiveTime, t)) {
    // The player is read anew every frame, so the piece catches a player who walks on.
    if (!(target = Alive(player))) co_return;
    const glm::vec3 end = target->position() + glm::vec3(0.0f, 0.75f, 0.0f);
    o->setPosition(p2 + (end - p2) * t);
    co_await nextFrame();
    if (!self || !(o = Alive(item))) co_return;
  }
  // The shrink has not finished by now (0.35 s of its 0.5 s); the piece goes while still visible.
  engine.destroy(o, 0.1f);
}

}  // namespace bg
