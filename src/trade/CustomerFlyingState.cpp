/*
 * Steers the arriving customer until the animation controller moves on: entry stores the root,
 * landing place and rate, updates move the root or fire the trigger, and exit plays the landing
 * sound and resets the rotation.
 */
#include "trade/CustomerFlyingState.h"

#include "platform/anim/Animator.h"
#include "platform/anim/StateHookRegistry.h"
#include "platform/audio/Sound.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "trade/CustomerController.h"

namespace bg {

BG_STATE_HOOK(CustomerFlyingState, f) { (void)f; }

void CustomerFlyingState::onStateEnter(Animator& animator, const AnimatorStateInfo&, int) {
  customer_Object = CustomerController::RootOf(animator);
  auto* customer = animator.gameObject().getInParent<CustomerController>();
  if (!customer) return;
  target_place = customer->GetTheTargetPlace();
  speed = customer->speed;
}

void CustomerFlyingState::onStateUpdate(Animator& animator, const AnimatorStateInfo&, int) {
  GameObject* root = customer_Object.get();
  GameObject* target = target_place.get();
  seenRoot_ = root;
  seenTarget_ = target;
  if (!root || !target) return;  // a level without landing places: the customer hovers where it is
  const glm::vec3 to = target->position();
  // The steps shrink with the distance, so a threshold is needed to end the flight: at 60 frames a
  // second and rate 1, 10 m falls to 1.24 m after 24 steps.
  if (glm::distance(root->position(), to) < kLandingDistance) {
    animator.setTrigger("landed");
    return;
  }
  CustomerController::FlyTowards(*root, to, speed);
}

// The flight ends only by landing, so leaving the state is the broom touching down.
void CustomerFlyingState::onStateExit(Animator&, const AnimatorStateInfo&, int) {
  Sound::Play(clip::broomArrive);
  // FlyTowards leaves the root tilted when the target lies lower or higher; the identity rotation
  // clears both tilt and heading.
  if (GameObject* root = customer_Object.get()) root->setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

void CustomerFlyingState::prefetch(const Engine& engine) const {
  engine.prefetchObjectSlot(customer_Object.id());
  engine.prefetchObjectSlot(target_place.id());
  hint(seenRoot_, sizeof(GameObject));
  hint(seenTarget_, sizeof(GameObject));
}

}  // namespace bg
