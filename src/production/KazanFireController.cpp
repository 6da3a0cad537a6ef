#include "production/KazanFireController.h"

#include <algorithm>

#include "frame/GM.h"
#include "frame/SavedKeys.h"
#include "frame/TagManager.h"
#include "frame/TutorialController.h"
#include "frame/UISecondManager.h"
#include "platform/audio/Sound.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/services/PreferenceStore.h"
#include "platform/ui/Text.h"
#include "platform/visual/SpriteRenderer.h"
#include "production/MaterialDroppedMovement.h"
#include "production/PotionCollectingController.h"
#include "production/StationSquash.h"

namespace bg {

BG_COMPONENT(KazanFireController, f) {
  f.field("currentWood", &KazanFireController::currentWood);
  f.field("maxWood", &KazanFireController::maxWood);
  f.field("kazanParticleEffect", &KazanFireController::kazanParticleEffect);
  f.field("targetOfBoiler", &KazanFireController::targetOfBoiler);
  f.field("singleMaterial", &KazanFireController::singleMaterial);
  f.field("multipleMaterial", &KazanFireController::multipleMaterial);
  f.field("singleMaterialType", &KazanFireController::singleMaterialType);
  f.field("secondMaterialType", &KazanFireController::secondMaterialType);
  f.field("blendSections", &KazanFireController::blendSections);
  f.field("currentSprite", &KazanFireController::currentSprite);
  f.field("odunSayisitxt", &KazanFireController::odunSayisitxt);
  f.field("maxFlowerCount", &KazanFireController::maxFlowerCount);
  f.field("materialOne_InMachine", &KazanFireController::materialOne_InMachine);
  f.field("maxSecondMaterialCount", &KazanFireController::maxSecondMaterialCount);
  f.field("materialTwo_InMachine", &KazanFireController::materialTwo_InMachine);
}

namespace {
constexpr float kIntakeGap = 0.1f;      // s between two pieces going in
constexpr float kBrewStart = 0.25f;     // s before a potion's ingredients are taken
constexpr float kBrewTime = 1.25f;      // s from taking them to the potion on the pile
constexpr float kWoodDrop = -1.65f;     // m: logs drop under the ingredients, into the fire
constexpr float kLaunchSpreadX = 0.75f;  // m around the player
constexpr float kLaunchSpreadZ = 0.6f;
constexpr float kLaunchHeight = 0.55f;
constexpr float kDropSpread = 0.35f;     // m around the drop point

constexpr int kPotionTutorialValue = 11111;

UISecondManager* inventory() { return UISecondManager::instance.get(); }
}  // namespace

void KazanFireController::atLoad() {
  for (int* n : {&currentWood, &maxWood, &maxFlowerCount, &materialOne_InMachine, &maxSecondMaterialCount,
                 &materialTwo_InMachine})
    *n = std::max(*n, 0);
}

void KazanFireController::atFirstFrame() {
  potionCollectingController = Ref<PotionCollectingController>(gameObject().getInChildren<PotionCollectingController>());
  spriteHolder = Ref<SpriteRenderer>(gameObject().getInChildren<SpriteRenderer>());
  CheckKazanWorking();
}

void KazanFireController::triggerEntry(Collider& other) {
  if (!other.gameObject().compareTag(TagManager::PLAYER_TAG)) return;
  // Leaving during a log's 0.1 s wait ends that run before its check, and a full cauldron takes no log
  // that would check again: left at ten logs and cold, it would stay so for good. Each arrival looks.
  if (!isKazanWorkingAfter10 && currentWood >= kLogsToLight) {
    CheckKazanWorking();
    Sound::Play(clip::fireLight);
  }
  UISecondManager* inv = inventory();
  if (inv && inv->CheckMaterial(MaterialType::woodenLog) > 0 && currentWood < maxWood) {
    woodMaterialDropCorotine = begin(AddWoddToMachine());
    CheckKazanWorking();
  }
  if (blendSections == BlendSections::firstBlades) {
    if (!isKazanWorkingAfter10) return;
    SingleFlowerDropCorotine = begin(AddFlowerToTheBoiler());
  } else if (blendSections == BlendSections::secondBlades) {
    begin(StartMakingTwoMaterialPotion());
    if (isKazanWorkingAfter10) TwoMaterialDropCorotine = begin(AddTwoMaterialToTheBoiler());
  }
}

void KazanFireController::triggerExit(Collider& /*other*/) {
  stop(SingleFlowerDropCorotine);
  stop(TwoMaterialDropCorotine);
  stop(woodMaterialDropCorotine);
}

void KazanFireController::CheckKazan() {
  if (currentWood >= kLogsToLight) {
    isKazanWorkingAfter10 = true;
    if (GameObject* fire = kazanParticleEffect.get()) fire->setActive(true);
    TutorialKazanLRClose();
  }
  if (currentWood <= 0) {
    isKazanWorkingAfter10 = false;
    if (GameObject* fire = kazanParticleEffect.get()) fire->setActive(false);
  }
}

void KazanFireController::CheckKazanWorking() {
  CheckKazan();
  isKazanWorking = isKazanWorkingAfter10;
  // An unlit cauldron shows no fire even when the level design left its effect switched on.
  if (GameObject* fire = kazanParticleEffect.get()) fire->setActive(isKazanWorking);
  if (SpriteRenderer* icon = spriteHolder.get()) {
    if (isKazanWorking) icon->sprite = currentSprite;
    else if (GM* gm = GM::instance.get()) icon->sprite = gm->odunSprite;
  }
  if (Text* label = odunSayisitxt.get()) label->text = isKazanWorking ? std::string() : std::to_string(kLogsToLight - currentWood);
}

void KazanFireController::TutorialKazanLRClose() {
  engine().prefs()->setInt(SavedKeys::TutorialLogsThrown, 0);
  if (TutorialController* tc = TutorialController::instance.get())
    if (GameObject* guide = tc->kazanLR.get()) guide->setActive(false);
}

void KazanFireController::TutorialGoToPotion() {
  PreferenceStore& prefs = *engine().prefs();
  if (prefs.hasKey(SavedKeys::TutorialGoToPotions)) return;
  if (TutorialController* tc = TutorialController::instance.get())
    if (GameObject* guide = tc->potToplamaLR.get()) guide->setActive(true);
  prefs.setInt(SavedKeys::TutorialGoToPotions, kPotionTutorialValue);
}

Routine KazanFireController::AddWoddToMachine() {
  if (currentWood < maxWood) {
    UISecondManager* inv = inventory();
    if (!inv || inv->CheckMaterial(MaterialType::woodenLog) <= 0) co_return;
    inv->AddMaterial(-1, MaterialType::woodenLog);
    ++currentWood;
    InstantiateWood();
    co_await seconds(kIntakeGap);
    // Checked before the next run takes its log (its first step runs inside begin), so the fire
    // lights 0.1 s after the 10th log, and the label counts the logs that are in.
    const bool wasLit = isKazanWorkingAfter10;
    CheckKazanWorking();
    if (!wasLit && isKazanWorkingAfter10) Sound::Play(clip::fireLight);
    woodMaterialDropCorotine = begin(AddWoddToMachine());
    co_return;
  }
  // Full: a one-ingredient cauldron goes on with the ingredients without the player stepping out and in.
  if (blendSections == BlendSections::firstBlades) begin(AddFlowerToTheBoiler());
}

Routine KazanFireController::AddFlowerToTheBoiler() {
  UISecondManager* inv = inventory();
  if (materialOne_InMachine < maxFlowerCount && inv && inv->CheckSingleMaterial(singleMaterialType) > 0) {
    inv->AddMaterial(-1, singleMaterialType);
    ++materialOne_InMachine;
    InstantiateGristsMaterials();
    co_await seconds(kIntakeGap);
    SingleFlowerDropCorotine = begin(AddFlowerToTheBoiler());
  }
  if (materialOne_InMachine > 0 && !isMakingPotionForOneMaterial) begin(StartMakingPotion());
}

Routine KazanFireController::AddTwoMaterialToTheBoiler() {
  UISecondManager* inv = inventory();
  if (!inv) co_return;
  if (inv->CheckSingleMaterial(singleMaterialType) <= 0 && inv->CheckSingleMaterial(secondMaterialType) <= 0) co_return;
  if (inv->CheckSingleMaterial(singleMaterialType) > 0 && materialOne_InMachine <= maxFlowerCount) {
    inv->AddMaterial(-1, singleMaterialType);
    ++materialOne_InMachine;
    InstantiateGristsMaterials();
    co_await seconds(kIntakeGap);
    SingleFlowerDropCorotine = begin(AddTwoMaterialToTheBoiler());
  }
  if (!(inv = inventory())) co_return;
  if (inv->CheckSingleMaterial(secondMaterialType) > 0 && materialTwo_InMachine <= maxSecondMaterialCount) {
    inv->AddMaterial(-1, secondMaterialType);
    ++materialTwo_InMachine;
    InstantiateGristsSecondMaterials();
    co_await seconds(kIntakeGap);
    SingleFlowerDropCorotine = begin(AddTwoMaterialToTheBoiler());
  }
}

PotionCollectingController* KazanFireController::pileForBrewing() const {
  PotionCollectingController* pile = potionCollectingController.get();
  return pile && pile->CanTakePotions() ? pile : nullptr;
}

Routine KazanFireController::StartMakingPotion() {
  for (;;) {
    PotionCollectingController* pile = pileForBrewing();
    if (!pile || pile->potionCount >= maxFlowerCount) {
      isMakingPotionForOneMaterial = false;
      Sound::StopLoop(*this, clip::brewBubble);
      co_return;
    }
    isMakingPotionForOneMaterial = true;
    co_await seconds(kBrewStart);
    pile = pileForBrewing();
    if (!pile || materialOne_InMachine <= 0 || !isKazanWorkingAfter10) {
      isMakingPotionForOneMaterial = false;
      Sound::StopLoop(*this, clip::brewBubble);
      co_return;
    }
    --materialOne_InMachine;
    --currentWood;
    CheckKazanWorking();
    ++pile->potionCount;
    Sound::StartLoop(*this, clip::brewBubble);
    co_await seconds(kBrewTime);
    // The pile was there when the potion was started; should it have gone since, so has the potion.
    if (!(pile = potionCollectingController.get())) {
      isMakingPotionForOneMaterial = false;
      Sound::StopLoop(*this, clip::brewBubble);
      co_return;
    }
    pile->PlaceBrewedPotion(*this);
    TutorialGoToPotion();
    // The next run follows at once; the running flag stays set across the hand-over.
  }
}

Routine KazanFireController::StartMakingTwoMaterialPotion() {
  for (;;) {
    PotionCollectingController* pile = pileForBrewing();
    if (!pile || pile->potionCount >= maxFlowerCount) break;
    co_await seconds(kBrewStart);
    pile = pileForBrewing();
    if (!pile || materialOne_InMachine <= 0 || materialTwo_InMachine <= 0 || !isKazanWorkingAfter10) break;
    --materialOne_InMachine;
    --materialTwo_InMachine;
    --currentWood;
    ++pile->potionCount;
    CheckKazanWorking();
    ++twoMaterialBrews_;
    Sound::StartLoop(*this, clip::brewBubble);
    co_await seconds(kBrewTime);
    --twoMaterialBrews_;
    if (!(pile = potionCollectingController.get())) break;
    pile->PlaceBrewedPotion(*this);
  }
  // Each stay at the cauldron starts a run of its own: the bubbling stops only when the run that ends
  // leaves no potion brewing in another.
  if (twoMaterialBrews_ == 0) Sound::StopLoop(*this, clip::brewBubble);
}

void KazanFireController::launchPiece(const TemplateRef& item, float dy) {
  UISecondManager* inv = inventory();
  GameObject* player = inv ? inv->player.get() : nullptr;
  GameObject* drop = targetOfBoiler.get();
  const Template* t = item.get();
  if (!player || !drop || !t) return;
  Random& random = engine().random();
  glm::vec3 from = player->position();
  from.x += random.range(-kLaunchSpreadX, kLaunchSpreadX);
  from.y += kLaunchHeight;
  from.z += random.range(-kLaunchSpreadZ, kLaunchSpreadZ);
  glm::vec3 to = drop->position();
  to.x += random.range(-kDropSpread, kDropSpread);
  to.y += dy;
  to.z += random.range(-kDropSpread, kDropSpread);
  MaterialDroppedMovement::LaunchIntoMachine(engine(), *t, from, to);
  StationSquash::Poke(gameObject());
}

void KazanFireController::InstantiateGristsMaterials() { launchPiece(singleMaterial, 0.0f); }

void KazanFireController::InstantiateGristsSecondMaterials() { launchPiece(multipleMaterial, 0.0f); }

void KazanFireController::InstantiateWood() {
  Sound::Play(clip::logIntoCauldron);
  if (GM* gm = GM::instance.get()) launchPiece(gm->woodObject, kWoodDrop);
}

}  // namespace bg
