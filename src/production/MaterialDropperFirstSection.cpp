#include "production/MaterialDropperFirstSection.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "frame/GM.h"
#include "frame/Helper.h"
#include "frame/TagManager.h"
#include "frame/UISecondManager.h"
#include "gathering/InstantiatedSingleMaterials.h"
#include "gathering/MaterialCollectedController.h"
#include "platform/anim/Animator.h"
#include "platform/audio/Sound.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/ui/Text.h"
#include "player/RotateArounZ.h"
#include "production/MaterialDroppedMovement.h"
#include "production/StationSquash.h"

namespace bg {

BG_COMPONENT(MaterialDropperFirstSection, f) {
  f.field("rotationAnimations", &MaterialDropperFirstSection::rotationAnimations);
  f.field("particleEffect", &MaterialDropperFirstSection::particleEffect);
  f.field("maxFlowerCount", &MaterialDropperFirstSection::maxFlowerCount);
  f.field("grists", &MaterialDropperFirstSection::grists);
  f.field("targetPosOfGristeds", &MaterialDropperFirstSection::targetPosOfGristeds);
  f.field("materialType", &MaterialDropperFirstSection::materialType);
  f.method("HandleTxtOgutucu", &MaterialDropperFirstSection::HandleTxtOgutucu);
}

namespace {
constexpr glm::quat kNoTurn(1.0f, 0.0f, 0.0f, 0.0f);
constexpr float kLaunchSpread = 1.0f;  // m around the player
constexpr float kLaunchHeight = 0.35f;  // m above the player's feet
constexpr float kDropSpread = 0.35f;   // m around the drop point

UISecondManager* inventory() { return UISecondManager::instance.get(); }
}  // namespace

void MaterialDropperFirstSection::atFirstFrame() {
  if (GameObject* fx = particleEffect.get()) fx->setActive(false);
  GameObject& self = gameObject();
  instantiatedSingleMaterials = Ref<InstantiatedSingleMaterials>(self.getInChildren<InstantiatedSingleMaterials>());
  anim = Ref<Animator>(self.getInChildren<Animator>());
  materiCountText = Ref<Text>(self.getInChildren<Text>());
  if (auto* sphere = self.getInChildren<SphereCollider>()) sphireTransform = sphere->gameObject().ref();
  if (Text* label = materiCountText.get()) label->setText("0 / 10");
  started_ = true;
  tick_ = begin(productionTick());
}

void MaterialDropperFirstSection::whenEnabled() {
  if (!started_) return;
  // Switching the object off ends its routines; a unit whose piece was still being made would be gone
  // from every count, so it goes back into the machine to be ground again.
  int running = 0;
  for (RoutineHandle h : making_) running += engine().routineRunning(h) ? 1 : 0;
  flowerCount_InMachine += piecesInMaking_ - running;
  piecesInMaking_ = running;
  if (!engine().routineRunning(tick_)) tick_ = begin(productionTick());
}

Routine MaterialDropperFirstSection::productionTick() {
  co_await seconds(kFirstTick);
  for (;;) {
    SingleMaterialCheck();
    co_await seconds(kTickPeriod);
  }
}

void MaterialDropperFirstSection::triggerEntry(Collider& other) {
  if (!other.gameObject().compareTag(TagManager::PLAYER_TAG)) return;
  UISecondManager* inv = inventory();
  if (!inv || inv->CheckMaterial(materialType) < 1) return;
  RotationAnimationStart();
  // One intake at a time: a second entry without an exit between (a collider switched off and on
  // again) would otherwise leave a run that nothing can stop.
  stop(GrindingCorotine);
  GrindingCorotine = begin(StartSendingMaterialsToMachine());
}

void MaterialDropperFirstSection::triggerExit(Collider& /*other*/) {
  stop(GrindingCorotine);
  GrindingCorotine = {};
  begin(RotationAnimationStop());
}

void MaterialDropperFirstSection::HandleTxtOgutucu() {
  const InstantiatedSingleMaterials* pile = instantiatedSingleMaterials.get();
  Text* label = materiCountText.get();
  if (!pile || !label) return;
  label->setText(std::to_string(pile->singleCreatedMaterialCount) + " / 10");
}

Routine MaterialDropperFirstSection::StartSendingMaterialsToMachine() {
  for (;;) {
    const InstantiatedSingleMaterials* pile = instantiatedSingleMaterials.get();
    const bool pileBelowLimit = !pile || pile->singleCreatedMaterialCount <= maxFlowerCount;
    if (flowerCount_InMachine >= maxFlowerCount || !pileBelowLimit) {
      begin(RotationAnimationStop());
      co_return;
    }
    co_await seconds(kIntakeGap);
    // Checked again in the step that takes: during the wait another station (or a second grinder of the
    // same material) may have taken the last unit, and the count must never go below zero.
    UISecondManager* inv = inventory();
    if (!inv || inv->CheckMaterial(materialType) < 1) co_return;
    inv->AddMaterial(-1, materialType);
    ++flowerCount_InMachine;
    StationSquash::Poke(gameObject());
    InstantiateGristsMaterials();
    if (inv->CheckMaterial(materialType) < 1) co_return;  // the blades keep turning until the player leaves
  }
}

void MaterialDropperFirstSection::InstantiateGristsMaterials() {
  UISecondManager* inv = inventory();
  GameObject* player = inv ? inv->player.get() : nullptr;
  GameObject* drop = targetPosOfGristeds.get();
  if (!player || !drop || grists.empty()) return;
  Random& random = engine().random();
  auto launch = [&](const TemplateRef& grist) -> GameObject* {
    if (!grist) return nullptr;
    const float lx = random.range(-kLaunchSpread, kLaunchSpread);
    const float lz = random.range(-kLaunchSpread, kLaunchSpread);
    const glm::vec3 from = player->position() + glm::vec3(lx, kLaunchHeight, lz);
    return engine().instantiate(*grist.get(), from, kNoTurn);
  };
  auto target = [&] {
    const float tx = random.range(-kDropSpread, kDropSpread);
    const float tz = random.range(-kDropSpread, kDropSpread);
    return drop->position() + glm::vec3(tx, 0.0f, tz);
  };

  if (materialType != MaterialType::frog && materialType != MaterialType::butterfly) {
    for (const TemplateRef& grist : grists) {
      GameObject* clone = launch(grist);
      if (!clone) continue;
      // A raw piece would otherwise turn round and fly back into the player's inventory.
      if (auto* gathered = clone->get<MaterialCollectedController>()) gathered->setEnabled(false);
      if (auto* flight = clone->get<MaterialDroppedMovement>()) flight->MaterialGoestToMachine(target());
    }
    return;
  }
  GameObject* clone = launch(grists.front());
  if (!clone) return;
  if (auto* box = clone->get<BoxCollider>()) box->setEnabled(false);
  auto* flight = clone->get<MaterialDroppedMovement>();
  if (materialType == MaterialType::frog) {
    if (flight) flight->MaterialGoestToMachine(target());
    return;
  }
  if (flight) flight->MaterialGoesOnTable(target());
  _birds.push_back(clone->ref());
}

bool MaterialDropperFirstSection::pileHasRoom() const {
  const InstantiatedSingleMaterials* pile = instantiatedSingleMaterials.get();
  // In 64 bits: a level file may give any 32-bit limit.
  return pile && static_cast<std::int64_t>(pile->singleCreatedMaterialCount) < static_cast<std::int64_t>(maxFlowerCount) - 1;
}

void MaterialDropperFirstSection::SingleMaterialCheck() {
  const InstantiatedSingleMaterials* pile = instantiatedSingleMaterials.get();
  // Without a pile (or a piece to put on it) a unit would leave the machine and arrive nowhere.
  if (pile && pile->instantiateMaterial && pileHasRoom() && flowerCount_InMachine > 0) {
    --flowerCount_InMachine;
    ++piecesInMaking_;
    if (Animator* a = anim.get()) a->setBool(TagManager::WALKING_BOOL_ANIM, true);
    HandleTxtOgutucu();
    std::erase_if(making_, [this](RoutineHandle h) { return !engine().routineRunning(h); });
    making_.push_back(begin(StartMakingLeaf()));
    return;
  }
  if (Animator* a = anim.get()) a->setBool(TagManager::WALKING_BOOL_ANIM, false);
}

Routine MaterialDropperFirstSection::StartMakingLeaf() {
  co_await seconds(kMakingTime);
  --piecesInMaking_;
  InstantiatedSingleMaterials* pile = instantiatedSingleMaterials.get();
  if (!pile || !pile->instantiateMaterial) {
    ++flowerCount_InMachine;  // nowhere to put it: the unit stays in the machine
    co_return;
  }
  ++pile->singleCreatedMaterialCount;
  HandleTxtOgutucu();

  const GameObject* spout = sphireTransform.get();
  const glm::vec3 from = spout ? spout->position() : gameObject().position();
  GameObject* piece = engine().instantiate(*pile->instantiateMaterial.get(), from, kNoTurn);
  if (const GameObject* slot = pile->instantiateTransform.get())
    begin(Helper::MovetoPointWithRising(piece->ref(), slot->position(), kHopTime));
  piece->setLocalScale(glm::vec3(0.0f));
  begin(Helper::ScaleChanger(piece->ref(), glm::vec3(0.0f), glm::vec3(1.0f), kPopTime));
  pile->instantiatedMaterialList.push_back(piece->ref());
  pile->InstantiateMaterialDropPointIncrease();

  if (materialType != MaterialType::butterfly) co_return;
  // The unit was counted into the machine without a bird when it came from elsewhere than the intake.
  if (!_birds.empty()) {
    if (GameObject* bird = _birds.front().get()) engine().destroy(bird);
    _birds.erase(_birds.begin());
  }
  const GM* gm = GM::instance.get();
  const RotateArounZ* blade = rotationAnimations.empty() ? nullptr : rotationAnimations.front().get();
  if (gm && gm->featherParticle && blade) {
    const glm::vec3 at = blade->gameObject().position() + glm::vec3(0.0f, kFeatherHeight, 0.0f);
    // Each butterfly leaves a burst; removed once it has played so they do not pile up over a session.
    engine().destroy(engine().instantiate(*gm->featherParticle.get(), at, kNoTurn), kFeatherLife);
  }
  begin(RotationAnimationStop());
}

void MaterialDropperFirstSection::RotationAnimationStart() {
  for (const Ref<RotateArounZ>& blade : rotationAnimations)
    if (RotateArounZ* b = blade.get()) b->setEnabled(true);
  if (GameObject* fx = particleEffect.get()) fx->setActive(true);
  Sound::StartLoop(*this, clip::grinderLoop);
}

Routine MaterialDropperFirstSection::RotationAnimationStop() {
  co_await seconds(kStopDelay);
  for (const Ref<RotateArounZ>& blade : rotationAnimations)
    if (RotateArounZ* b = blade.get()) b->setEnabled(false);
  if (GameObject* fx = particleEffect.get()) fx->setActive(false);
  Sound::StopLoop(*this, clip::grinderLoop);
}

}  // namespace bg
