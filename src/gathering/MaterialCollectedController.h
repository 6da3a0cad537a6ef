// A raw-material piece on its way from a tree, a plant or a bone pile into the player's inventory.
//
// From the frame after it is spawned the piece pops out to a random spot (an absolute height drawn
// between minForce and maxForce), spins for a second, falls under its rigid body, and after 1.5 s flies
// to the player's collection point in 0.3 s. From 1.75 s it may be counted: at the first physics step in
// which it stays inside the player's "PlayerChild" volume it adds one unit of `materialType` and is
// destroyed. A piece marked for destruction is gone for physics at once, so it counts once even when
// many pieces reach the volume in the same step.
//
// The piece's collider is solid until the flight (so it lands on the ground) and a trigger from then on
// (so it passes through anything on the way). The "PlayerChild" volume must enclose the end of the
// flight, or the piece is never counted.
#pragma once

#include <glm/glm.hpp>

#include "frame/GameTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace bg {

class Rigidbody;
class Collider;

class MaterialCollectedController : public Component {
 public:
  /// The raw material this piece counts as (level design, in the piece template).
  MaterialType materialType = MaterialType::woodenLog;
  /// Range of the absolute world height (m) the pop goes to (level design).
  float minForce = 1.5f;
  float maxForce = 2.5f;
  /// Spin target, Euler degrees, drawn at the first frame.
  glm::vec3 rotPos{0.0f};
  /// Found at the first frame on the piece.
  Ref<Rigidbody> _rigidbody;
  Ref<Collider> _collider;
  /// True once the piece may be counted (1.75 s after it was spawned).
  bool isCollectibleNow = false;

  void atFirstFrame() override;
  void triggerStay(Collider& other) override;

  /// Turns the piece from no rotation toward `rotPos` over `duration` s.
  Routine RotateObject(float duration);

 private:
  /// Pop, spin, lie, fly, and open for counting.
  Routine PopAndFly();
};

}  // namespace bg
