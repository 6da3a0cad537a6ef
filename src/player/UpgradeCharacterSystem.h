// The upgrade stand: while the character stands in its volume, a panel sells two character upgrades
// for money, speed (+1 m/s a level) and capacity (+2 a level), five levels each. Each button's label
// shows the price of the next level, 100 x (level + 1), or "MAX" once all five are bought, when the
// button stops taking clicks. The levels are saved, so they last across levels and restarts.
#pragma once

#include "platform/core/Component.h"
#include "frame/SavedKeys.h"
#include "platform/core/Ref.h"

namespace bg {

class PlayerMovement;
class Text;

class UpgradeCharacterSystem : public Component {
 public:
  /// The movement of the last character that entered the stand.
  Ref<PlayerMovement> _playerMovement;
  /// Price labels; each label's parent object holds its button (level design).
  Ref<Text> moneyTxtSpeed;
  Ref<Text> moneyTxtCapasity;
  /// The upgrade panel, shown while the character is inside (level design).
  ObjRef uiOpen;

  static constexpr int kMaxLevel = SavedKeys::kMaxUpgrades;
  static constexpr int kCapacityStep = SavedKeys::kCapacityPerUpgrade;

  void atFirstFrame() override;
  void whenEnabled() override;
  void triggerEntry(Collider& other) override;
  void triggerExit(Collider& other) override;

  /// Handler of the speed button.
  void SpeedUpgrade();
  /// Handler of the capacity button.
  void MaxFollowerCapasityUpgrade();

  /// Price of the next speed level: 100 x (level + 1) for levels 0 to 5, else 0.
  static int MoneyToBuy(int currentLevel);
  /// Price of the next capacity level: 100 x (level + 1) for levels 0 to 12, else 0.
  static int MoneyToBuy2(int currentLevel);

  /// The levels bought so far, as saved.
  int speedLevel() const;
  int capacityLevel() const;

 private:
  void refreshLabels();
  static void showBoughtOut(const Ref<Text>& label);
  static void showPrice(const Ref<Text>& label, int price);
  PlayerMovement* movement();
};

}  // namespace bg
