// One result of a sweep query.
#pragma once

#include <glm/glm.hpp>

namespace bg {

class Collider;

struct RaycastHit {
  Collider* collider = nullptr;  ///< what was hit; valid until the end of the frame (destruction is deferred)
  glm::vec3 point{0.0f};         ///< m, world: where the swept shape first touches the collider
  glm::vec3 normal{0.0f};        ///< unit, world: the collider's surface normal there (minus the sweep
                                 ///< direction for a collider that already overlapped the start)
  float distance = 0.0f;         ///< m along the sweep direction; 0 for a collider overlapping the start
};

}  // namespace bg
