/*
 * Brings a used-up resource back after a timed wait by switching on the components that
 * CollectibleController switched off. Trees and plants have a routine each, and both look up
 * colliders and renderers only after the wait. The references kept from the first frame are
 * checked again before use.
 */
#include "gathering/CollectibleRespawn.h"

#include "gathering/CollectibleController.h"
#include "platform/anim/SkinnedMesh.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/tween/Tween.h"
#include "platform/visual/MeshRenderer.h"

namespace bg {

BG_COMPONENT(CollectibleRespawn, f) {
  f.field("respawnTime", &CollectibleRespawn::respawnTime);
  f.method("RespawnForTree", &CollectibleRespawn::RespawnForTree);
  f.method("RespawnStartForMushroomTpye", &CollectibleRespawn::RespawnStartForMushroomTpye);
}

void CollectibleRespawn::atFirstFrame() {
  collectibleController = Ref<CollectibleController>(gameObject().get<CollectibleController>());
  skinnedMeshRenderer = Ref<SkinnedMesh>(gameObject().getInChildren<SkinnedMesh>());
}

Routine CollectibleRespawn::RespawnStartedForTree() {
  co_await seconds(respawnTime);
  GameObject& o = gameObject();
  if (CollectibleController* c = collectibleController.get()) c->oneTime = true;
  // The same upward search as at the felling, so the capsule may sit on this object or on a
  // parent.
  if (auto* body = o.getInParent<CapsuleCollider>()) body->setEnabled(true);
  if (auto* trunk = o.get<BoxCollider>()) trunk->setEnabled(true);
  if (SkinnedMesh* mesh = skinnedMeshRenderer.get()) {
    // Two hits left both shapes at weight 100, so both are cleared; CollectedAnimation has already
    // set blendShapeIndex back to 0 for the next first hit.
    mesh->setBlendShapeWeight(0, 0.0f);
    mesh->setBlendShapeWeight(1, 0.0f);
  }
  Tween::shakeScale(o, 0.35f, 1.2f, 10, 90.0f, true);
}

Routine CollectibleRespawn::RespawnStartedForMushroom() {
  co_await seconds(respawnTime);
  GameObject& o = gameObject();
  if (auto* mesh = o.get<MeshRenderer>()) mesh->setEnabled(true);
  Tween::shakeScale(o, 0.35f, 15.0f, 10, 90.0f, true);
  // Until now CollectedPlant returned at once. No wait separates gate and starter, so both open in
  // the same step.
  if (CollectibleController* c = collectibleController.get()) c->oneTime = true;
  if (GameObject* parent = o.parent())
    if (auto* starter = parent->get<BoxCollider>()) starter->setEnabled(true);
}

void CollectibleRespawn::RespawnForTree() { begin(RespawnStartedForTree()); }
void CollectibleRespawn::RespawnStartForMushroomTpye() { begin(RespawnStartedForMushroom()); }

}  // namespace bg
