/*
 * Turns trigger notices into calls on a bee: entry starts the catch with the character's animator,
 * exit stops it, and stay swaps the staff for the net.
 */
#include "player/PlayerBeeCatcher.h"

#include "frame/TagManager.h"
#include "gathering/BeeController.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/Collider.h"

namespace bg {

BG_COMPONENT(PlayerBeeCatcher, f) {
  f.field("staff", &PlayerBeeCatcher::staff);
  f.field("butterflyCatcher", &PlayerBeeCatcher::butterflyCatcher);
  f.field("anim", &PlayerBeeCatcher::anim);
}

namespace {
BeeController* beeOf(Collider& other) {
  GameObject& o = other.gameObject();
  return o.compareTag(TagManager::BEA_ANIM_STARTER_TAG) ? o.get<BeeController>() : nullptr;
}
}  // namespace

void PlayerBeeCatcher::triggerEntry(Collider& other) {
  if (BeeController* bee = beeOf(other)) bee->StartBeeCatching(anim);
}

// The tag alone decides here, so the net comes out even if the tagged object has no BeeController.
void PlayerBeeCatcher::triggerStay(Collider& other) {
  if (!other.gameObject().compareTag(TagManager::BEA_ANIM_STARTER_TAG)) return;
  if (GameObject* s = staff.get()) s->setActive(false);
  if (GameObject* n = butterflyCatcher.get()) n->setActive(true);
}

// The tools are left alone on exit; the probe's next empty sweep hides the net and shows the
// staff.
void PlayerBeeCatcher::triggerExit(Collider& other) {
  if (BeeController* bee = beeOf(other)) bee->StopBeeCatching();
}

}  // namespace bg
