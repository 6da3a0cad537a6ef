#include "production/PotionCollectingController.h"

#include "frame/Helper.h"
#include "frame/TagManager.h"
#include "frame/UISecondManager.h"
#include "platform/audio/Sound.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/tween/Tween.h"

namespace bg {

BG_COMPONENT(PotionCollectingController, f) {
  f.field("potionInstantiated", &PotionCollectingController::potionInstantiated);
  f.field("spawnPosition", &PotionCollectingController::spawnPosition);
  f.field("uiSprite", &PotionCollectingController::uiSprite);
  f.field("potion", &PotionCollectingController::potion);
}

namespace {
constexpr float kLineStep = 1.4f;     // m along local z
constexpr float kColumnStep = 1.25f;  // m along local x
constexpr float kLayerStep = 1.1f;    // m up
constexpr int kLastLine = 2;
constexpr int kLastColumn = 2;

constexpr float kHopHeight = 1.0f;     // m
constexpr float kHopTime = 0.2f;       // s
constexpr float kIconHeight = 6.0f;    // m, world height the icon rises to
constexpr float kIconRiseTime = 1.0f;  // s
// Both outlast their tweens a little, so the hop and the rise are seen to their ends.
constexpr float kIconLife = 1.06f;     // s
constexpr float kPotionLife = 0.35f;   // s
constexpr float kGrowTime = 0.1f;      // s, a new potion growing on the pile
}  // namespace

void PotionCollectingController::atFirstFrame() {
  if (GameObject* spawn = spawnPosition.get()) spawnPosFirstPos = spawn->localPosition();
}

void PotionCollectingController::triggerEntry(Collider& other) {
  if (other.gameObject().compareTag(TagManager::PLAYER_TAG)) CollectPotions();
}

void PotionCollectingController::DropPointHandle() {
  GameObject* spawn = spawnPosition.get();
  if (!spawn) return;
  glm::vec3 p = spawn->localPosition();
  if (line < kLastLine) {
    ++line;
    p.z += kLineStep;
  } else if (column >= kLastColumn) {
    // Back over the first place, one layer up.
    p += glm::vec3(static_cast<float>(column) * -kColumnStep, kLayerStep, static_cast<float>(line) * -kLineStep);
    line = 0;
    column = 0;
  } else {
    ++column;
    p += glm::vec3(kColumnStep, 0.0f, static_cast<float>(line) * -kLineStep);
    line = 0;
  }
  spawn->setLocalPosition(p);
}

void PotionCollectingController::CollectPotions() {
  if (potionList.empty()) return;
  UISecondManager* inventory = UISecondManager::instance.get();
  for (const ObjRef& potionRef : potionList) {
    --potionCount;
    // A potion that went missing from the pile was still brewed: it is counted all the same, only
    // without its hop and its icon.
    if (GameObject* o = Helper::Alive(potionRef)) {
      // Potions lie without a parent, so the local jump to the world position hops in place.
      Tween::localJump(*o, o->position(), kHopHeight, 1, kHopTime);
      if (const Template* icon = uiSprite.get()) {
        Random& random = engine().random();
        const float dx = random.range(-0.5f, 0.5f);
        const float dz = random.range(-0.5f, 0.5f);
        GameObject* sign = engine().instantiate(*icon, o->position() + glm::vec3(dx, 1.0f, dz),
                                                glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        Tween::moveY(*sign, kIconHeight, kIconRiseTime).setEase(Ease::Linear);
        engine().destroy(sign, kIconLife);
      }
      engine().destroy(o, kPotionLife);
    }
    if (inventory) inventory->AddPotion(1, potion);
  }
  line = 0;
  column = 0;
  if (GameObject* spawn = spawnPosition.get()) spawn->setLocalPosition(spawnPosFirstPos);
  potionList.clear();
}

bool PotionCollectingController::CanTakePotions() const { return potionInstantiated && spawnPosition; }

void PotionCollectingController::PlaceBrewedPotion(Component& brewer) {
  const Template* model = potionInstantiated.get();
  GameObject* spawn = spawnPosition.get();
  if (!model || !spawn) return;
  GameObject* o = engine().instantiate(*model, spawn->position(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  o->setLocalScale(glm::vec3(0.0f));
  brewer.begin(Helper::ScaleChanger(o->ref(), glm::vec3(0.0f), glm::vec3(1.0f), kGrowTime));
  potionList.push_back(o->ref());
  DropPointHandle();
  Sound::Play(clip::potionPop);
}

}  // namespace bg
