// The first level played as a newcomer plays it, through the program: the first four areas bought
// with the starting money, flowers and logs gathered, ground and brewed, the potions sold to customers
// who fly in, and the money paying for the next area. Every unit that leaves the inventory must be
// found again in a machine, on a pile or in a potion.
#include <algorithm>
#include <string>
#include <vector>

#include "levels/LevelPlay.h"

namespace bg {
namespace {

// The first three spots, in chain order (their prices, 10 + 15 + 10, leave 15 of the 50).
const std::string kBuyField = R"(wait 0.5
teleport Player -9 0 7.6
wait 1.5
)";
const std::string kBuyGrinderAndCauldron = kBuyField + R"(teleport Player -2 0 7.4
wait 1.5
teleport Player 3 0 -1.6
wait 1.5
)";
const std::string kBuyTable = R"(teleport Player -7 0 -5.6
wait 1.5
)";
// Four visits to the flower field and two trees felled.
const std::string kGather = R"(teleport Player -9 0 9.6
wait 3
teleport Player -6.8 0 9.6
wait 3
teleport Player -11.2 0 9.6
wait 3
teleport Player -9 0 11.8
wait 3
teleport Player 8 0 11.6
wait 4
teleport Player 12 0 12.6
wait 4
)";
const std::string kGrindAndCollect = R"(teleport Player -2 0 8
wait 12
teleport Player 1.3 0 10
wait 3
)";
// Through the tutorial trigger on the way, into the cauldron until it has brewed everything, and
// onto its pile.
const std::string kBrewAndCollect = R"(teleport Player 3 0 1.5
wait 0.5
teleport Player 4 0 3
wait 25
teleport Player 9 0 5
wait 2
)";

const char* const kGrinder = "Stations/GrinderArea/Pieces/Grinder";
const char* const kGrinderPile = "Stations/GrinderArea/Pieces/Grinder/Pile";
const char* const kKazan = "Stations/KazanArea/Pieces/Kazan";
const char* const kKazanPile = "Stations/KazanArea/Pieces/Kazan/Pile";
const char* const kMoney = "Stations/Table1Area/Pieces/Table/Money";

nlohmann::json purchaseEvents(const std::string& saveName) {
  return nlohmann::json::parse(R"([
    {"event": "resource", "args": ["sink", "buying section...", 0.0, "buyed name : )" + saveName + R"(", " : 0"]},
    {"event": "progression", "args": ["complete", "save_name : )" + saveName + R"(", 1]},
    {"event": "design", "args": ["save_name : )" + saveName + R"(", 1.0]}])");
}

class Meadow : public test::LevelPlay {
 protected:
  // Flowers and logs gathered (`from`) against where they are now (`d`): in the inventory, inside the
  // grinder, on its pile, inside the cauldron, or brewed into a potion on the pile or in the inventory.
  void expectAllAccountedFor(const json& from, const json& d, const std::string& when) {
    SCOPED_TRACE(when);
    const int potions = state(d, kKazanPile, "potionCount").get<int>() + pref(d, "potion_1");
    EXPECT_EQ(pref(from, "flowerCount"),
              pref(d, "flowerCount") + state(d, kGrinder, "flowerCount_InMachine").get<int>() +
                  state(d, kGrinder, "piecesInMaking").get<int>() +
                  state(d, kGrinderPile, "singleCreatedMaterialCount").get<int>() + pref(d, "singleFlower") +
                  state(d, kKazan, "materialOne_InMachine").get<int>() + potions);
    EXPECT_EQ(pref(from, "woodCount"), pref(d, "woodCount") + state(d, kKazan, "currentWood").get<int>() + potions);
  }
};

