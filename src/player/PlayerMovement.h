// The character's movement: every frame it reads the stick, moves the character through its capsule
// mover along the fixed world axes (the stick's up is world +Z, its right world +X, whatever the
// camera shows), turns it smoothly toward where it walks and switches the walking animation.
//
// The move vector is rebuilt every frame with a downward term, so the capsule stays pressed onto the
// ground without any fall speed building up; the downward step per frame is gravity x speed x dt^2.
// Bought speed upgrades ("upgradeSpeed", one unit per second each) are added to the base speed.
//
// It also carries the attachment points other parts of the game use: where gathered pieces fly to,
// the hand that carries a rope end, and whether a rope end is held.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bg {

class Animator;
class CharacterMover;
class Joystick;

class PlayerMovement : public Component {
 public:
  /// The level's on-screen stick, found at load. The axes are read from the engine's input, which the
  /// stick, the keyboard and play scripts all feed.
  Ref<Joystick> _joystick;
  /// The capsule mover on the character's own object, found at load.
  Ref<CharacterMover> _characterController;
  /// The first animation controller on the character or its children, found at load.
  Ref<Animator> anim;
  /// The move vector of the current frame.
  glm::vec3 _direction{0.0f};
  /// Downward term of the move vector (level design).
  float gravity = 35.0f;
  /// m/s at full stick deflection, before upgrades (level design).
  float speed = 5.0f;
  /// Turn-rate factor of the walking turn, per second (level design).
  float _rotationFactorPerFrame = 1.0f;
  /// m/s added to `speed`: the number of speed upgrades bought, read from "upgradeSpeed".
  float upgrade_speed = 0.0f;
  /// Where gathered raw materials fly to (level design).
  ObjRef collectedMaterialTargetTransform;
  /// Where a carried rope end hangs (level design).
  ObjRef leftHand;
  /// Set and cleared by the rope connectors.
  bool isHoldingRope = false;

  /// Squared lengths below this count as no stick input (the engine's tolerance for the zero vector).
  static constexpr float kZeroSqr = 9.9999994e-11f;
  /// Rate factor of the aiming turn, per second.
  static constexpr float kShootingTurnRate = 105.0f;

  void atLoad() override;
  void atFirstFrame() override;
  void everyFrame() override;

  void PlayerMovementHandler();
  /// Re-reads the speed bonus after a speed upgrade, so it applies from the next move on.
  void SpeedUpdated();
  /// The walking turn toward a direction (its vertical part is ignored).
  void HandleRotation(glm::vec3 currentMovement);
  /// A fast turn toward a world position, for aiming.
  void ShootingRotationHandler(glm::vec3 target);

  /// The "isWalking" value last given to the animation (kept also when the character has no animator).
  bool isWalking() const { return walking_; }

  /// m walked between two footsteps.
  static constexpr float kPace = 1.6f;

 private:
  void setWalking(bool on);
  /// Counts the ground covered and sounds a footstep at every pace.
  void pace(float metres);
  bool walking_ = false;
  float sinceStep_ = 0.0f;  // m walked since the last footstep
};

}  // namespace bg
