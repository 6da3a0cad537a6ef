#include "gathering/CollectibleController.h"

#include "gathering/CollectibleRespawn.h"
#include "platform/audio/Sound.h"
#include "platform/anim/Animator.h"
#include "platform/anim/SkinnedMesh.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/tween/Tween.h"
#include "platform/visual/MeshRenderer.h"

namespace bg {

const int CollectibleController::Shake = Animator::stringToHash("Shake");

BG_COMPONENT(CollectibleController, f) {
  f.field("instantiateMaterial", &CollectibleController::instantiateMaterial);
  f.field("woodenLogTransforms", &CollectibleController::woodenLogTransforms);
  f.field("UI_plus_sprite", &CollectibleController::UI_plus_sprite);
  f.method("Collected", &CollectibleController::Collected);
}

namespace {
constexpr float kCutWeight = 100.0f;
constexpr int kCutStages = 2;
constexpr float kTrunkRest = 0.5f;    // s the trunk stays off after the first hit
constexpr float kPickDelay = 0.25f;   // s from the first contact until a plant gives its pieces
constexpr float kVanishDelay = 0.1f;  // s from the pieces until the starter goes off
constexpr float kSignLife = 0.6f;     // s
constexpr float kSignRise = 0.5f;     // s
const glm::quat kNoRotation{1.0f, 0.0f, 0.0f, 0.0f};
}  // namespace

void CollectibleController::atFirstFrame() {
  skinnedMeshRenderer = Ref<SkinnedMesh>(gameObject().getInChildren<SkinnedMesh>());
  animator = Ref<Animator>(gameObject().getInChildren<Animator>());
}

void CollectibleController::Collected() { begin(CollectedAnimation()); }

Routine CollectibleController::CollectedAnimation() {
  GameObject& o = gameObject();
  BoxCollider* trunk = o.get<BoxCollider>();
  if (trunk) trunk->setEnabled(false);
  Sound::Play(clip::axeHit);
  InstantiateWoodenLog();
  current = kCutWeight;
  if (Animator* a = animator.get()) a->setTrigger(Shake);
  if (SkinnedMesh* mesh = skinnedMeshRenderer.get()) mesh->setBlendShapeWeight(blendShapeIndex, current);
  ++blendShapeIndex;

  if (blendShapeIndex < kCutStages) {
    co_await seconds(kTrunkRest);
    if ((trunk = o.get<BoxCollider>())) trunk->setEnabled(true);
    co_return;
  }
  // Felled: nothing of the tree can be hit or walked into until it has grown back.
  Sound::Play(clip::treeFall);
  if (auto* body = o.getInParent<CapsuleCollider>()) body->setEnabled(false);
  if (trunk) trunk->setEnabled(false);
  if (auto* respawn = o.get<CollectibleRespawn>()) respawn->begin(respawn->RespawnStartedForTree());
  blendShapeIndex = 0;
}

Routine CollectibleController::CollectedMushroom() { return CollectedPlant(false); }
Routine CollectibleController::CollectedFlower() { return CollectedPlant(true); }

Routine CollectibleController::CollectedPlant(bool flower) {
  if (!oneTime) co_return;
  // Begun on the probe, not on this plant: the plant is reached through a checked reference after
  // every wait, in case it has gone meanwhile.
  const Ref<CollectibleController> self(this);
  Tween::shakeScale(gameObject(), 0.1f, 1.0f, 10, 90.0f, true);
  oneTime = false;
  co_await seconds(kPickDelay);
  if (!self) co_return;

  Sound::Play(flower ? clip::flowerPick : clip::mushroomPick);
  if (flower) InstantiateFlower();
  else InstantiateMushroom();
  if (auto* mesh = gameObject().get<MeshRenderer>()) mesh->setEnabled(false);
  co_await seconds(kVanishDelay);
  if (!self) co_return;

  if (GameObject* parent = gameObject().parent())
    if (auto* starter = parent->get<BoxCollider>()) starter->setEnabled(false);
  if (auto* respawn = gameObject().get<CollectibleRespawn>()) respawn->begin(respawn->RespawnStartedForMushroom());
}

void CollectibleController::InstantiateWoodenLog() { spawnPieces(0.0f, 2.0f, 5.0f); }
void CollectibleController::InstantiateMushroom() { spawnPieces(0.0f, 1.0f, 4.0f); }
void CollectibleController::InstantiateFlower() { spawnPieces(0.25f, 1.0f, 4.0f); }

void CollectibleController::spawnPieces(float pieceLift, float signLift, float signHeight) {
  Engine& e = engine();
  const glm::vec3 at = gameObject().position();
  for (std::size_t i = 0; i < woodenLogTransforms.size(); ++i) {
    if (instantiateMaterial) e.instantiate(*instantiateMaterial.get(), at + glm::vec3(0.0f, pieceLift, 0.0f), kNoRotation);
    if (UI_plus_sprite) {
      GameObject* sign = e.instantiate(*UI_plus_sprite.get(), at + glm::vec3(0.0f, signLift, 0.0f), kNoRotation);
      // An absolute height: a sign over a resource standing higher than this moves down.
      Tween::moveY(*sign, signHeight, kSignRise);
      e.destroy(sign, kSignLife);
    }
  }
}

}  // namespace bg
