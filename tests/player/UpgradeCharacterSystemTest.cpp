// The upgrade stand: its panel while the character is inside, the prices and "MAX", what a purchase
// takes and stores, and that bought levels last through a restart.
#include <gtest/gtest.h>

#include "frame/UIManager.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterMover.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "player/PlayerMovement.h"
#include "player/UpgradeCharacterSystem.h"
#include "support/GameFixture.h"

namespace bg {
namespace {

// Each test starts from a stand and a character wired up by hand, with the character out of reach.
// Tests either walk it in with walkIn() or call the stand's purchase methods directly, then
// compare the money, the stored preferences, the labels and the character's bonus.
class UpgradeStandTest : public test::GameFixture {
 protected:
  void SetUp() override { build(); }

  /// The money keeper, a character far from the stand, and the stand with its panel and buttons.
  void build() {
    // The money keeper and the character exist before the stand is placed, so the stand can find
    // both from its first frame.
    ui = engine->create("UIManager")->add<UIManager>();
    GameObject* ground = engine->create("Ground");
    ground->setPosition({0, -0.5f, 0});
    ground->add<BoxCollider>()->size = {80, 1, 80};

    player = engine->createStaged("Player");
    player->setTag("Player");
    player->setPosition({0, 0, -20});
    player->add<CharacterMover>()->center = {0, 1, 0};
    movement = player->add<PlayerMovement>();
    engine->place(player);

    GameObject* s = engine->createStaged("Stand");
    auto* volume = s->add<BoxCollider>();
    // A trigger volume, so the character can stand inside it. It spans 1.5 units either way in x
    // and z, and 0 to 2 in height; the character starts 20 units away, well outside.
    volume->trigger = true;
    volume->center = {0, 1, 0};
    volume->size = {3, 2, 3};
    stand = s->add<UpgradeCharacterSystem>();
    GameObject* window = engine->createStaged("Window", s);
    // Closed before the stand is placed, so an open panel in a test is the stand's own doing.
    window->setActive(false);
    // Hands the button back through `b` and returns its price label, so one call fills both the
    // fixture's pointer and the stand's text reference.
    auto button = [&](const char* name, Button*& b) {
      GameObject* o = engine->createStaged(name, window);
      b = o->add<Button>();
      return Ref<Text>(engine->createStaged("Price", o)->add<Text>());
    };
    stand->moneyTxtSpeed = button("Speed", speedButton);
    stand->moneyTxtCapasity = button("Capacity", capacityButton);
    stand->uiOpen = ObjRef(window);
    engine->place(s);
    panel = window;
    frames(1);
  }
  // Keeps the saved preferences but builds new objects. build() reassigns every pointer member, so
  // copies taken before a restart must not be used afterwards.
  void restart() {
    reopen();
    build();
  }
  void walkIn() {
    // Puts the character in the middle of the trigger volume, then runs frames so the overlap is
    // noticed.
    player->setPosition({0, 0, 0});
    frames(2);
  }
  std::string speedLabel() const { return stand->moneyTxtSpeed->text; }
  std::string capacityLabel() const { return stand->moneyTxtCapasity->text; }

