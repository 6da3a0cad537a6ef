// A sphere collider. Under uneven scale it stays a sphere, sized by the largest axis scale.
#pragma once

#include "platform/physics/Collider.h"

namespace bg {

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;  ///< m, in the object's local space

  WorldShape worldShape() const override;
};

}  // namespace bg
