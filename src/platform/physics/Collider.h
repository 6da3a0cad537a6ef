// The base of every collider: a shape on a scene object, solid or a trigger volume, on the object's
// layer. A collider takes part in physics while it is enabled on an active object; the physics world
// learns of it through its enable and disable hooks.
//
// Shapes follow the object's world transform: position, rotation and scale (a round shape's radius
// grows with the largest axis scale that applies to it, as level designers expect from other tools).
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/physics/Bounds.h"
#include "platform/physics/WorldShape.h"

namespace bg {

class PhysicsWorld;

class Collider : public Component {
 public:
  ~Collider() override;

  bool trigger = false;    ///< a trigger volume: reports entry, stay and exit, and blocks nothing
  glm::vec3 center{0.0f};  ///< m, offset of the shape's centre in the object's local space

  /// The shape as it stands in the world now.
  virtual WorldShape worldShape() const = 0;
  Bounds bounds() const { return worldShape().bounds(); }
  bool isTrigger() const { return trigger; }
  /// The layer of the collider's object (0..31).
  int layer() const;
  /// Taking part in physics (enabled, on an active object).
  bool inWorld() const { return world_ != nullptr; }
  /// Colliders without a moving body are cached as they stood when they were enabled: code that
  /// moves, turns, scales or resizes one, or makes it a trigger or solid, afterwards calls this
  /// (PhysicsWorld::refresh does a subtree).
  void syncTransform();

  void whenEnabled() override;
  void whenDisabled() override;

 protected:
  /// The world placement of `center` with the object's axes (unit) and absolute axis scales.
  struct Pose {
    glm::vec3 center{0.0f};
    glm::mat3 axes{1.0f};
    glm::vec3 scale{1.0f};
  };
  Pose pose() const;
  /// An upright (local Y) capsule at `p`, `height` end to end, never shorter than its width.
  static WorldShape capsuleShape(const Pose& p, float radius, float height);
  PhysicsWorld* world() const { return world_; }

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  std::uint32_t entry_ = 0;
};

}  // namespace bg
