// An axis-aligned box in world space: what the broad phase sorts colliders by.
#pragma once

#include <glm/glm.hpp>

namespace bg {

struct Bounds {
  glm::vec3 min{0.0f};  ///< m, world
  glm::vec3 max{0.0f};  ///< m, world

  bool overlaps(const Bounds& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
           max.z >= o.min.z;
  }
  bool contains(const Bounds& o) const {
    return min.x <= o.min.x && min.y <= o.min.y && min.z <= o.min.z && max.x >= o.max.x && max.y >= o.max.y &&
           max.z >= o.max.z;
  }
  Bounds expanded(float by) const { return {min - glm::vec3(by), max + glm::vec3(by)}; }
  Bounds merged(const Bounds& o) const { return {glm::min(min, o.min), glm::max(max, o.max)}; }
  Bounds translated(const glm::vec3& d) const { return {min + d, max + d}; }
};

}  // namespace bg
