/*
 * Draws a line from the player to each guide object that is currently active. Other code only has
 * to switch a guide on or off, as TutorialCloser does through `instance`; everyFrame() notices and
 * keeps the line's two ends up to date. The player is looked up once at the first frame and the
 * reference reused after that.
 */
#include "frame/TutorialController.h"

#include "frame/SavedKeys.h"
#include "frame/TagManager.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/services/PreferenceStore.h"
#include "platform/visual/LineRenderer.h"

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

BG_CLEAR_ON_TEARDOWN(TutorialController::instance);

// Each load overwrites the reference, so the controller loaded last is the one others reach.
void TutorialController::atLoad() { instance = Ref<TutorialController>(this); }

void TutorialController::atFirstFrame() {
  player_ = ObjRef(engine().findWithTag(TagManager::PLAYER_TAG));
  // The first area is already bought in the save, so the guide leading to it is not needed.
  if (engine().prefs()->hasKey(SavedKeys::AreaFirstFlower)) {
    if (GameObject* g = FirstBuy_LR.get()) g->setActive(false);
  }
}

void TutorialController::everyFrame() {
  GameObject* player = player_.get();
  if (!player) return;
  // Just above the ground, so the line does not flicker into the grass it lies on.
  const glm::vec3 lift(0.0f, 0.05f, 0.0f);
  // Pointers to the members avoid copying nine references every frame.
  for (const ObjRef* guide : {&FirstBuy_LR, &GoToFlowers, &agacLR, &kazanLR, &potToplamaLR, &toplamaAlanLR,
                              &ikinciAlanBuy, &firstSectionBuyed, &ogutucu}) {
    GameObject* g = guide->get();
    // Checks the whole hierarchy, so a guide under an inactive parent is skipped too.
    if (!g || !g->activeInHierarchy()) continue;
    LineRenderer* line = g->get<LineRenderer>();
    if (!line || !line->enabled()) continue;
    // The two writes below use indices 0 and 1, so the line must have exactly two points first.
    if (line->positionCount() != 2) line->setPositionCount(2);
    glm::vec3 from = player->position();
    glm::vec3 to = g->position();
    // Levels the line at the guide's height: with the player at y = 1 and the guide at y = 0.2,
    // both ends are drawn at 0.25.
    from.y = to.y;
    line->setPosition(0, from + lift);
    line->setPosition(1, to + lift);
  }
}

void TutorialController::CloseFlowerLR() {
  if (GameObject* g = GoToFlowers.get()) g->setActive(false);
}

}  // namespace bg
