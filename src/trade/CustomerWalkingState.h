// The customer walks to its buy place on the navigation mesh, its destination refreshed every frame,
// with its box collider on so that the table or the special cauldron there notices it. It stays until
// a sale or the hand-over sets "isWalking" to false; leaving the state switches the agent off, so the
// flight away is not fought by the walk.
#pragma once

#include "platform/anim/AnimationStateHook.h"
#include "platform/core/Ref.h"

namespace bg {

class CustomerController;
class NavMeshAgent;

class CustomerWalkingState : public AnimationStateHook {
 public:
  /// The customer's root object (found on entry).
  ObjRef customer_Object;
  /// The customer (found on entry).
  Ref<CustomerController> customerController;
  /// The customer's navigation agent (found on entry).
  Ref<NavMeshAgent> agent;

  /// Switches the box collider on.
  void onStateEnter(Animator& animator, const AnimatorStateInfo& state, int layer) override;
  /// Points the agent at the buy place where it stands now.
  void onStateUpdate(Animator& animator, const AnimatorStateInfo& state, int layer) override;
  /// Switches the agent off.
  void onStateExit(Animator& animator, const AnimatorStateInfo& state, int layer) override;
  /// Hints the agent, the customer and the buy place the next update reads.
  void prefetch(const Engine& engine) const override;

 private:
  // What the references led to at the last update: cache hints only, never followed.
  const void* seenAgent_ = nullptr;
  const void* seenCustomer_ = nullptr;
  const void* seenShelf_ = nullptr;
  SlotId shelfId_;
};

}  // namespace bg