TEST_F(Meadow, GatheredFlowersAndLogsBecomePotionsAndNothingIsLost) {
  const json end = play(kBuyField + "dump $DIR/field.json\n" + kBuyGrinderAndCauldron.substr(kBuyField.size()) +
                        kGather + "dump $DIR/gathered.json\n" +
                        "teleport Player -2 0 8\nwait 3\ndump $DIR/grinding.json\nwait 9\n" +
                        "teleport Player 1.3 0 10\nwait 3\n" +
                        "teleport Player 3 0 1.5\nwait 0.5\nteleport Player 4 0 3\nwait 4\ndump $DIR/brewing.json\n"
                        "wait 21\nteleport Player 9 0 5\nwait 2\n");
  // The field's purchase swaps the guide to the spot for the guide to the flowers, which the field
  // itself closes when the player walks in.
  const json field = dumpAt("field");
  EXPECT_TRUE(shown(field, "FlowerField/Pieces/Flower5"));
  EXPECT_FALSE(shown(field, "Tutorial/FirstBuy_LR"));
  EXPECT_TRUE(shown(field, "Tutorial/GoToFlowers"));
  const json gathered = dumpAt("gathered");
  EXPECT_FALSE(shown(gathered, "Tutorial/GoToFlowers"));
  EXPECT_EQ(pref(gathered, "tut_flowerfield"), 0);
  ASSERT_GT(pref(gathered, "flowerCount"), 0);
  ASSERT_GE(pref(gathered, "woodCount"), 10) << "enough logs to light the cauldron";
  EXPECT_EQ(pref(gathered, "potion_1"), 0);

  const json grinding = dumpAt("grinding");
  EXPECT_LT(pref(grinding, "flowerCount"), pref(gathered, "flowerCount")) << "flowers went into the grinder";
  expectAllAccountedFor(gathered, grinding, "while grinding");

  const json brewing = dumpAt("brewing");
  EXPECT_TRUE(state(brewing, kKazan, "isKazanWorking").get<bool>());
  EXPECT_TRUE(shown(brewing, std::string(kKazan) + "/Fire"));
  EXPECT_GT(state(brewing, kKazanPile, "potionCount").get<int>(), 0);
  expectAllAccountedFor(gathered, brewing, "while brewing");

  EXPECT_GT(pref(end, "potion_1"), 0);
  EXPECT_EQ(state(end, kKazanPile, "potionCount"), 0) << "the pile was collected";
  EXPECT_EQ(pref(end, "singleFlower") + state(end, kKazan, "materialOne_InMachine").get<int>(), 0)
      << "every single flower was brewed";
  expectAllAccountedFor(gathered, end, "at the end");
  // The tutorial on the way: the trigger before the cauldron, then the potion guide.
  EXPECT_EQ(pref(end, "kazan_yada_agac"), 0);
  EXPECT_EQ(pref(end, "gotopotionplace_tut"), 11111);
}

TEST_F(Meadow, FirstSalesPayForTheSecondFlowerField) {
  // Sets potions out three times (the table holds four), waiting between for the customers.
  std::string selling;
  for (int i = 0; i < 3; ++i) {
    selling += "teleport Player -7 0 -2.6\nwait 0.5\ndump $DIR/sale" + std::to_string(i) + "a.json\n";
    selling += "wait 2.5\ndump $DIR/sale" + std::to_string(i) + "b.json\nwait 1\n";
    selling += "teleport Player -10 0 -6\nwait " + std::string(i == 2 ? "30" : "10") + "\n";
  }
  const json end = play(kBuyGrinderAndCauldron + kBuyTable + "dump $DIR/bought.json\n" + kGather + kGrindAndCollect +
                        kBrewAndCollect + selling + "dump $DIR/sold.json\n" +
                        "teleport Player -3.6 0 -3.8\nwait 2\nteleport Player -10 0 -6\nwait 1\n"
                        "dump $DIR/picked.json\nteleport Player -13 0 1\nwait 5\n");

  const json bought = dumpAt("bought");
  EXPECT_EQ(pref(bought, "Score"), 0) << "the first four areas cost the 50 of the start";
  json expected = json::array();
  for (const char* name : {"firstareaflower", "ogutucu1", "kazan1", "raf1"}) {
    EXPECT_EQ(pref(bought, name), 1) << name;
    for (const auto& e : purchaseEvents(name)) expected.push_back(e);
  }
  EXPECT_EQ(bought["analytics"], expected);
  EXPECT_TRUE(shown(bought, "Stations/Table1Area/Pieces/Table"));

  // Customers flew in, came down and walked to the table.
  bool flying = false, walkingToTable = false;
  for (int i = 0; i < 3; ++i) {
    for (const char* when : {"a", "b"}) {
      const json d = dumpAt("sale" + std::to_string(i) + when);
      for (const auto& o : d["objects"]) {
        if (o["tag"] != "Customer") continue;
        const auto& p = o["position"];
        if (p[1].get<double>() > 1.0) flying = true;
        const double dx = p[0].get<double>() + 7.0, dz = p[2].get<double>() - 0.5;
        // On foot within a few metres of the table: between its landing place and its buy place.
        if (p[1].get<double>() < 0.01 && dx * dx + dz * dz < 36.0) walkingToTable = true;
      }
    }
  }
  EXPECT_TRUE(flying);
  EXPECT_TRUE(walkingToTable);

  const json sold = dumpAt("sold");
  EXPECT_EQ(pref(sold, "tuticinpref"), 1111) << "the first customer was called";
  EXPECT_EQ(state(sold, "Stations/Table1Area/Pieces/Table", "currentPotionCount"), 0) << "all sold";
  const int pieces = state(sold, kMoney, "moneyCount").get<int>();
  ASSERT_GE(pieces, 30) << "enough money dropped for the next area";
  EXPECT_EQ(pieces % 5, 0) << "five pieces a sale";
  const int money = pref(sold, "Score");
  EXPECT_EQ(state(sold, "UIManager", "inGameScore"), 0.0);

  const json picked = dumpAt("picked");
  EXPECT_EQ(state(picked, kMoney, "moneyCount"), 0);
  EXPECT_EQ(pref(picked, "Score"), money + 5 * pieces);
  EXPECT_EQ(state(picked, "UIManager", "inGameScore"), static_cast<double>(pieces));

  EXPECT_EQ(pref(end, "secondflower"), 1);
  EXPECT_EQ(pref(end, "Score"), money + 5 * pieces - 150);
  EXPECT_TRUE(shown(end, "FlowerField2"));
  for (const auto& e : purchaseEvents("secondflower")) expected.push_back(e);
  EXPECT_EQ(end["analytics"], expected);
}

