/*
 * Sells speed and capacity levels, with the preference store as the only record of what was
 * bought: labels, prices and limits are worked out from the saved level each time. The trigger
 * volume opens and closes the panel and remembers the character's movement. Each purchase handler
 * runs in a fixed order: level limit, then money and store, then payment, saving and the new
 * label.
 */
#include "player/UpgradeCharacterSystem.h"

#include <string>

#include "frame/SavedKeys.h"
#include "frame/TagManager.h"
#include "frame/UIManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Saturating.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/services/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "player/PlayerMovement.h"

namespace bg {

BG_COMPONENT(UpgradeCharacterSystem, f) {
  f.field("moneyTxtSpeed", &UpgradeCharacterSystem::moneyTxtSpeed);
  f.field("moneyTxtCapasity", &UpgradeCharacterSystem::moneyTxtCapasity);
  f.field("uiOpen", &UpgradeCharacterSystem::uiOpen);
  f.method("SpeedUpgrade", &UpgradeCharacterSystem::SpeedUpgrade);
  f.method("MaxFollowerCapasityUpgrade", &UpgradeCharacterSystem::MaxFollowerCapasityUpgrade);
}

namespace {
constexpr const char* kBoughtOut = "MAX";

// A level outside the table costs 0, which a balance of 0 already covers, so the handlers test
// kMaxLevel before they ask for a price. With lastLevel 5, level 5 gives 600 and level 6 gives 0.
int price(int level, int lastLevel) { return level >= 0 && level <= lastLevel ? 100 * (level + 1) : 0; }
}  // namespace

int UpgradeCharacterSystem::MoneyToBuy(int currentLevel) { return price(currentLevel, 5); }
int UpgradeCharacterSystem::MoneyToBuy2(int currentLevel) { return price(currentLevel, 12); }

int UpgradeCharacterSystem::speedLevel() const {
  const PreferenceStore* prefs = engine().prefs();
  // Speed is saved as a float and cut to a whole level, so 3.0 reads as 3; with no store the level
  // is 0.
  return prefs ? static_cast<int>(prefs->getFloat(SavedKeys::UpgradeSpeed)) : 0;
}

int UpgradeCharacterSystem::capacityLevel() const {
  const PreferenceStore* prefs = engine().prefs();
  return prefs ? prefs->getInt(SavedKeys::CapacityLevel) : 0;
}

void UpgradeCharacterSystem::atFirstFrame() {
  PreferenceStore* prefs = engine().prefs();
  // Written only when the key is missing, so a saved level survives later starts.
  if (prefs && !prefs->hasKey(SavedKeys::CapacityLevel)) prefs->setInt(SavedKeys::CapacityLevel, 0);
}

void UpgradeCharacterSystem::whenEnabled() { refreshLabels(); }

void UpgradeCharacterSystem::triggerEntry(Collider& other) {
  GameObject& o = other.gameObject();
  if (!o.compareTag(TagManager::PLAYER_TAG)) return;
  // Kept after the character leaves; movement() searches by tag only when this reference is empty.
  _playerMovement = Ref<PlayerMovement>(o.get<PlayerMovement>());
  if (GameObject* panel = uiOpen.get()) panel->setActive(true);
}

void UpgradeCharacterSystem::triggerExit(Collider& other) {
  if (!other.gameObject().compareTag(TagManager::PLAYER_TAG)) return;
  if (GameObject* panel = uiOpen.get()) panel->setActive(false);
}

void UpgradeCharacterSystem::refreshLabels() {
  const int speed = speedLevel();
  if (speed > kMaxLevel - 1) showBoughtOut(moneyTxtSpeed);
  else showPrice(moneyTxtSpeed, MoneyToBuy(speed));
  const int capacity = capacityLevel();
  if (capacity > kMaxLevel - 1) showBoughtOut(moneyTxtCapasity);
  else showPrice(moneyTxtCapasity, MoneyToBuy2(capacity));
}

void UpgradeCharacterSystem::showBoughtOut(const Ref<Text>& label) {
  Text* t = label.get();
  if (!t) return;
  // Nothing here makes the button clickable again: showPrice changes only the text, as purchases
  // only raise the level.
  if (GameObject* parent = t->gameObject().parent())
    if (Button* b = parent->get<Button>()) b->setInteractable(false);
  t->text = kBoughtOut;
}

void UpgradeCharacterSystem::showPrice(const Ref<Text>& label, int amount) {
  if (Text* t = label.get()) t->text = std::to_string(amount);
}

PlayerMovement* UpgradeCharacterSystem::movement() {
  // A purchase made before any character walked in (a scene event, a script) still has to reach the
  // character, or the bought speed would only show after a restart.
  if (!_playerMovement) {
    if (GameObject* p = engine().findWithTag(TagManager::PLAYER_TAG))
      _playerMovement = Ref<PlayerMovement>(p->get<PlayerMovement>());
  }
  return _playerMovement.get();
}

void UpgradeCharacterSystem::SpeedUpgrade() {
  const int level = speedLevel();
  if (level > kMaxLevel - 1) {
    showBoughtOut(moneyTxtSpeed);
    return;
  }
  UIManager* money = UIManager::Instance.get();
  PreferenceStore* prefs = engine().prefs();
  // Everything that can refuse the sale is tested before money moves. At level 2 the price is 300,
  // so a score of 299 stops here and 300 goes on.
  if (!money || !prefs || money->score < MoneyToBuy(level)) return;
  money->ScoreAdd(-MoneyToBuy(level));
  // Saved before SpeedUpdated is called, so the store already holds the new level by then.
  prefs->setFloat(SavedKeys::UpgradeSpeed, static_cast<float>(level + 1));
  if (PlayerMovement* m = movement()) m->SpeedUpdated();
  const int now = speedLevel();
  if (now < kMaxLevel) showPrice(moneyTxtSpeed, MoneyToBuy(now));
  else showBoughtOut(moneyTxtSpeed);
}

void UpgradeCharacterSystem::MaxFollowerCapasityUpgrade() {
  const int level = capacityLevel();
  if (level > kMaxLevel - 1) {
    showBoughtOut(moneyTxtCapasity);
    return;
  }
  UIManager* money = UIManager::Instance.get();
  PreferenceStore* prefs = engine().prefs();
  if (!money || !prefs || money->score < MoneyToBuy2(level)) return;
  money->ScoreAdd(-MoneyToBuy(level));
  prefs->setInt(SavedKeys::CapacityLevel, level + 1);
  // The capacity total is stored apart from its level; the saturating sum stops at the integer
  // limit instead of wrapping round.
  prefs->setInt(SavedKeys::Capacity, saturatingAdd(prefs->getInt(SavedKeys::Capacity), kCapacityStep));
  const int now = capacityLevel();
  if (now > kMaxLevel - 1) showBoughtOut(moneyTxtCapasity);
  else showPrice(moneyTxtCapasity, MoneyToBuy2(now));
}

}  // namespace bg
