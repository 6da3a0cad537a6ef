// The player bot on a small yard of the game's own templates (tests/app/levels): a grinder, a cauldron
// and a table to buy, trees and flowers, a level goal; the build lists the yard twice, so the second
// level is a pass with every area already bought and the loop comes back to it. Played headless at
// 30 Hz, in process, with the real store in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/GameSession.h"
#include "levels/LevelChain.h"
#include "app/PlayerBot.h"
#include "platform/core/Engine.h"
#include "platform/services/PreferenceStore.h"
#include "platform/services/Vibration.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace bg {
namespace {

namespace fs = std::filesystem;

constexpr double kRate = 30.0;
constexpr const char* kChain[] = {"botgrinder", "botcauldron", "bottable", "botgate"};

class PlayerBotTest : public ::testing::Test {
 protected:
  PlayerBotTest() {
    fs::create_directories(dir / "levels");
    fs::copy(fs::path(BREWGROVE_SOURCE_DIR) / "levels/templates", dir / "levels/templates", fs::copy_options::recursive);
    fs::copy(fs::path(BREWGROVE_SOURCE_DIR) / "tests/app/levels", dir / "levels", fs::copy_options::recursive);
  }
  void open() {
    bot.reset();
    session.reset();
    Options o;
    o.headless = true;
    o.buildFile = (dir / "levels/build.json").string();
    o.saveDir = (dir / "save").string();
    o.frameRate = kRate;
    session = std::make_unique<GameSession>(o, std::make_unique<RecordingVibration>());
    bot = std::make_unique<PlayerBot>(session->engine());
    session->start();
  }
  /// Plays until `levelEnds` more levels have ended (and the next has opened) or `limit` s of game time.
  void playLevels(int levelEnds, double limit) {
    auto ended = [&] {
      int n = 0;
      for (const auto& p : bot->passes()) n += p.end >= 0 ? 1 : 0;
      return n;
    };
    const int target = ended() + levelEnds;
    const float dt = static_cast<float>(1.0 / kRate);
    for (double t = 0; t < limit; t += dt) {
      session->engine().runFrame(dt);
      bot->afterFrame(dt);
      if (ended() >= target && bot->passes().back().end < 0 && static_cast<int>(bot->passes().size()) > target) return;
    }
  }
  void playSeconds(double s) {
    const float dt = static_cast<float>(1.0 / kRate);
    for (double t = 0; t < s; t += dt) {
      session->engine().runFrame(dt);
      bot->afterFrame(dt);
    }
  }

  test::TempDir dir;
  std::unique_ptr<GameSession> session;
  std::unique_ptr<PlayerBot> bot;
};

TEST_F(PlayerBotTest, FromAFreshSaveBuysTheWholeChainEndsEachLevelInOrderAndLoops) {
  open();
  playLevels(3, 1500.0);
  const auto& passes = bot->passes();
  ASSERT_GE(passes.size(), 4u);
  // The first pass buys every area, in the chain's order, and sells before it ends.
  const auto& first = passes[0];
  EXPECT_EQ(first.index, 0);
  EXPECT_FALSE(first.loop);
  ASSERT_EQ(first.purchases.size(), std::size(kChain));
  for (std::size_t i = 0; i < std::size(kChain); ++i) {
    EXPECT_EQ(first.purchases[i].saveName, kChain[i]);
    EXPECT_GE(first.purchases[i].moneyBefore, first.purchases[i].price);
    if (i > 0) { EXPECT_GT(first.purchases[i].time, first.purchases[i - 1].time); }
  }
  EXPECT_GT(first.firstSale, 0.0);
  EXPECT_LT(first.firstSale, 180.0);
  EXPECT_GT(first.end, first.firstSale);
  EXPECT_LT(first.end - first.start, 400.0);
  EXPECT_GT(first.moneyMade, 0);
  EXPECT_GT(first.potionsMade, 0);
  for (const char* name : kChain) EXPECT_TRUE(session->prefs().hasKey(name)) << name;
  // Then the second level, and the loop back to it: areas stand bought, the goal is earned again.
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(passes[i].index, 1);
    EXPECT_TRUE(passes[i].loop);
    EXPECT_TRUE(passes[i].purchases.empty());
    EXPECT_GT(passes[i].end, passes[i].start);
    EXPECT_LT(passes[i].end - passes[i].start, 400.0);
    EXPECT_GE(passes[i].start, passes[i - 1].end);
  }
  // The bot kept busy: idle time is the level-end panels and short waits only.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_LT(passes[i].idle, 0.25 * (passes[i].end - passes[i].start)) << i;
}