// One round of the loop as a player plays it once the first table stands: every flower of the open
// fields and three trees, the grinder and its pile, the cauldron until it is done and its pile, the
// potions set out four times with the customers served in between, and the money picked up.
std::string playRound(int round, bool secondField, bool secondTable) {
  std::string s;
  auto at = [&s](double x, double z, double seconds) {
    s += "teleport Player " + std::to_string(x) + " 0 " + std::to_string(z) + "\nwait " + std::to_string(seconds) + "\n";
  };
  for (auto [x, z] : {std::pair{-9.0, 9.6}, {-6.8, 9.6}, {-11.2, 9.6}, {-9.0, 11.8}}) at(x, z, 3);
  if (secondField)
    for (double z : {0.3, 2.3, 4.5, 6.7}) at(-15, z, 3);
  for (auto [x, z] : {std::pair{8.0, 11.6}, {12.0, 12.6}, {9.0, 16.6}}) at(x, z, 4);
  at(-2, 8, 14);
  at(1.3, 10, 3);
  at(3, 1.5, 0.5);
  at(4, 3, 30);
  at(9, 5, 2);
  for (int i = 0; i < 4; ++i) {
    at(-7, -2.6, 3);
    if (secondTable) at(-13, -10.6, 3);
    at(-10, -6, 10);
  }
  at(-3.6, -3.8, 3);
  if (secondTable) at(-9.6, -11.8, 3);
  return s + "dump $DIR/round" + std::to_string(round) + ".json\n";
}

// The tutorial walked step by step: each purchase and each closer on the way shows the next guide and
// hides its own, the camera shows come with the first purchase and the table, and a restart shows none
// of the steps again.
TEST_F(Meadow, TutorialShowsEachNextStepOnceAndARestartShowsNoneAgain) {
  play("wait 0.5\ndump $DIR/start.json\n" + kBuyField.substr(9) + "dump $DIR/field.json\n" +
       "teleport Player -9 0 11.8\nwait 3\ndump $DIR/gathering.json\n"
       "teleport Player -2 0 7.4\nwait 3\ndump $DIR/grinder.json\n"
       "teleport Player 3 0 -1.6\nwait 3\nteleport Player 3 0 1.5\nwait 0.5\ndump $DIR/cauldron.json\n"
       "teleport Player -7 0 -5.6\nwait 1.5\ndump $DIR/table.json\n");
  const char* const guides[] = {"Tutorial/FirstBuy_LR", "Tutorial/GoToFlowers", "Areas/Grinder1/Guide",
                                "Areas/Kazan1/Guide",   "Tutorial/agacLR",      "Tutorial/kazanLR",
                                "Tutorial/GoToTable",   "Areas/Raf1/Guide",     "Tutorial/ikinciAlanBuy"};
  struct Step {
    const char* dump;
    std::vector<std::string> shownGuides;
    const char* show;  // the camera show up, or null
  };
  const Step steps[] = {
      {"start", {"Tutorial/FirstBuy_LR"}, nullptr},
      {"field", {"Tutorial/GoToFlowers"}, "CameraRig/Show1"},
      {"gathering", {"Areas/Grinder1/Guide"}, nullptr},
      {"grinder", {"Areas/Kazan1/Guide"}, nullptr},
      {"cauldron", {"Tutorial/agacLR"}, nullptr},  // no logs yet: to the trees first
      {"table", {"Tutorial/agacLR", "Tutorial/GoToTable"}, "CameraRig/Show2"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.dump);
    const json d = dumpAt(s.dump);
    for (const char* g : guides) {
      const bool expected = std::find(s.shownGuides.begin(), s.shownGuides.end(), g) != s.shownGuides.end();
      EXPECT_EQ(shown(d, g), expected) << g;
    }
    for (const char* view : {"CameraRig/Show1", "CameraRig/Show2", "CameraRig/Show3"})
      EXPECT_EQ(state(d, view, "priority").get<int>(), s.show && std::string(s.show) == view ? 15 : 1) << view;
  }
  EXPECT_TRUE(shown(dumpAt("table"), "Tutorial/ogutucu")) << "the bought grinder keeps its flag";

  const test::ProgramRun again = test::runProgram("--headless --seconds 0.5 --level 0 --build " +
                                                  std::string(BREWGROVE_SOURCE_DIR) + "/levels/build.json --save-dir " +
                                                  (dir / "save0").string() + " --dump-state " + (dir / "again.json").string());
  ASSERT_EQ(again.status, 0) << again.output;
  const json restarted = dumpAt("again");
  for (const char* g : guides) EXPECT_FALSE(shown(restarted, g)) << g;
  EXPECT_TRUE(shown(restarted, "Tutorial/ogutucu"));
  EXPECT_TRUE(shown(restarted, "Tutorial/firstSectionBuyed"));
}

