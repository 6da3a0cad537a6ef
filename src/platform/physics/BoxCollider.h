// A box collider: an oriented box that turns and scales with its object.
#pragma once

#include "platform/physics/Collider.h"

namespace bg {

class BoxCollider : public Collider {
 public:
  glm::vec3 size{1.0f};  ///< m, edge lengths in the object's local space

  WorldShape worldShape() const override;
};

}  // namespace bg