  UIManager* ui = nullptr;
  GameObject* player = nullptr;
  PlayerMovement* movement = nullptr;
  UpgradeCharacterSystem* stand = nullptr;
  GameObject* panel = nullptr;
  Button* speedButton = nullptr;
  Button* capacityButton = nullptr;
};

TEST(UpgradePrices, AreOneHundredPerLevelWithinEachOperationsRangeAndZeroOutside) {
  struct Case {
    int level, first, second;
  };
  // Both prices are 100 x (level + 1) inside their range: level 4 gives 500. The first range ends
  // at level 5, the second at level 12, and one step past either end gives 0.
  for (const Case& c : {Case{-1, 0, 0}, Case{0, 100, 100}, Case{2, 300, 300}, Case{4, 500, 500}, Case{5, 600, 600},
                        Case{6, 0, 700}, Case{12, 0, 1300}, Case{13, 0, 0}}) {
    EXPECT_EQ(UpgradeCharacterSystem::MoneyToBuy(c.level), c.first) << c.level;
    EXPECT_EQ(UpgradeCharacterSystem::MoneyToBuy2(c.level), c.second) << c.level;
  }
}

TEST_F(UpgradeStandTest, AFreshInstallShowsOneHundredOnBothAndStoresCapacityLevelZero) {
  EXPECT_EQ(speedLabel(), "100");
  EXPECT_EQ(capacityLabel(), "100");
  ASSERT_TRUE(prefs->hasKey("maxCollectedLevel"));
  EXPECT_EQ(prefs->getInt("maxCollectedLevel"), 0);
  // Only the level is written at the start; the capacity itself has no entry until it is bought.
  EXPECT_FALSE(prefs->hasKey("maxCollected"));
  EXPECT_TRUE(speedButton->interactable);
  EXPECT_TRUE(capacityButton->interactable);
}

TEST_F(UpgradeStandTest, ThePanelIsShownOnlyWhileTheCharacterIsInside) {
  // The character's collector volume and other movers are not the character.
  GameObject* other = engine->create("Visitor");
  // Unlike the character, this mover has another tag and no PlayerMovement, though it stands in
  // the same spot.
  other->setTag("PlayerChild");
  other->setPosition({0, 0, 0});
  other->add<CharacterMover>()->center = {0, 1, 0};
  frames(2);
  EXPECT_FALSE(panel->activeSelf());

  walkIn();
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(stand->_playerMovement.get(), movement);
  player->setPosition({0, 0, -20});
  frames(2);
  EXPECT_FALSE(panel->activeSelf());
}

TEST_F(UpgradeStandTest, ASpeedPurchaseNeedsThePriceTakesItAndSpeedsTheCharacterUpAtOnce) {
  walkIn();
  ui->score = 99;
  stand->SpeedUpgrade();
  EXPECT_EQ(ui->score, 99) << "one short of the price: nothing changes";
  EXPECT_EQ(prefs->getFloat("upgradeSpeed"), 0.0f);
  EXPECT_EQ(speedLabel(), "100");

  // Exactly the price is enough, and leaves nothing.
  ui->score = 100;
  stand->SpeedUpgrade();
  EXPECT_EQ(ui->score, 0);
  EXPECT_EQ(prefs->getInt("Score"), 0);
  EXPECT_EQ(prefs->getFloat("upgradeSpeed"), 1.0f);
  EXPECT_TRUE(std::holds_alternative<float>(prefs->all().find("upgradeSpeed")->second));
  EXPECT_EQ(speedLabel(), "200");

  const float x = player->position().x;
  engine->input().setAxes(AxisSource::Script, {1, 0});
  frames(1);
  // One frame's distance divided by the frame time is the speed in units per second.
  EXPECT_NEAR((player->position().x - x) / frameTime, movement->speed + 1.0f, 1e-3f);
}

TEST_F(UpgradeStandTest, AStandPurchaseBeforeAnyoneWalkedInStillReachesTheCharacter) {
  ui->score = 100;
  // The character is still at z = -20, so no entry has introduced it to the stand. No frame runs
  // before the check either, so the bonus must arrive within the call.
  stand->SpeedUpgrade();
  EXPECT_EQ(movement->upgrade_speed, 1.0f);
}

TEST_F(UpgradeStandTest, TheFifthLevelShowsMaxTurnsTheButtonOffAndStaysSoAfterARestart) {
  walkIn();
  // Exactly what five levels of both upgrades cost: 2 x (100 + 200 + 300 + 400 + 500).
  ui->score = 3000;
  const char* speedPrices[] = {"200", "300", "400", "500", "MAX"};
  const char* capacityPrices[] = {"200", "300", "400", "500", "MAX"};
  int expectedMoney = 3000;
  for (int level = 0; level < 5; ++level) {
    stand->SpeedUpgrade();
    stand->MaxFollowerCapasityUpgrade();
    // Level 0 takes 100 for each upgrade, leaving 2800; level 4 takes 500 for each, leaving 0. The
    // labels already show the price of the next level.
    expectedMoney -= 2 * 100 * (level + 1);
    EXPECT_EQ(ui->score, expectedMoney) << level;
    EXPECT_EQ(speedLabel(), speedPrices[level]);
    EXPECT_EQ(capacityLabel(), capacityPrices[level]);
  }
  EXPECT_FALSE(speedButton->interactable);
  EXPECT_FALSE(capacityButton->interactable);
  EXPECT_EQ(prefs->getFloat("upgradeSpeed"), 5.0f);
  EXPECT_EQ(prefs->getInt("maxCollectedLevel"), 5);
  EXPECT_EQ(prefs->getInt("maxCollected"), 10);
  EXPECT_EQ(movement->upgrade_speed, 5.0f);

  stand->SpeedUpgrade();
  stand->MaxFollowerCapasityUpgrade();
  EXPECT_EQ(ui->score, expectedMoney) << "bought out: nothing more is taken";
  EXPECT_EQ(prefs->getFloat("upgradeSpeed"), 5.0f);

  restart();
  EXPECT_EQ(speedLabel(), "MAX");
  EXPECT_EQ(capacityLabel(), "MAX");
  EXPECT_FALSE(speedButton->interactable);
  EXPECT_FALSE(capacityButton->interactable);
  EXPECT_EQ(movement->upgrade_speed, 5.0f);
}

}  // namespace
}  // namespace bg