// The real build from a fresh save: Meadow, Mushroom Hollow, Bee Glade and back to Mushroom Hollow, each
// level's whole chain bought in its order and every kind of station used on the way (a chain's later
// areas cannot pay off otherwise). About 50 min of game time, some 15 s of wall time.
TEST(PlayerBotRealBuild, PlaysThroughTheThreeLevelsBuyingEveryChainAndLoopsBack) {
  test::TempDir dir;
  Options o;
  o.headless = true;
  o.saveDir = (dir.path() / "save").string();
  o.frameRate = kRate;
  GameSession session(o, std::make_unique<RecordingVibration>());
  PlayerBot bot(session.engine(), 3);
  session.start();
  const float dt = static_cast<float>(1.0 / kRate);
  constexpr double kLevelBound = 2400.0;  // s of game time a first pass may take here at most
  for (double t = 0; t < 4 * kLevelBound && !bot.done(); t += dt) {
    session.engine().runFrame(dt);
    bot.afterFrame(dt);
  }
  const auto& passes = bot.passes();
  ASSERT_EQ(passes.size(), 4u);
  const char* kScenes[] = {"Meadow", "MushroomHollow", "BeeGlade", "MushroomHollow"};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(kScenes[i]);
    const auto& pass = passes[i];
    EXPECT_EQ(pass.index, i == 3 ? 1 : static_cast<int>(i));
    EXPECT_FALSE(pass.loop);
    ASSERT_GE(pass.end, 0.0);
    EXPECT_LT(pass.end - pass.start, kLevelBound);
    EXPECT_GT(pass.firstSale, 0.0);
    if (i > 0) { EXPECT_GE(pass.start, passes[i - 1].end); }
    const auto chain = test::readChain(kScenes[i]);
    ASSERT_EQ(pass.purchases.size(), chain.size());
    for (std::size_t k = 0; k < chain.size(); ++k) {
      EXPECT_EQ(pass.purchases[k].saveName, chain[k].saveName);
      EXPECT_TRUE(session.prefs().hasKey(chain[k].saveName)) << chain[k].saveName;
    }
  }
  // The first level is the newcomer's: a sale within three minutes.
  EXPECT_LT(passes[0].firstSale - passes[0].start, 180.0);
  // Back in Mushroom Hollow everything stands, and the next goal is being earned.
  EXPECT_EQ(passes[3].index, 1);
  EXPECT_TRUE(passes[3].loop);
  // Every kind of station each chain brings was used: the grinders of each material, both cauldron
  // kinds, the second section, the rope, the special order, the animals and the bone piles.
  const std::vector<std::vector<std::string>> kUsed = {
      {"grinder:flower", "cauldron:firstBlades", "table", "gather:flower", "gather:woodenLog"},
      {"grinder:mushroom", "grinder:flower", "cauldron:secondBlades", "section", "gather:mushroom", "gather:pumpkin"},
      {"grinder:frog", "grinder:butterfly", "grinder:bone", "cauldron:secondBlades", "rope", "special", "gather:frog",
       "gather:butterfly", "gather:bone"}};
  for (std::size_t i = 0; i < kUsed.size(); ++i)
    for (const std::string& kind : kUsed[i])
      EXPECT_NE(std::find(passes[i].used.begin(), passes[i].used.end(), kind), passes[i].used.end())
          << kScenes[i] << " never used " << kind;
}

TEST_F(PlayerBotTest, PlaysOnFromASaveLeftHalfWayAndAfterARestartInTheMiddleOfALevel) {
  // Half-way: the first area bought, the second half paid, potions carried, money in hand.
  {
    PreferenceStore store(dir / "save");
    store.setInt("botgrinder", 1);
    store.setInt("botcauldronmfb", 4);
    store.setInt("Score", 3);
    store.setInt("potion_1", 3);
    store.setInt("flowerCount", 4);
  }
  open();
  playSeconds(90.0);
  EXPECT_TRUE(session->prefs().hasKey("botcauldron"));
  // A restart in the middle of the level: a new program, the same save.
  open();
  playLevels(1, 900.0);
  ASSERT_FALSE(bot->passes().empty());
  const auto& pass = bot->passes().front();
  EXPECT_GE(pass.end, 0.0);
  for (const char* name : kChain) EXPECT_TRUE(session->prefs().hasKey(name)) << name;
}

TEST_F(PlayerBotTest, ARunRepeatsExactlyForASeedAndFrameRate) {
  auto run = [&](const std::string& save) {
    const std::string log = (dir / (save + ".json")).string();
    const test::ProgramRun r = test::runProgram("--headless --build " + (dir / "levels/build.json").string() +
                                                " --save-dir " + (dir / save).string() +
                                                " --frame-rate 30 --seconds 120 --autoplay --autoplay-log " + log);
    EXPECT_EQ(r.status, 0) << r.output;
    std::ifstream in(log);
    return nlohmann::json::parse(in, nullptr, false);
  };
  const auto a = run("a"), b = run("b");
  ASSERT_FALSE(a.is_discarded());
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a["levels"][0]["purchases"].empty());
}

TEST_F(PlayerBotTest, AutoplayAndAScriptCannotBothPlay) {
  std::ofstream(dir / "s.txt") << "wait 1\n";
  const test::ProgramRun r = test::runProgram("--headless --save-dir " + (dir / "save").string() + " --autoplay --script " +
                                              (dir / "s.txt").string());
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_FALSE(fs::exists(dir / "save"));
}

}  // namespace
}  // namespace bg
