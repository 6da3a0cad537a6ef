// The chains of purchasable areas of every level: how they are laid out in the files, and each one
// bought from the first spot to the last through the program, on a fresh save, with the money topped
// up by script before the dearer spots.
#include <set>
#include <string>
#include <vector>

#include "levels/LevelChain.h"
#include "levels/LevelPlay.h"

namespace bg {
namespace {

using test::ChainSpot;
using test::readChain;

struct Level {
  int index;
  const char* scene;  // its file under levels/scenes/
  const char* name;   // its name in the dump
  const char* firstTable;  // the save name of the first table: nothing is earned before it stands
};
const Level kLevels[] = {{0, "Meadow", "Meadow", "raf1"}, {1, "MushroomHollow", "Mushroom Hollow", "raf3"}, {2, "BeeGlade", "Bee Glade", "raf5"}};

TEST(LevelChains, OneChainPerSceneSavedUnderNamesNoOtherAreaUses) {
  std::set<std::string> names;
  for (const Level& l : kLevels) {
    SCOPED_TRACE(l.scene);
    std::vector<std::string> loose;
    const std::vector<ChainSpot> chain = readChain(l.scene, &loose);
    ASSERT_GT(chain.size(), 3u);
    EXPECT_TRUE(loose.empty()) << "spots no chain reaches: " << loose.front();
    int beforeTable = 0;
    bool tableReached = false;
    for (std::size_t i = 0; i < chain.size(); ++i) {
      EXPECT_TRUE(names.insert(chain[i].saveName).second) << "save name used twice: " << chain[i].saveName;
      EXPECT_GT(chain[i].price, 0) << chain[i].path;
      if (!tableReached) beforeTable += chain[i].price;
      tableReached = tableReached || chain[i].saveName == l.firstTable;
    }
    EXPECT_TRUE(tableReached);
    // The starting money is all a newcomer has before the first table sells anything.
    EXPECT_LE(beforeTable, 50);
    // Past the first table every step costs more than the one before.
    bool past = false;
    for (std::size_t i = 1; i < chain.size(); ++i) {
      if (past) { EXPECT_GT(chain[i].price, chain[i - 1].price) << chain[i].path; }
      past = past || chain[i - 1].saveName == l.firstTable;
    }
  }
}

TEST(LevelChains, MeadowTeachesTheLoopInTheOrderOfThePlan) {
  const std::vector<ChainSpot> chain = readChain("Meadow");
  const std::vector<std::pair<std::string, int>> expected = {
      {"firstareaflower", 10}, {"ogutucu1", 15}, {"kazan1", 10},     {"raf1", 15},
      {"secondflower", 150},   {"raf2", 200},    {"meadowgate", 300}};
  ASSERT_EQ(chain.size(), expected.size());
  for (std::size_t i = 0; i < chain.size(); ++i) {
    EXPECT_EQ(chain[i].saveName, expected[i].first);
    EXPECT_EQ(chain[i].price, expected[i].second) << chain[i].saveName;
  }
}

class ChainWalk : public test::LevelPlay {};

TEST_F(ChainWalk, EveryAreaOfEveryLevelCanBeBoughtInOrder) {
  for (const Level& l : kLevels) {
    SCOPED_TRACE(l.scene);
    const std::vector<ChainSpot> chain = readChain(l.scene);
    std::string script = "wait 0.5\ndump $DIR/start.json\n";
    int money = 50;
    for (std::size_t i = 0; i < chain.size(); ++i) {
      const ChainSpot& s = chain[i];
      if (money < s.price) {
        const int pieces = (s.price - money + 4) / 5;
        script += "call UIManager UIManager.ScoreAdd " + std::to_string(pieces) + "\n";
        money += 5 * pieces;
      }
      money -= s.price;
      // The hold, then at least one unit of the price a frame.
      script += "teleport Player " + std::to_string(s.x) + " 0 " + std::to_string(s.z) + "\nwait " +
                std::to_string(1.3 + s.price / 60.0) + "\ndump $DIR/spot" + std::to_string(i) + ".json\n";
    }
    script += "teleport Player 0 0 -20\nwait 3\n";
    const json end = play(script, l.index);
    const json start = dumpAt("start");
    EXPECT_EQ(start["scene"]["name"], l.name);
    EXPECT_EQ(pref(start, "Score"), 50);

    json events = json::array();
    for (std::size_t i = 0; i < chain.size(); ++i) {
      const ChainSpot& s = chain[i];
      SCOPED_TRACE(s.saveName);
      const json at = dumpAt("spot" + std::to_string(i));
      EXPECT_EQ(pref(at, s.saveName), 1);
      EXPECT_TRUE(shown(at, s.content));
      if (i + 1 < chain.size()) {
        EXPECT_EQ(pref(at, chain[i + 1].saveName), -1) << "the next one is not bought yet";
        EXPECT_TRUE(shown(at, chain[i + 1].path + "/Price")) << "the next spot came into view";
      }
      EXPECT_FALSE(shown(end, s.path)) << "the bought spot went";
      EXPECT_TRUE(shown(end, s.content));
      for (const char* e : {"resource", "progression", "design"}) events.push_back(e);
    }
    ASSERT_EQ(end["analytics"].size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(end["analytics"][i]["event"], events[i]);
    EXPECT_EQ(end["analytics"].back()["args"][0], "save_name : " + chain.back().saveName);
    EXPECT_EQ(pref(end, "Score"), money);
  }
}

// The loop: after the last scene play comes back to Mushroom Hollow with everything bought there still
// standing and a fresh goal that only earnings can fill, the level caption counting on and the wrap
// saved.
TEST_F(ChainWalk, AfterBeeGladeMushroomHollowComesBackBoughtWithAFreshGoal) {
  const std::string finish = "call UIManager UIManager.LevelCompleted\ncall UIManager UIManager.LeaderBoardCount\n"
                             "wait 3\ntap UIManager/LevelCompleted/NextButton\nwait 3\n";
  std::string script = "wait 0.5\n" + finish + "dump $DIR/hollow.json\n";
  const std::vector<ChainSpot> chain = readChain("MushroomHollow");
  for (const ChainSpot& s : chain)
    script += "call UIManager UIManager.ScoreAdd " + std::to_string((s.price + 4) / 5) + "\nteleport Player " +
              std::to_string(s.x) + " 0 " + std::to_string(s.z) + "\nwait " + std::to_string(1.3 + s.price / 60.0) + "\n";
  script += "teleport Player 0 0 -20\nwait 3\n" + finish + "dump $DIR/glade.json\n" + finish + "wait 1\n";
  const json end = play(script);

  EXPECT_EQ(dumpAt("hollow")["scene"]["name"], "Mushroom Hollow");
  EXPECT_EQ(dumpAt("glade")["scene"]["name"], "Bee Glade");
  EXPECT_EQ(pref(dumpAt("glade"), "LoopCount"), 0);
  EXPECT_EQ(end["scene"]["name"], "Mushroom Hollow");
  EXPECT_EQ(object(end, "UIManager/HUD/LevelCaption")["text"], "Level 4");
  EXPECT_EQ(pref(end, "Level"), 3) << "the fresh goal has not won the level again";
  EXPECT_EQ(pref(end, "LoopCount"), 1);
  for (const ChainSpot& s : chain) {
    SCOPED_TRACE(s.saveName);
    EXPECT_EQ(pref(end, s.saveName), 1);
    EXPECT_FALSE(shown(end, s.path)) << "no spot asks to be bought again";
    EXPECT_TRUE(shown(end, s.content));
  }
  EXPECT_EQ(state(end, "UIManager", "inGameScore"), 0.0);
  EXPECT_EQ(object(end, "LevelGoal/GoalBar/Bar")["slider"], 0.0);
  EXPECT_EQ(object(end, "LevelGoal/GoalBar/Bar/Label")["text"], "0 / 250");
}

}  // namespace
}  // namespace bg
