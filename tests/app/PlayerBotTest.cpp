// The player bot on a small yard of the game's own templates (tests/app/levels): a grinder, a cauldron
// and a table to buy, trees and flowers, a level goal; the build lists the yard twice, so the second
// level is a pass with every area already bought and the loop comes back to it. Then on the real build:
// the three levels from a fresh save, a save left half-way and a restart in the middle of a level.
// Played headless at 30 Hz, in process, with the real store in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/GameSession.h"
#include "levels/LevelChain.h"
#include "app/PlayerBot.h"
#include "frame/UIManager.h"
#include "frame/UISecondManager.h"
#include "trade/BuyAuctionAreae.h"
#include "trade/MoneyManager.h"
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

// The real build (levels/build.json), played in process at the same rate, with its own store.
class PlayerBotRealBuild : public ::testing::Test {
 protected:
  /// A new program on the same save: a fresh game the first time, a restart after.
  void open(int levels = 0) {
    bot.reset();
    session.reset();
    Options o;
    o.headless = true;
    o.saveDir = (dir / "save").string();
    o.frameRate = kRate;
    session = std::make_unique<GameSession>(o, std::make_unique<RecordingVibration>());
    bot = std::make_unique<PlayerBot>(session->engine(), levels);
    session->start();
  }
  /// Plays until `until()` holds after a frame, or for `limit` s of game time; whether it held.
  template <class Until>
  bool playUntil(Until until, double limit) {
    const float dt = static_cast<float>(1.0 / kRate);
    for (double t = 0; t < limit; t += dt) {
      session->engine().runFrame(dt);
      bot->afterFrame(dt);
      if (until()) return true;
    }
    return false;
  }
  int levelsEnded() const {
    int n = 0;
    for (const auto& p : bot->passes()) n += p.end >= 0 ? 1 : 0;
    return n;
  }
  /// The spot whose payment has begun and is not over, or null.
  BuyAuctionAreae* spotBeingPaid() {
    BuyAuctionAreae* found = nullptr;
    session->engine().forEachObject([&](GameObject& o) {
      if (auto* s = o.get<BuyAuctionAreae>(); s && !s->isBought() && s->value > 0 && s->MoneyForBuy < s->value) found = s;
    });
    return found;
  }
  int moneyOnTheGround() {
    int n = 0;
    session->engine().forEachObject([&](GameObject& o) {
      if (auto* m = o.get<MoneyManager>())
        for (const auto& piece : m->moneyList) n += piece.get() ? 1 : 0;
    });
    return n;
  }
  static int potionsCarried() {
    const UISecondManager* inv = UISecondManager::instance.get();
    return inv ? inv->potion_1 + inv->potion_2 + inv->potion_3 + inv->potion_4 + inv->potion_5 + inv->potion_6 : 0;
  }

  test::TempDir dir;
  std::unique_ptr<GameSession> session;
  std::unique_ptr<PlayerBot> bot;
};

constexpr double kFirstPassBound = 720.0;  // s of game time: a first pass is done within 12 minutes
const char* const kScenes[] = {"Meadow", "MushroomHollow", "BeeGlade"};

// From a fresh save: Meadow, Mushroom Hollow, Bee Glade and back to Mushroom Hollow, each level's
// whole chain bought in its order, every kind of station used and every table's potion sold on the way
// (a chain's later areas are worth nothing otherwise), the speed upgrades bought with the money the
// multiplier brings, and never a minute with nothing to do. About 25 min of game time.
TEST_F(PlayerBotRealBuild, PlaysThroughTheThreeLevelsBuyingEveryChainAndLoopsBack) {
  open(3);
  playUntil([&] { return bot->done(); }, 4 * kFirstPassBound);
  const auto& passes = bot->passes();
  ASSERT_EQ(passes.size(), 4u);
  // What each level's tables sell, by Potions.
  const std::vector<std::vector<std::size_t>> kSold = {{0}, {1, 2}, {3, 4}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(kScenes[i]);
    const auto& pass = passes[i];
    EXPECT_EQ(pass.index, static_cast<int>(i));
    EXPECT_FALSE(pass.loop);
    ASSERT_GE(pass.end, 0.0);
    EXPECT_LT(pass.end - pass.start, kFirstPassBound);
    EXPECT_GT(pass.firstSale, 0.0);
    if (i > 0) { EXPECT_GE(pass.start, passes[i - 1].end); }
    EXPECT_LE(pass.longestIdle, 60.0);
    const auto chain = test::readChain(kScenes[i]);
    ASSERT_EQ(pass.purchases.size(), chain.size());
    for (std::size_t k = 0; k < chain.size(); ++k) {
      EXPECT_EQ(pass.purchases[k].saveName, chain[k].saveName);
      EXPECT_TRUE(session->prefs().hasKey(chain[k].saveName)) << chain[k].saveName;
    }
    for (std::size_t potion : kSold[i]) EXPECT_GT(pass.soldByPotion[potion], 0) << "potion " << potion + 1;
  }
  // The first level is the newcomer's: a sale within three minutes.
  EXPECT_LT(passes[0].firstSale - passes[0].start, 180.0);
  // Mushroom Hollow's stand sells the speed upgrades; the money the first multiplier brings buys all five.
  ASSERT_EQ(passes[1].upgrades.size(), 5u);
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(passes[1].upgrades[k].price, 100 * static_cast<int>(k + 1));
  EXPECT_EQ(session->prefs().getFloat("upgradeSpeed"), 5.0f);
  // Back in Mushroom Hollow everything stands, and the next goal is being earned.
  EXPECT_EQ(passes[3].index, 1);
  EXPECT_TRUE(passes[3].loop);
  // Every kind of station each chain brings was used: the grinders of each material, both cauldron
  // kinds, the second section, the rope, the special order, the animals and the bone piles.
  const std::vector<std::vector<std::string>> kUsed = {
      {"grinder:flower", "cauldron:firstBlades", "table", "gather:flower", "gather:woodenLog"},
      {"grinder:mushroom", "grinder:flower", "cauldron:secondBlades", "section", "gather:mushroom", "gather:pumpkin",
       "upgrade:speed"},
      {"grinder:frog", "grinder:butterfly", "grinder:bone", "cauldron:secondBlades", "rope", "special", "gather:frog",
       "gather:butterfly", "gather:bone"}};
  for (std::size_t i = 0; i < kUsed.size(); ++i)
    for (const std::string& kind : kUsed[i])
      EXPECT_NE(std::find(passes[i].used.begin(), passes[i].used.end(), kind), passes[i].used.end())
          << kScenes[i] << " never used " << kind;
}

