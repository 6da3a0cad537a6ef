/*
 * Turns pushes into motion: impulses change velocity at once, while forces gather in force_ until
 * integrate spends them and moves the object. Enabling registers the body with the engine's
 * physics world, if there is one; disabling or destruction removes it.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/PhysicsWorld.h"

namespace bg {

BG_COMPONENT(Rigidbody, f) {
  f.field("velocity", &Rigidbody::velocity);
  f.field("useGravity", &Rigidbody::useGravity);
  f.field("isKinematic", &Rigidbody::isKinematic);
  f.field("mass", &Rigidbody::mass);
}

Rigidbody::~Rigidbody() {
  if (world_) world_->removeBody(*this, false);
}

void Rigidbody::addImpulse(const glm::vec3& impulse) {
  // A massless body would take an infinite velocity: treat it as one kilogram.
  velocity += impulse / (mass > 0.0f ? mass : 1.0f);
}

void Rigidbody::addForce(const glm::vec3& force) { force_ += force; }

void Rigidbody::whenEnabled() {
  if (PhysicsWorld* w = PhysicsWorld::of(engine())) w->addBody(*this);
}

void Rigidbody::whenDisabled() {
  if (world_) world_->removeBody(*this, true);
}

void Rigidbody::integrate(float dt) {
  const glm::vec3 push = force_ / (mass > 0.0f ? mass : 1.0f);
  // Cleared before the kinematic return, so forces added to a kinematic body are dropped, not
  // saved up.
  force_ = glm::vec3(0.0f);
  if (isKinematic) return;
  // Velocity changes before position: from rest, dt 0.02 gives -0.1962 m/s and a fall of 0.003924
  // m in the same step.
  velocity += (push + glm::vec3(0.0f, useGravity ? kGravity : 0.0f, 0.0f)) * dt;
  if (velocity == glm::vec3(0.0f)) return;
  GameObject& o = gameObject();
  o.setPosition(o.position() + velocity * dt);
}

}  // namespace bg
