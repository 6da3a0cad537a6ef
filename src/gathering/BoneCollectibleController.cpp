#include "gathering/BoneCollectibleController.h"

#include "frame/UISecondManager.h"
#include "platform/audio/Sound.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/tween/Tween.h"
#include "platform/visual/ParticleEffect.h"

namespace bg {

BG_COMPONENT(BoneCollectibleController, f) {
  f.field("instantiateMaterial", &BoneCollectibleController::instantiateMaterial);
  f.field("woodenLogTransforms", &BoneCollectibleController::woodenLogTransforms);
  f.field("UI_plus_sprite", &BoneCollectibleController::UI_plus_sprite);
  f.field("health", &BoneCollectibleController::health, Range{0, 10000});  // hits
  f.field("bonesLeft", &BoneCollectibleController::bonesLeft);
  f.field("particleTemplates", &BoneCollectibleController::particleTemplates);
  f.field("boneCreateTransform", &BoneCollectibleController::boneCreateTransform);
}

namespace {
constexpr float kStrikeDelay = 0.25f;  // s from the start of a hit until its pieces
constexpr float kRecover = 0.2f;       // s from the pieces until the next hit may start
constexpr float kAwayTime = 6.0f;      // s
constexpr int kRegrownHealth = 7;
constexpr float kSignLife = 0.6f;      // s
constexpr float kSignRise = 0.5f;      // s
constexpr float kSignHeight = 4.0f;    // m, absolute
const glm::quat kNoRotation{1.0f, 0.0f, 0.0f, 0.0f};
}  // namespace

Routine BoneCollectibleController::CollectedBone() {
  if (!oneTime) co_return;
  // Begun on the probe, not on this pile: the pile is reached through a checked reference after every
  // wait, in case it has gone meanwhile.
  const Ref<BoneCollectibleController> self(this);
  Tween::shakeScale(gameObject(), 0.1f, 0.15f, 10, 90.0f, true);
  oneTime = false;
  co_await seconds(kStrikeDelay);
  if (!self) co_return;

  Sound::Play(clip::boneHit);
  InstantiateMushroom();
  --health;
  co_await seconds(kRecover);
  if (!self) co_return;

  if (health > 1) {
    oneTime = true;
    co_return;
  }
  if (auto* box = gameObject().get<BoxCollider>()) box->setEnabled(false);
  showBones(false);
  begin(RespawnBone());
}

void BoneCollectibleController::InstantiateMushroom() {
  Engine& e = engine();
  UISecondManager* inventory = UISecondManager::instance.get();
  GameObject* player = inventory ? inventory->player.get() : nullptr;
  if (player) {
    for (std::size_t i = 0; i < woodenLogTransforms.size(); ++i) {
      if (!instantiateMaterial) break;
      // At the player, not at the pile: the pieces scatter around the player and fly straight in.
      GameObject* piece = e.instantiate(*instantiateMaterial.get(), player->position(), kNoRotation);
      if (!UI_plus_sprite) continue;
      GameObject* sign = e.instantiate(*UI_plus_sprite.get(), piece->position() + glm::vec3(0.0f, 1.0f, 0.0f), kNoRotation);
      Tween::moveY(*sign, kSignHeight, kSignRise);
      e.destroy(sign, kSignLife);
    }
  }
  if (particleTemplates) {
    GameObject* at = boneCreateTransform.get();
    GameObject* dust = e.instantiate(*particleTemplates.get(), at ? at->position() : gameObject().position(), kNoRotation);
    // Every hit makes a new effect; one that has played out is removed so a long session at the bones
    // does not pile up sleeping objects.
    if (auto* fx = dust->getInChildren<ParticleEffect>(true); fx && !fx->looping)
      e.destroy(dust, fx->duration + fx->lifetime);
  }
}

Routine BoneCollectibleController::RespawnBone() {
  co_await seconds(kAwayTime);
  showBones(true);
  if (auto* box = gameObject().get<BoxCollider>()) box->setEnabled(true);
  health = kRegrownHealth;
  oneTime = true;
}

void BoneCollectibleController::showBones(bool on) {
  for (const ObjRef& bone : bonesLeft)
    if (GameObject* b = bone.get()) b->setActive(on);
}

}  // namespace bg
