// A rigid body: moves its object by its velocity each physics step, under gravity unless told not to.
//
// Integration is semi-implicit Euler and runs in the physics world's step, after the components'
// physicsStep hooks. Solid colliders of a body are pushed out of static solid colliders along the
// least separation, and the velocity into that surface is dropped, so pieces come to rest on the
// ground. That is all: there is no rotation, no friction, no restitution and no contact between two
// moving bodies. A kinematic body is moved by code and is never integrated nor pushed.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/physics/MovingBody.h"

namespace bg {

class PhysicsWorld;

class Rigidbody : public Component, public MovingBody {
 public:
  static constexpr float kGravity = -9.81f;  ///< m/s², along world Y

  ~Rigidbody() override;

  glm::vec3 velocity{0.0f};  ///< m/s, world
  bool useGravity = true;
  bool isKinematic = false;  ///< moved by code only
  float mass = 1.0f;         ///< kg; only impulses and forces care

  /// Changes the velocity at once by impulse / mass (N·s).
  void addImpulse(const glm::vec3& impulse);
  /// Pushes with `force` (N) through the next physics step; forces add up until then.
  void addForce(const glm::vec3& force);

  void whenEnabled() override;
  void whenDisabled() override;

 private:
  friend class PhysicsWorld;
  /// One step of `dt` seconds.
  void integrate(float dt);
  glm::vec3 force_{0.0f};
  PhysicsWorld* world_ = nullptr;
  std::uint32_t bodyIndex_ = 0;
};

}  // namespace bg
