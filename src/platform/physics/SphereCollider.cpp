/*
 * Registers the sphere collider's fields and builds its world shape from its pose.
 */
#include "platform/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/data/ComponentRegistry.h"

namespace bg {

BG_COMPONENT(SphereCollider, f) {
  f.field<bool>("trigger", &SphereCollider::trigger);
  f.field<glm::vec3>("center", &SphereCollider::center);
  f.field("radius", &SphereCollider::radius);
}

WorldShape SphereCollider::worldShape() const {
  const Pose p = pose();
  // Radius -0.5 under scale (1, 3, 2) gives a sphere of radius 1.5.
  return WorldShape::sphere(p.center, std::abs(radius) * std::max({p.scale.x, p.scale.y, p.scale.z}));
}

}  // namespace bg
