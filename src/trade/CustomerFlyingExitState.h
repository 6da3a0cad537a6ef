// The customer's last state: back on its broom it flies slowly to a random appearance point and is
// destroyed once within 0.5 m of it. The rate is 0.03 whatever the template's `speed`, so leaving takes
// much longer than arriving.
#pragma once

#include "platform/anim/AnimationStateHook.h"
#include "platform/core/Ref.h"

namespace bg {

class CustomerController;

class CustomerFlyingExitState : public AnimationStateHook {
 public:
  /// The customer (found on entry).
  Ref<CustomerController> customerController;
  /// The customer's root object (found on entry).
  ObjRef customer_Object;
  /// The exit point (chosen on entry).
  ObjRef target_place;
  /// The approach rate of the flight away.
  float speed = 0.0f;

  /// m: the customer is gone once it is closer than this to its exit point.
  static constexpr float kExitDistance = 0.5f;

  /// Picks the exit point, shows the broom and slows the customer to the exit rate.
  void onStateEnter(Animator& animator, const AnimatorStateInfo& state, int layer) override;
  /// One frame of the flight out; the customer goes once close enough.
  void onStateUpdate(Animator& animator, const AnimatorStateInfo& state, int layer) override;
  /// Hints the customer and the exit point the next update reads.
  void prefetch(const Engine& engine) const override;

 private:
  // What the references led to at the last update: cache hints only, never followed.
  const void* seenRoot_ = nullptr;
  const void* seenTarget_ = nullptr;
};

}  // namespace bg
