// The sun: a directional light shining along its object's +Z, with the soft fill of the sky as an
// ambient term. One sun lights a scene; with several, the first that became live is used.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace bg {

class Light : public Component {
 public:
  /// RGB of the sunlight, each 0..1 (level design).
  glm::vec3 color{1.0f, 0.96f, 0.88f};
  /// Multiplier of `color` (level design).
  float intensity = 1.0f;
  /// RGB of the light that reaches surfaces from every side, shadowed or not (level design).
  glm::vec3 ambientColor{0.42f, 0.47f, 0.56f};
  /// Whether meshes throw shadows in this light (level design).
  bool shadows = true;
  /// How dark a shadow is, 0 (none) to 1 (only ambient light) (level design).
  float shadowStrength = 0.85f;

  void whenEnabled() override;
  void whenDisabled() override;

  /// The scene's sun, or nullptr.
  static Light* sun();
  /// Unit direction the light travels in, world space.
  glm::vec3 direction() const;
};

}  // namespace bg
