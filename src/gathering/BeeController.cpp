#include "gathering/BeeController.h"

#include "frame/TagManager.h"
#include "frame/UISecondManager.h"
#include "gathering/PiecePopups.h"
#include "platform/audio/Sound.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/ui/Slider.h"

namespace bg {

BG_COMPONENT(BeeController, f) {
  f.field("waitTimeTemp", &BeeController::waitTimeTemp);
  f.field("materialType", &BeeController::materialType);
}

namespace {
constexpr float kSwingTime = 0.15f;   // s from a full slider until the animal vanishes
constexpr float kVanishTime = 0.15f;  // s from vanishing until it counts
constexpr float kLeaveTime = 0.1f;    // s from counting until it is away
constexpr float kAwayTime = 10.15f;   // s
constexpr float kTimeSlack = 1e-6f;   // as the routine scheduler allows
}  // namespace

void BeeController::atFirstFrame() {
  _kafa_dolum_slider = Ref<Slider>(gameObject().getInChildren<Slider>());
  if (Slider* s = _kafa_dolum_slider.get()) s->setMaxValue(waitTimeTemp);
  showSlider(false);
}

void BeeController::showSlider(bool on) {
  if (Slider* s = _kafa_dolum_slider.get()) s->gameObject().setActive(on);
}

void BeeController::StartBeeCatching(Ref<Animator> anim) {
  // Only one catch may run per animal: a second entry without an exit (two volumes of the catcher
  // overlapping the animal) would otherwise count the same animal twice.
  stop(StartCatchingBee);
  StartCatchingBee = begin(BeeCatchingStarted(anim));
}

void BeeController::StopBeeCatching() {
  stop(StartCatchingBee);
  StartCatchingBee = {};
  if (Slider* s = _kafa_dolum_slider.get()) s->setValue(0.0f);
  showSlider(false);
}

Routine BeeController::BeeCatchingStarted(Ref<Animator> anim) {
  float elapsed = 0.0f;
  showSlider(true);
  while (elapsed + kTimeSlack < waitTimeTemp) {
    elapsed += engine().time().deltaTime;
    if (Slider* s = _kafa_dolum_slider.get()) s->setValue(elapsed);
    co_await nextFrame();
  }

  if (Animator* a = anim.get()) a->setBool(TagManager::KAZMA_BOOL_ANIM, true);
  co_await seconds(kSwingTime);

  GameObject& o = gameObject();
  if (GameObject* animal = o.child(0)) animal->setLocalScale(glm::vec3(0.0f));
  Sound::Play(clip::beeCaught);
  co_await seconds(kVanishTime);

  if (UISecondManager* inventory = UISecondManager::instance.get()) inventory->AddMaterial(1, materialType);
  PiecePopups::ShowFor(materialType);
  if (Animator* a = anim.get()) a->setBool(TagManager::KAZMA_BOOL_ANIM, false);
  showSlider(false);
  co_await seconds(kLeaveTime);

  o.setTag("Untagged");
  if (auto* volume = o.get<BoxCollider>()) volume->setEnabled(false);
  begin(RespawnBirdOrBee());
}

Routine BeeController::RespawnBirdOrBee() {
  co_await seconds(kAwayTime);
  GameObject& o = gameObject();
  if (GameObject* animal = o.child(0)) animal->setLocalScale(glm::vec3(1.0f));
  if (auto* volume = o.get<BoxCollider>()) volume->setEnabled(true);
  o.setTag(TagManager::BEA_ANIM_STARTER_TAG);
}

}  // namespace bg
