// An axis-aligned rectangle in some 2D space (canvas units, or an element's own units).
#pragma once

#include <glm/glm.hpp>

namespace bg {

struct Rect {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};

  glm::vec2 size() const { return max - min; }
  glm::vec2 center() const { return (min + max) * 0.5f; }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  /// Edges count as inside, so that two abutting buttons never leave a gap between them; an empty rect
  /// (zero width or height) contains nothing.
  bool contains(glm::vec2 p) const {
    return width() > 0.0f && height() > 0.0f && p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
};

}  // namespace bg
