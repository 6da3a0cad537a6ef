#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsWorld.h"

namespace bg {

Collider::~Collider() {
  // Engine teardown destroys components without their hooks; the world outlives them.
  if (world_) world_->removeCollider(*this);
}

int Collider::layer() const { return gameObject().layer(); }

void Collider::syncTransform() {
  if (world_) world_->markChanged(entry_);
}

void Collider::whenEnabled() {
  if (PhysicsWorld* w = PhysicsWorld::of(engine())) w->addCollider(*this);
}

void Collider::whenDisabled() {
  if (world_) world_->removeCollider(*this);
}

Collider::Pose Collider::pose() const {
  // One walk up the parent chain: the columns of the world matrix are the scaled axes. A mirrored
  // axis comes out flipped, which no symmetric shape can tell apart.
  const glm::mat4 m = gameObject().localToWorld();
  Pose p;
  p.center = glm::vec3(m * glm::vec4(center, 1.0f));
  for (int i = 0; i < 3; ++i) {
    const glm::vec3 col(m[i]);
    const float len = glm::length(col);
    p.scale[i] = len;
    glm::vec3 unit(0.0f);
    unit[i] = 1.0f;
    p.axes[i] = len > 1e-12f ? col / len : unit;
  }
  return p;
}

WorldShape Collider::capsuleShape(const Pose& p, float radius, float height) {
  const float r = std::abs(radius) * std::max(p.scale.x, p.scale.z);
  const float halfHeight = std::max(std::abs(height) * p.scale.y * 0.5f, r);
  const glm::vec3 up = p.axes[1] * (halfHeight - r);
  return WorldShape::capsule(p.center - up, p.center + up, r);
}

}  // namespace bg
