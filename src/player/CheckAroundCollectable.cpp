/*
 * Each physics step runs one sphere sweep and turns its first hit into tool visibility, an
 * animator flag and, for plants and bones, a routine begun on this component. An empty sweep
 * resets the tools and the flag and returns early. Otherwise the tag of the hit object picks the
 * branch, and the flag is set after it.
 */
#include "player/CheckAroundCollectable.h"

#include "frame/TagManager.h"
#include "gathering/BoneCollectibleController.h"
#include "gathering/CollectibleController.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace bg {

BG_COMPONENT(CheckAroundCollectable, f) {
  f.field("layerMask", &CheckAroundCollectable::layerMask);
  f.field("maxDistance", &CheckAroundCollectable::maxDistance);
  f.field("stick", &CheckAroundCollectable::stick);
  f.field("axe", &CheckAroundCollectable::axe);
  f.field("sickle", &CheckAroundCollectable::sickle);
  f.field("butterflyCatcher", &CheckAroundCollectable::butterflyCatcher);
}

void CheckAroundCollectable::physicsStep() { CheckRayForTree2(); }

// An empty reference is skipped, so a tool left unassigned does not stop the step.
void CheckAroundCollectable::show(const ObjRef& o, bool on) {
  if (GameObject* g = o.get()) g->setActive(on);
}

Animator* CheckAroundCollectable::findAnimator() {
  Animator* a = animator_.get();
  // The search repeats whenever the cached reference yields null, so an animator that turns up
  // later is still found.
  if (!a) {
    a = gameObject().getInChildren<Animator>();
    animator_ = Ref<Animator>(a);
  }
  return a;
}

void CheckAroundCollectable::CheckRayForTree2() {
  PhysicsWorld* world = PhysicsWorld::of(engine());
  if (!world) return;
  // With the character at (2, 0, 5) and maxDistance 1, the sphere's centre travels from (2, 1, 5)
  // to (2, 1, 6), and its front reaches z 7.25.
  const glm::vec3 origin = gameObject().position() + glm::vec3(0.0f, 1.0f, 0.0f);
  const int count = world->sphereCastAll(origin, kRadius, glm::vec3(0.0f, 0.0f, 1.0f), maxDistance, layerMask,
                                         hits_.data(), kMaxHits);
  if (count == 0) {
    if (Animator* a = findAnimator()) a->setBool(TagManager::KAZMA_BOOL_ANIM, false);
    show(axe, false);
    show(sickle, false);
    show(butterflyCatcher, false);
    show(stick, true);
    return;
  }

  // hits_ is reused between steps, so only the first count entries belong to this sweep; the empty
  // case has to return before this read.
  GameObject& hit = hits_[0].collider->gameObject();
  if (hit.compareTag(TagManager::TREE_ANIMSTARTER_TAG)) {
    show(stick, false);
    show(axe, true);
  } else if (hit.compareTag(TagManager::MUSHROOM_ANIMSTARTER_TAG)) {
    show(stick, false);
    show(sickle, true);
    // The sickle is shown whether or not the gate is open; oneTime decides only if another run
    // begins.
    if (auto* plant = hit.getInChildren<CollectibleController>(); plant && plant->oneTime)
      begin(plant->CollectedMushroom());
  } else if (hit.compareTag(TagManager::FLOWER_ANIMSTARTER_TAG)) {
    show(stick, false);
    show(sickle, true);
    if (auto* plant = hit.getInChildren<CollectibleController>(); plant && plant->oneTime)
      begin(plant->CollectedFlower());
  } else if (hit.compareTag(TagManager::BONE_ANIM_STARTER_TAG)) {
    show(stick, false);
    show(axe, true);
    if (auto* pile = hit.getInChildren<BoneCollectibleController>(); pile && pile->oneTime)
      begin(pile->CollectedBone());
  }
  // A hit whose tag matches no branch also gets here, with no tool changed by this step.
  if (Animator* a = findAnimator()) a->setBool(TagManager::KAZMA_BOOL_ANIM, true);
}

}  // namespace bg
