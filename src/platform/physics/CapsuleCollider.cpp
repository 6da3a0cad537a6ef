/*
 * Registers the capsule's data fields and leaves its world shape to the base class helper.
 */
#include "platform/physics/CapsuleCollider.h"

#include "platform/data/ComponentRegistry.h"

namespace bg {

BG_COMPONENT(CapsuleCollider, f) {
  f.field<bool>("trigger", &CapsuleCollider::trigger);
  f.field<glm::vec3>("center", &CapsuleCollider::center);
  f.field("radius", &CapsuleCollider::radius);
  f.field("height", &CapsuleCollider::height);
}

// Radius 0.5 and height 0.5 give a sphere.
WorldShape CapsuleCollider::worldShape() const { return capsuleShape(pose(), radius, height); }

}  // namespace bg
