// The capsule mover of a character: moves its object by a displacement, colliding with and sliding
// along the solid colliders of the world, and tells whether the character stands on something.
//
// The capsule is itself a solid collider (so stations see the character enter their volumes) and a
// moving body. It is upright along the object's local Y, sized like a CapsuleCollider.
//
// A move first pushes the capsule out of any solid it overlaps, then sweeps it along the displacement
// up to four times: at each contact the rest of the displacement loses its part into the surface and
// goes on along it (along the crease when wedged between two surfaces). A blocked move onto a ledge
// no higher than `stepOffset` steps up onto it. Walls and slopes steeper than `slopeLimit` never lift
// the character: only a displacement that goes up itself can slide up them.
//
// Limits, stated plainly: it is your own responsibility to apply gravity (a downward part in every
// displacement keeps the character on the ground and `isGrounded` true); the mover pushes nothing and
// is never pushed; triggers never block it; other moving colliders block it where they stand at the
// time of the move. Deterministic: the same scene and displacements give the same positions.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/MovingBody.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/ShapeGeometry.h"

namespace bg {

class CharacterMover : public Collider, public MovingBody {
 public:
  /// What a move ran into (bits).
  enum Collision : unsigned {
    None = 0,
    Sides = 1u << 0,  ///< a wall, or a slope too steep to stand on
    Above = 1u << 1,  ///< a ceiling
    Below = 1u << 2,  ///< ground that can be stood on
  };
  /// One contact of the last move.
  struct Hit {
    Collider* collider = nullptr;  ///< valid until the end of the frame
    glm::vec3 point{0.0f};         ///< m, world, on the collider
    glm::vec3 normal{0.0f};        ///< unit, world, from the collider toward the character
  };
  static constexpr std::size_t kMaxHits = 8;

  float radius = 0.5f;      ///< m
  float height = 2.0f;      ///< m, end to end
  float stepOffset = 0.3f;  ///< m: the highest ledge that is walked up without a jump
  float skinWidth = 0.08f;  ///< m: gap kept to solid surfaces; anything within it counts as touching
  float slopeLimit = 45.0f; ///< degrees: the steepest ground that can be stood on
  LayerMask collisionMask = LayerMask::all();  ///< layers of the solid colliders that block it

  /// Moves by `displacement` (m, world) with collision; returns what it ran into (Collision bits).
  /// Does nothing while the mover is disabled or its object inactive.
  unsigned move(const glm::vec3& displacement);
  /// The last move touched ground that can be stood on.
  bool isGrounded() const { return (flags_ & Below) != 0; }
  /// The Collision bits of the last move.
  unsigned collisionFlags() const { return flags_; }
  /// The contacts of the last move, the first kMaxHits of them.
  std::span<const Hit> hits() const { return {hits_.data(), hitCount_}; }

  WorldShape worldShape() const override;
  void whenEnabled() override;

 private:
  void depenetrate(const WorldShape& start, glm::vec3& offset);
  void slide(const WorldShape& start, glm::vec3 remaining, glm::vec3& offset);
  bool stepUp(const WorldShape& start, const glm::vec3& blocked, const Contact& contact, glm::vec3& offset);
  /// The earliest contact of `shape` moved by `motion` with the gathered solids.
  bool sweep(const WorldShape& shape, const glm::vec3& motion, float& t, Contact& c, Collider*& hit) const;
  void note(const Contact& c, Collider* collider);
  float walkableNormalY() const;

  unsigned flags_ = None;
  std::array<Hit, kMaxHits> hits_{};
  std::size_t hitCount_ = 0;
  std::vector<PhysicsWorld::Solid> solids_;  // kept for its capacity
};

}  // namespace bg
