// A capsule collider along the object's local Y axis: a cylinder with hemispherical ends. The height
// scales with the Y scale, the radius with the larger of the X and Z scales.
#pragma once

#include "platform/physics/Collider.h"

namespace bg {

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;  ///< m, in the object's local space
  float height = 2.0f;  ///< m, end to end; a height under twice the radius makes a sphere

  WorldShape worldShape() const override;
};

}  // namespace bg
