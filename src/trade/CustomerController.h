// A customer: a clone of a customer template, called by a shopping table for one potion set down or by
// the special cauldron as its one special customer. It flies in on its broom to a landing place, lands,
// walks to the buy place it was given, buys (or takes its special item) and flies away to an exit point,
// where it is destroyed.
//
// The moving is done by the four state hooks on the customer's animation controller (CustomerFlyingState,
// CustomerIdleState, CustomerWalkingState, CustomerFlyingExitState); the controller's "landed" trigger
// and "isWalking" bool pick which one runs. This component holds what the hooks and the creators share,
// chooses the landing and exit places, and takes the special item at the special cauldron.
//
// The template is expected to carry, on this root object: the tag "Customer", a box collider that starts
// disabled (the walking state enables it; it is the collider tables and the special cauldron detect),
// a trigger volume, a navigation agent that starts off, and a kinematic rigid body so that its colliders
// meet the static station volumes; under it the animated model, the broom and the special marker.
#pragma once

#include <glm/glm.hpp>

#include "frame/GameTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace bg {

class Animator;
class Collider;
class Engine;
class GameObject;

class CustomerController : public Component {
 public:
  /// Approach rate of the flying states: each frame closes frame time x 5 x speed of the distance left
  /// (level design; the flying-away state sets it to 0.03).
  float speed = 1.0f;
  /// The buy place the customer walks to (set by its creator).
  ObjRef potion_shelf;
  /// The broom, shown while the customer flies away (level design).
  ObjRef ucmaSopa;
  /// Set at the sale: a customer buys at most once.
  bool alreadyBought = false;
  /// The potion kind the customer buys (set by the table that called it).
  Potions myCurrentPotion = Potions::potion1;
  /// The special cauldron's customer.
  bool special = false;
  /// Set by the special cauldron once the item is ready: the landed special customer starts walking.
  bool specialWait = false;
  /// Marker above the special customer while it heads for its landing place (level design).
  ObjRef uiOzelHayvan;

  /// Approach rate of the flight away, whatever the template's `speed`.
  static constexpr float kExitSpeed = 0.03f;

  /// The landing place: element 0 of the level's landing places for the special customer (whose marker
  /// it shows), a random one for any other; none when the level has no landing places.
  GameObject* GetTheTargetPlace();
  /// A random appearance point to leave towards (the special customer's marker goes); none when the
  /// level has none.
  GameObject* GetTheExitPlace();
  /// Waits 0.24 s, then sends the customer away.
  Routine CustomerFlyOff();

  /// The first animation controller on the customer or under it, where its hooks run.
  Animator* animator() const;
  /// Sets "isWalking" on the customer's animation controller; false sends a walking customer away.
  void SetWalking(bool walking) const;

  /// The special customer meeting the special cauldron ("special") takes its item and flies off.
  void triggerEntry(Collider& other) override;

  /// Clones a random customer template of the level at a random appearance point, upright; none when
  /// the level has no templates or points. A clone without a CustomerController could never be sent
  /// away, so it is removed again and none is returned.
  static CustomerController* CreateAtRandomSpawn(Engine& engine);

  // Shared by the state hooks.

  /// The customer's root: the parent of the object that carries the animation controller (the
  /// controller's own object when it has no parent).
  static GameObject* RootOf(const Animator& animator);
  /// One frame of flight: moves `root` the fraction frame time x 5 x `rate` (clamped to 0..1) of the way
  /// to `target` and turns it to look there, so each frame covers the same share of what is left.
  static void FlyTowards(GameObject& root, const glm::vec3& target, float rate);
};

}  // namespace bg
