#include "frame/TutorialController.h"

#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/services/PreferenceStore.h"

namespace bg {

Ref<TutorialController> TutorialController::instance;

BG_COMPONENT(TutorialController, f) {
  f.field("FirstBuy_LR", &TutorialController::FirstBuy_LR);
  f.field("GoToFlowers", &TutorialController::GoToFlowers);
  f.field("agacLR", &TutorialController::agacLR);
  f.field("kazanLR", &TutorialController::kazanLR);
  f.field("potToplamaLR", &TutorialController::potToplamaLR);
  f.field("toplamaAlanLR", &TutorialController::toplamaAlanLR);
  f.field("ikinciAlanBuy", &TutorialController::ikinciAlanBuy);
  f.field("firstSectionBuyed", &TutorialController::firstSectionBuyed);
  f.field("ogutucu", &TutorialController::ogutucu);
  f.method("CloseFlowerLR", &TutorialController::CloseFlowerLR);
}

namespace {
const bool kTeardown = [] {
  Engine::registerTeardown([] { TutorialController::instance = nullptr; });
  return true;
}();
}  // namespace

void TutorialController::atLoad() { instance = Ref<TutorialController>(this); }

void TutorialController::atFirstFrame() {
  if (engine().prefs()->hasKey("firstareaflower")) {
    if (GameObject* g = FirstBuy_LR.get()) g->setActive(false);
  }
}

void TutorialController::CloseFlowerLR() {
  if (GameObject* g = GoToFlowers.get()) g->setActive(false);
}

}  // namespace bg
