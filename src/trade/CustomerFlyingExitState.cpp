/*
 * Takes a customer out of the level: entry stores the root and the exit point, and each update
 * follows those references afresh, since either object may have gone, then moves the root or
 * destroys it.
 */
#include "trade/CustomerFlyingExitState.h"

#include "platform/anim/Animator.h"
#include "platform/anim/StateHookRegistry.h"
#include "platform/audio/Sound.h"
#include "platform/core/Engine.h"
#include "trade/CustomerController.h"

namespace bg {

BG_STATE_HOOK(CustomerFlyingExitState, f) { (void)f; }

void CustomerFlyingExitState::onStateEnter(Animator& animator, const AnimatorStateInfo&, int) {
  customer_Object = CustomerController::RootOf(animator);
  customerController = animator.gameObject().getInParent<CustomerController>();
  speed = CustomerController::kExitSpeed;
  CustomerController* customer = customerController.get();
  // Without the component no exit point is chosen here, so if none was stored before, the next
  // update destroys the root.
  if (!customer) return;
  target_place = customer->GetTheExitPlace();
  if (GameObject* broom = customer->ucmaSopa.get()) broom->setActive(true);
  Sound::Play(clip::broomLeave);
  customer->speed = CustomerController::kExitSpeed;
}

void CustomerFlyingExitState::onStateUpdate(Animator&, const AnimatorStateInfo&, int) {
  GameObject* root = customer_Object.get();
  seenRoot_ = root;
  if (!root || root->pendingDestroy()) return;
  GameObject* target = target_place.get();
  seenTarget_ = target;
  // With no exit point to fly to, a served customer would hover for good: it leaves on the spot.
  if (!target) {
    root->engine().destroy(root);
    return;
  }
  const glm::vec3 to = target->position();
  if (glm::distance(root->position(), to) < kExitDistance) root->engine().destroy(root);
  // At 60 frames a second this covers 0.25 % of what is left per frame, so 20 m shrinks to 0.5 m
  // in about 1,475 frames, some 25 s.
  CustomerController::FlyTowards(*root, to, speed);
}

void CustomerFlyingExitState::prefetch(const Engine& engine) const {
  engine.prefetchObjectSlot(customer_Object.id());
  engine.prefetchObjectSlot(target_place.id());
  hint(seenRoot_, sizeof(GameObject));
  hint(seenTarget_, sizeof(GameObject));
}

}  // namespace bg
