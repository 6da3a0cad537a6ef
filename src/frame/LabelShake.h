// A short sideways shake of a HUD element, the money box when money arrives: it swings about where it
// rests and dies away within `duration`. A shake asked for while one runs starts it again from full,
// about the same rest place, so a shower of coins keeps it trembling without letting it drift.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace bg {

class LabelShake : public Component {
 public:
  /// Canvas units of the first swing (level design).
  float amplitude = 6.0f;
  /// s until it is still again (level design).
  float duration = 0.25f;
  /// Swings per second (level design).
  float frequency = 16.0f;

  void atLoad() override;
  void everyFrame() override;

  /// Starts (or restarts) the shake.
  void Shake();
  /// Whether a shake is running.
  bool shaking() const { return left_ > 0.0f; }

 private:
  glm::vec3 rest_{0.0f};
  float left_ = 0.0f;
};

}  // namespace bg
