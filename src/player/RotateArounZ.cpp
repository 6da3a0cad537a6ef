/*
 * Builds a per-step turn in degrees about one local axis and applies it to the object.
 */
#include "player/RotateArounZ.h"

#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"

namespace bg {

BG_COMPONENT(RotateArounZ, f) {
  f.field("rotateSpeed", &RotateArounZ::rotateSpeed);
  f.field("rotateAxis", &RotateArounZ::rotateAxis);
}

void RotateArounZ::physicsStep() {
  const float degrees = engine().time().deltaTime * kDegreesPerSecond * rotateSpeed;
  glm::vec3 turn(0.0f);
  // The enumerator's value serves as the vector index, so it must stay within 0 to 2.
  turn[static_cast<int>(rotateAxis)] = degrees;
  gameObject().rotateLocal(turn);
}

}  // namespace bg
