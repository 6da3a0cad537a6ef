// A constant spin about one of the object's own axes, at every physics step while enabled: the blades
// of a working grinder. `rotateSpeed` 1 is 30 degrees per second; a negative speed spins the other way.
#pragma once

#include "frame/GameTypes.h"
#include "platform/core/Component.h"

namespace bg {

class RotateArounZ : public Component {
 public:
  /// Turns of 30 degrees per second (level design).
  float rotateSpeed = 1.0f;
  /// The object's own axis to spin about (level design).
  RotateAxis rotateAxis = RotateAxis::Z;

  static constexpr float kDegreesPerSecond = 30.0f;

  void physicsStep() override;
};

}  // namespace bg
