// A strip of straight segments through world points, drawn as a flat ribbon turned towards the camera
// (the dashed guide lines of the tutorial, the rope between a station and its plug).
//
// With `tileTexture` the line shows a dash pattern that repeats along its length: one dash per
// 1 / textureScale.x metres, so a longer line shows more dashes rather than longer ones. Without it
// the line is solid. `textureScale` is the tiling of the line's material, as the game sets it.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/visual/VisualRegistry.h"

namespace bg {

class LineRenderer : public Component {
 public:
  /// The points of the strip, world space, metres (level design; the game moves them).
  std::vector<glm::vec3> points;
  /// Ribbon width, metres (level design).
  float width = 0.1f;
  /// RGBA, each 0..1 (level design).
  glm::vec4 color{1.0f};
  /// Repeat the dash pattern along the length instead of drawing a solid line (level design).
  bool tileTexture = false;
  /// Tiling of the pattern: x repeats per metre along the line, y across it (level design).
  glm::vec2 textureScale{1.0f, 1.0f};

  void whenEnabled() override;
  void whenDisabled() override;

  int positionCount() const { return static_cast<int>(points.size()); }
  /// Sets the number of points; new points start at the origin.
  void setPositionCount(int n);
  /// Sets point `i`; out-of-range indices are ignored.
  void setPosition(int i, const glm::vec3& p);
  glm::vec3 position(int i) const;

 private:
  friend class VisualRegistry;
  std::uint32_t registrySlot_ = VisualRegistry::kNotListed;
};

}  // namespace bg
