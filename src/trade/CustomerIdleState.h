// The customer has landed: the broom goes, the navigation agent is switched on, and the customer starts
// walking at once. The special customer instead stands facing back until the special cauldron calls it
// (its `specialWait`), and starts walking then.
#pragma once

#include "platform/anim/AnimationStateHook.h"
#include "platform/core/Ref.h"

namespace bg {

class CustomerController;
class NavMeshAgent;

class CustomerIdleState : public AnimationStateHook {
 public:
  /// The customer's navigation agent (found on entry).
  Ref<NavMeshAgent> agent;
  /// The customer (found on entry).
  Ref<CustomerController> customerController;

  /// Switches the agent on, hides the broom, and starts the walk (or turns the special customer back).
  void onStateEnter(Animator& animator, const AnimatorStateInfo& state, int layer) override;
  /// Starts the special customer's walk once the cauldron has called it.
  void onStateUpdate(Animator& animator, const AnimatorStateInfo& state, int layer) override;
};

}  // namespace bg
