/*
 * Registers the box's data fields and builds its world shape from the shared pose.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/data/ComponentRegistry.h"

namespace bg {

BG_COMPONENT(BoxCollider, f) {
  f.field<bool>("trigger", &BoxCollider::trigger);
  f.field<glm::vec3>("center", &BoxCollider::center);
  f.field("size", &BoxCollider::size);
}

WorldShape BoxCollider::worldShape() const {
  const Pose p = pose();
  // Size 2 at scale 3 gives 3.
  return WorldShape::box(p.center, p.axes, glm::abs(size) * p.scale * 0.5f);
}

}  // namespace bg
