/*
 * Entry collects the references, each update steers the agent towards `potion_shelf` and notes
 * what it touched, and prefetch uses those notes ahead of the next update.
 */
#include "trade/CustomerWalkingState.h"

#include "platform/anim/Animator.h"
#include "platform/anim/StateHookRegistry.h"
#include "platform/core/Engine.h"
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
  // Written on every update, also when null, so the hints follow the references rather than keep
  // an old address.
  seenAgent_ = a;
  seenCustomer_ = customer;
  seenShelf_ = shelf;
  // Kept apart from the customer so that prefetch can name the shelf's slot without reading the
  // customer first.
  shelfId_ = customer ? customer->potion_shelf.id() : SlotId{};
  // With the agent or the shelf missing, no new destination is given in this update.
  if (a && shelf) a->setDestination(shelf->position());
}

void CustomerWalkingState::prefetch(const Engine& engine) const {
  engine.prefetchComponentSlot(agent.id());
  engine.prefetchComponentSlot(customerController.id());
  engine.prefetchObjectSlot(shelfId_);
  hint(seenAgent_, sizeof(NavMeshAgent));
  hint(seenCustomer_, sizeof(CustomerController));
  hint(seenShelf_, sizeof(GameObject));
}

void CustomerWalkingState::onStateExit(Animator&, const AnimatorStateInfo&, int) {
  // The box collider is left as it is; a table sale switches it off in CustomerBought.
  if (NavMeshAgent* a = agent.get()) a->setEnabled(false);
}

}  // namespace bg
