// A flat icon in the world that always turns to face the camera (the icon over a cauldron, the lock
// over a closed area, a bee's wings).
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/data/Value.h"
#include "platform/visual/VisualRegistry.h"

namespace bg {

class SpriteRenderer : public Component {
 public:
  /// The icon, drawn procedurally by name (level design; the game swaps it at run time).
  Sprite sprite;
  /// RGBA tint, each 0..1; alpha fades it (level design).
  glm::vec4 color{1.0f};
  /// Width and height in metres before the object's scale (level design).
  glm::vec2 size{1.0f, 1.0f};

  void whenEnabled() override;
  void whenDisabled() override;

 private:
  friend class VisualRegistry;
  std::uint32_t registrySlot_ = VisualRegistry::kNotListed;
};

}  // namespace bg
