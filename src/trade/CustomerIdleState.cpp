/*
 * On entry the agent and the customer are looked up among the parents of the animator's object and
 * kept as references, which each update reads again. An ordinary customer gets its walking flag on
 * entry, a special one only in an update that finds `specialWait` set.
 */
#include "trade/CustomerIdleState.h"

#include "frame/TagManager.h"
#include "platform/anim/Animator.h"
#include "platform/anim/StateHookRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/nav/NavMeshAgent.h"
#include "trade/CustomerController.h"

namespace bg {

BG_STATE_HOOK(CustomerIdleState, f) { (void)f; }

namespace {
// Euler degrees the waiting special customer faces.
constexpr glm::vec3 kSpecialWaitFacing{0.0f, -180.0f, 0.0f};
}  // namespace

void CustomerIdleState::onStateEnter(Animator& animator, const AnimatorStateInfo&, int) {
  GameObject& own = animator.gameObject();
  agent = own.getInParent<NavMeshAgent>();
  customerController = own.getInParent<CustomerController>();
  if (NavMeshAgent* a = agent.get()) a->setEnabled(true);
  CustomerController* customer = customerController.get();
  // With no customer the agent is already on, but no walking flag is set, neither here nor in the
  // updates.
  if (!customer) return;
  if (GameObject* broom = customer->ucmaSopa.get()) broom->setActive(false);
  if (!customer->special) {
    animator.setBool(TagManager::WALKING_BOOL_ANIM, true);
    return;
  }
  CustomerController::RootOf(animator)->setEulerAngles(kSpecialWaitFacing);
}

void CustomerIdleState::onStateUpdate(Animator& animator, const AnimatorStateInfo&, int) {
  const CustomerController* customer = customerController.get();
  // Reads the reference found on entry, so onStateEnter has to run first.
  if (customer && customer->special && customer->specialWait) animator.setBool(TagManager::WALKING_BOOL_ANIM, true);
}

}  // namespace bg
