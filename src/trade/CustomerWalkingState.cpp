#include "trade/CustomerWalkingState.h"

#include "platform/anim/Animator.h"
#include "platform/anim/StateHookRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/BoxCollider.h"
#include "trade/CustomerController.h"

namespace bg {

BG_STATE_HOOK(CustomerWalkingState, f) { (void)f; }

void CustomerWalkingState::onStateEnter(Animator& animator, const AnimatorStateInfo&, int) {
  GameObject& own = animator.gameObject();
  customer_Object = CustomerController::RootOf(animator);
  customerController = own.getInParent<CustomerController>();
  agent = own.getInParent<NavMeshAgent>();
  if (auto* box = own.getInParent<BoxCollider>()) box->setEnabled(true);
}

void CustomerWalkingState::onStateUpdate(Animator&, const AnimatorStateInfo&, int) {
  NavMeshAgent* a = agent.get();
  const CustomerController* customer = customerController.get();
  GameObject* shelf = customer ? customer->potion_shelf.get() : nullptr;
  if (a && shelf) a->setDestination(shelf->position());
}

void CustomerWalkingState::onStateExit(Animator&, const AnimatorStateInfo&, int) {
  if (NavMeshAgent* a = agent.get()) a->setEnabled(false);
}

}  // namespace bg