const char* const kPointer = "UIManager/LevelCompleted/Multiplier/Pointer";

TEST_F(Meadow, PlayedFromAFreshSaveToItsGoalTheLevelEndPaysAndOpensMushroomHollow) {
  const json end = play(kBuyGrinderAndCauldron + kBuyTable + playRound(0, false, false) +
                        "teleport Player -13 0 1\nwait 3\n" + playRound(1, true, false) +
                        "teleport Player -13 0 -13.2\nwait 3\n" + playRound(2, true, true) +
                        "teleport Player 0 0 21.2\nwait 3\ndump $DIR/chain.json\n" + playRound(3, true, true) +
                        // The pointer held at 3 degrees, the middle zone: four times the earnings.
                        "call " + kPointer + " LevelEndScoreMultiplierController.StopTimer\n"
                        "turn " + kPointer + " 0 0 3\nwait 0.1\ndump $DIR/tap.json\n"
                        "tap UIManager/LevelCompleted/NextButton\nwait 0.3\ndump $DIR/coins.json\nwait 3\n");

  // The whole chain stands before the goal is reached.
  const json chain = dumpAt("chain");
  for (const char* name : {"firstareaflower", "ogutucu1", "kazan1", "raf1", "secondflower", "raf2", "meadowgate"})
    EXPECT_EQ(pref(chain, name), 1) << name;
  EXPECT_LT(state(chain, "UIManager", "inGameScore").get<double>(), 180.0);
  EXPECT_EQ(pref(chain, "Level"), 0) << "not won yet";

  const json tap = dumpAt("tap");
  const double earned = state(tap, "UIManager", "inGameScore").get<double>();
  ASSERT_GE(earned, 180.0) << "the goal was reached by play";
  EXPECT_EQ(pref(tap, "Level"), 1);
  EXPECT_TRUE(shown(tap, "UIManager/LevelCompleted/NextButton"));
  EXPECT_DOUBLE_EQ(tap["prefs"]["PrizeSpritePercentage"]["value"].get<double>(), 25.0);
  EXPECT_EQ(object(tap, "UIManager/LevelCompleted/Prize/Percent")["text"], "25%");
  const int rank = pref(tap, "currentLevelRank");
  EXPECT_GE(600 - rank, 7);
  EXPECT_LE(600 - rank, 12);
  EXPECT_EQ(object(tap, "UIManager/LevelCompleted/LeaderBoard/Board/View/You/Rank")["text"],
            "#" + std::to_string(4000 + rank));

  const json coins = dumpAt("coins");
  const int paid = pref(coins, "Score") - pref(tap, "Score");
  EXPECT_EQ(paid, 5 * static_cast<int>(earned) * 3);
  int flying = 0;
  for (const auto& o : coins["objects"])
    for (const auto& c : o["components"]) flying += c == "CoinUIMovementController";
  EXPECT_GT(flying, 0) << "the coin shower is on its way";

  EXPECT_EQ(end["scene"]["name"], "Mushroom Hollow");
  EXPECT_EQ(object(end, "UIManager/HUD/LevelCaption")["text"], "Level 2");
  EXPECT_EQ(pref(end, "Score"), pref(coins, "Score"));

  // The next start opens where the player left off.
  const test::ProgramRun again = test::runProgram("--headless --seconds 0.3 --build " + std::string(BREWGROVE_SOURCE_DIR) +
                                      "/levels/build.json --save-dir " + (dir / "save0").string() +
                                      " --dump-state " + (dir / "again.json").string());
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(dumpAt("again")["scene"]["name"], "Mushroom Hollow");
}

}  // namespace
}  // namespace bg