// The game stops (the program ends, as a phone ends it) at a moment the bot has left half-way: a spot
// half paid, potions carried, money lying at a table's point. A new program on that save goes on: the
// spot owes what it owed, the money and the potions are still there (the money on the ground went
// with the scene), and the bot finishes the level, buying the rest of its chain.
TEST_F(PlayerBotRealBuild, FinishesALevelFromASaveLeftHalfWay) {
  open();
  std::string halfPaid;
  int owed = 0, carried = 0, money = 0;
  ASSERT_TRUE(playUntil(
      [&] {
        const BuyAuctionAreae* s = spotBeingPaid();
        if (!s || potionsCarried() == 0 || moneyOnTheGround() == 0) return false;
        halfPaid = s->saveName;
        owed = s->MoneyForBuy;
        carried = potionsCarried();
        money = UIManager::Instance->score;
        return true;
      },
      kFirstPassBound))
      << "no moment with a payment under way, potions carried and money on the ground";
  const int level = session->engine().activeSceneIndex();
  ASSERT_LT(level, 3);
  EXPECT_FALSE(session->prefs().hasKey(halfPaid));

  open(1);
  ASSERT_TRUE(playUntil([&] { return !bot->passes().empty(); }, 5.0));
  EXPECT_EQ(session->engine().activeSceneIndex(), level);
  EXPECT_EQ(potionsCarried(), carried);
  // Each step of a payment saves the money and what is still owed together: nothing paid twice or lost.
  EXPECT_EQ(session->prefs().getInt(halfPaid + "mfb"), owed);
  EXPECT_EQ(UIManager::Instance->score, money);
  ASSERT_TRUE(playUntil([&] { return bot->done(); }, kFirstPassBound));
  EXPECT_EQ(bot->passes().front().index, level);
  for (const auto& spot : test::readChain(kScenes[level]))
    EXPECT_TRUE(session->prefs().hasKey(spot.saveName)) << spot.saveName;
}

// A restart in the middle of Bee Glade, a minute after the rope was plugged: the new program opens the
// level again with its areas standing and the rope back at its stand (nothing of a scene is saved but
// its purchases), and the bot plugs it again and finishes the level, the next one opening after.
TEST_F(PlayerBotRealBuild, FinishesBeeGladeAfterARestartInTheMiddleOfIt) {
  open();
  ASSERT_TRUE(playUntil([&] { return levelsEnded() == 2 && bot->passes().size() == 3; }, 2 * kFirstPassBound));
  ASSERT_TRUE(playUntil(
      [&] {
        const auto& used = bot->passes().back().used;
        return std::find(used.begin(), used.end(), "rope") != used.end();
      },
      kFirstPassBound));
  playUntil([] { return false; }, 60.0);
  ASSERT_EQ(levelsEnded(), 2) << "the level ended before the restart";

  open(1);
  ASSERT_TRUE(playUntil([&] { return bot->done(); }, kFirstPassBound));
  const auto& passes = bot->passes();
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_EQ(passes[0].index, 2);
  EXPECT_TRUE(passes[0].loop) << "every area was bought before the restart";
  EXPECT_NE(std::find(passes[0].used.begin(), passes[0].used.end(), "rope"), passes[0].used.end());
  EXPECT_GT(passes[0].potionsSold, 0);
  EXPECT_EQ(passes[1].index, 1);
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
