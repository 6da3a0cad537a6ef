#include "production/MaterialDroppedMovement.h"

#include <algorithm>

#include "frame/Helper.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"

namespace bg {

BG_COMPONENT(MaterialDroppedMovement, f) { (void)f; }

namespace {

using RisingArc = Helper::RisingArc;

constexpr float kMachineFlight = 0.6f;  // s
constexpr float kTableFlight = 0.5f;    // s
constexpr float kSinkTime = 0.1f;       // s
constexpr float kSinkDepth = 0.5f;      // m
constexpr float kShrinkPerFrame = 0.005f;

}  // namespace

void MaterialDroppedMovement::MaterialGoestToMachine(glm::vec3 targetPos) {
  begin(MovetoPointWithRising(gameObject().ref(), targetPos, kMachineFlight));
  // Switched off before they go at the end of the frame, so the item triggers nothing on its way in.
  if (auto* rb = gameObject().get<Rigidbody>()) {
    rb->setEnabled(false);
    engine().destroy(rb);
  }
  if (auto* box = gameObject().get<BoxCollider>()) {
    box->setEnabled(false);
    engine().destroy(box);
  }
}

void MaterialDroppedMovement::MaterialGoesOnTable(glm::vec3 targetPos) {
  begin(MovetoPointWithRisingGoToTable(gameObject().ref(), targetPos, kTableFlight));
}

Routine MaterialDroppedMovement::MovetoPointWithRising(ObjRef changePositionObject, glm::vec3 jumpPoint, float duration) {
  GameObject* o = Helper::Alive(changePositionObject);
  if (!o) co_return;
  Random& random = engine().random();
  const float y = static_cast<float>(random.range(-500, 500));
  const float z = static_cast<float>(random.range(-1500, 1500));
  rotPos = {0.0f, y, z};
  begin(RotateObject(duration));
  // Beginning runs its first step at once, so the item still leaves in the frame it was sent.
  begin(FlyOnArc(changePositionObject, jumpPoint, duration, true));
}

Routine MaterialDroppedMovement::MovetoPointWithRisingGoToTable(ObjRef changePositionObject, glm::vec3 jumpPoint,
                                                                float duration) {
  return FlyOnArc(changePositionObject, jumpPoint, duration, false);
}

Routine MaterialDroppedMovement::FlyOnArc(ObjRef changePositionObject, glm::vec3 jumpPoint, float duration,
                                          bool sinkOnArrival) {
  GameObject* o = Helper::Alive(changePositionObject);
  if (!o) co_return;
  // The flight of this component's own object (every journey's) cannot outlive the object, since the
  // routine ends with it: between steps only a mark for destruction can stop it, and the object needs
  // no lookup through the table behind the reference, a cache miss per piece in a busy frame.
  const bool ownObject = o == &gameObject();
  const RisingArc arc(o->position(), jumpPoint);
  float elapsed = 0.0f, t = 0.0f;
  while (Helper::TimedStep(elapsed, duration, t)) {
    o->setPosition(arc.at(t));
    co_await nextFrame();
    if (ownObject ? o->pendingDestroy() : !(o = Helper::Alive(changePositionObject))) co_return;
  }
  o->setPosition(jumpPoint);
  if (sinkOnArrival) begin(MaterialGoDownAndDestroy());
}

Routine MaterialDroppedMovement::RotateObject(float duration) {
  float elapsed = 0.0f, t = 0.0f;
  while (Helper::TimedStep(elapsed, duration, t)) {
    // The spin stops at 80 % of its angles: the item is already sinking out of sight by then.
    gameObject().setRotation(eulerToQuat(rotPos * (t * 0.8f)));
    co_await nextFrame();
  }
}

Routine MaterialDroppedMovement::MaterialGoDownAndDestroy() {
  GameObject& o = gameObject();
  const glm::vec3 from = o.position();
  const glm::vec3 to = from - glm::vec3(0.0f, kSinkDepth, 0.0f);
  float elapsed = 0.0f, t = 0.0f;
  while (Helper::TimedStep(elapsed, kSinkTime, t)) {
    o.setPosition(from + (to - from) * t);
    // Per frame, not per second: on a slow frame rate the item sinks all the way but shrinks less.
    o.setLocalScale(o.localScale() - glm::vec3(kShrinkPerFrame));
    co_await nextFrame();
  }
  engine().destroy(&o);
}

Routine MaterialDroppedMovement::MoneyStartGoingUp(ObjRef player) {
  return Helper::RiseAndDiveIntoPlayer(*this, player);
}

GameObject* MaterialDroppedMovement::LaunchIntoMachine(Engine& engine, const Template& item, glm::vec3 from,
                                                       glm::vec3 to) {
  GameObject* o = engine.instantiate(item, from, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  auto* flight = o->get<MaterialDroppedMovement>();
  if (!flight) {
    engine.destroy(o);
    return nullptr;
  }
  flight->MaterialGoestToMachine(to);
  return o;
}

}  // namespace bg
