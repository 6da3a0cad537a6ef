// The customer's first state: it flies in on its broom towards its landing place, closing the same
// share of the distance left each frame, and sets the trigger "landed" once it is within 1.25 m.
#pragma once

#include "platform/anim/AnimationStateHook.h"
#include "platform/core/Ref.h"

namespace bg {

class CustomerFlyingState : public AnimationStateHook {
 public:
  /// The customer's root object (found on entry).
  ObjRef customer_Object;
  /// The landing place (chosen on entry).
  ObjRef target_place;
  /// The approach rate, the customer's `speed` on entry.
  float speed = 0.0f;

  /// m: the customer has landed once it is closer than this to its landing place.
  static constexpr float kLandingDistance = 1.25f;

  /// Picks the landing place and takes the customer's speed.
  void onStateEnter(Animator& animator, const AnimatorStateInfo& state, int layer) override;
  /// One frame of the approach, or the trigger "landed" once close enough.
  void onStateUpdate(Animator& animator, const AnimatorStateInfo& state, int layer) override;
  /// Straightens the customer for its walk.
  void onStateExit(Animator& animator, const AnimatorStateInfo& state, int layer) override;
  /// Hints the customer and the landing place the next update reads.
  void prefetch(const Engine& engine) const override;

 private:
  // What the references led to at the last update: cache hints only, never followed.
  const void* seenRoot_ = nullptr;
  const void* seenTarget_ = nullptr;
};

}  // namespace bg
