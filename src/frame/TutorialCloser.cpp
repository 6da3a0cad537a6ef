/*
 * Records a tutorial step in the preference store when the player enters the trigger, and uses the
 * same two flags at the first frame to decide whether the guide is still needed. The event for the
 * next step depends on the flags as they were before the entry. Guides themselves belong to
 * TutorialController, which SendPlayerToTheKazan() reaches through its instance.
 */
#include "frame/TutorialCloser.h"

#include "frame/TagManager.h"
#include "frame/TutorialController.h"
#include "frame/UISecondManager.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/services/PreferenceStore.h"

namespace bg {

BG_COMPONENT(TutorialCloser, f) {
  f.field("tutorialCloser", &TutorialCloser::tutorialCloser);
  f.field("nameForSave", &TutorialCloser::nameForSave);
  f.field("onceki", &TutorialCloser::onceki);
  f.field("nextObjectOpener", &TutorialCloser::nextObjectOpener);
  f.method("SendPlayerToTheKazan", &TutorialCloser::SendPlayerToTheKazan);
}

void TutorialCloser::atFirstFrame() {
  const PreferenceStore& prefs = *engine().prefs();
  if (prefs.hasKey(onceki) && prefs.hasKey(nameForSave)) {
    if (GameObject* g = tutorialCloser.get()) g->setActive(false);
  }
}

void TutorialCloser::triggerEntry(Collider& other) {
  if (!other.gameObject().compareTag(TagManager::PLAYER_TAG)) return;
  if (GameObject* g = tutorialCloser.get()) g->setActive(false);
  PreferenceStore& prefs = *engine().prefs();
  // Must be tested before the write below: once this step's own key exists, the event can no
  // longer fire, which limits it to the first entry.
  if (prefs.hasKey(onceki) && !prefs.hasKey(nameForSave)) nextObjectOpener.invoke();
  // The 0 is only a marker, since readers here ask hasKey().
  prefs.setInt(nameForSave, 0);
}

void TutorialCloser::SendPlayerToTheKazan() {
  TutorialController* tc = TutorialController::instance.get();
  UISecondManager* inventory = UISecondManager::instance.get();
  if (!tc || !inventory) return;
  GameObject* guide = (inventory->woodCount < 10 ? tc->agacLR : tc->kazanLR).get();
  if (guide) guide->setActive(true);
}

}  // namespace bg
