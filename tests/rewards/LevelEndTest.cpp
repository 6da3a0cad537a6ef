// The level end on the game's own levels: the goal that wins a level by its earnings, the tap on the
// multiplier, the coins, the prize and the leaderboard, and the next level with its caption.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "frame/Events.h"
#include "frame/UIManager.h"
#include "platform/data/SceneLoader.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "rewards/LevelEndScoreMultiplierController.h"
#include "rewards/LevelGoal.h"
#include "rewards/PrizeSpritesManager.h"
#include "support/GameFixture.h"
#include "support/ProgramRun.h"
#include "support/RecordingAudio.h"
#include "trade/CoinUIMovementController.h"

namespace bg {
namespace {

constexpr const char* kPointer = "UIManager/LevelCompleted/Multiplier/Pointer";
constexpr const char* kEarnings = "UIManager/LevelCompleted/Earnings";
constexpr const char* kPlayerRank = "UIManager/LevelCompleted/LeaderBoard/Board/View/You/Rank";

class LevelEnd : public test::GameFixture {
 protected:
  void SetUp() override {
    completedToken_ = Events::LevelCompletedEvent.subscribe([this] { ++completed; });
    startLevels();
  }
  void TearDown() override { Events::LevelCompletedEvent.unsubscribe(completedToken_); }

  void startLevels() {
    const std::filesystem::path levels = std::filesystem::path(BREWGROVE_SOURCE_DIR) / "levels";
    engine->setSceneSource(std::make_unique<JsonSceneSource>(levels, levels / "build.json"));
    engine->loadScene(UIManager::SceneForProgress(prefs->getInt("Level"), 1, engine->sceneCount()));
    frames(1);
  }
  UIManager& ui() { return *UIManager::Instance; }
  LevelGoal& goal() { return *find("LevelGoal")->get<LevelGoal>(); }
  LevelEndScoreMultiplierController& pointer() { return *find(kPointer)->get<LevelEndScoreMultiplierController>(); }
  std::string text(const std::string& path) { return find(path)->get<Text>()->text; }
  /// Notes every coin of the shower that is alive now; ids stay unique where addresses are reused.
  void noteCoins(std::set<std::pair<std::uint32_t, std::uint32_t>>& seen) {
    engine->forEachObject([&](GameObject& o) {
      if (o.get<CoinUIMovementController>()) seen.insert({o.id().index, o.id().generation});
    });
  }
  int coins() {
    int n = 0;
    engine->forEachObject([&](GameObject& o) { n += o.get<CoinUIMovementController>() != nullptr && !o.pendingDestroy(); });
    return n;
  }
  /// Earns the level's target, waits for the panel to have grown, and taps the multiplier with the
  /// pointer held at `angle` degrees.
  void winAndTapAt(float angle) {
    ui().inGameScore = goal().target;
    frames(1);
    seconds(3.0);
    pointer().StopTimer();
    frames(1);
    find(kPointer)->setLocalEulerAngles({0.0f, 0.0f, angle});
    ASSERT_TRUE(EventSystem::of(*engine)->tap(*find("UIManager/LevelCompleted/NextButton")));
  }

  long heard(const char* clip) { return test::countOf(test::soundsPlayed(*engine), clip); }

  int completed = 0;
  Event<>::Token completedToken_ = 0;
};

TEST_F(LevelEnd, GoalCompletesTheLevelOnceWhenTheEarningsReachItsTarget) {
  const float target = goal().target;
  ASSERT_TRUE(goal().HasTarget());
  ui().inGameScore = target - 1.0f;
  frames(2);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(heard("levelComplete"), 0);
  EXPECT_FLOAT_EQ(find("LevelGoal/GoalBar/Bar")->get<Slider>()->normalizedValue(), (target - 1.0f) / target);
  EXPECT_EQ(text("LevelGoal/GoalBar/Bar/Label"), std::to_string(static_cast<int>(target) - 1) + " / " +
                                                      std::to_string(static_cast<int>(target)));
  ui().inGameScore = target;
  frames(1);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(prefs->getInt("Level"), 1);
  const int rank = prefs->getInt("currentLevelRank");
  EXPECT_GE(600 - rank, 7);
  EXPECT_LE(600 - rank, 12);
  ui().inGameScore = target * 3.0f;  // the level goes on earning while the panel shows
  frames(30);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(heard("levelComplete"), 1) << "the fanfare once, however much more is earned";
  EXPECT_EQ(prefs->getInt("currentLevelRank"), rank);
}

TEST_F(LevelEnd, TapPaysTheMultipliedEarningsShowersCoinsAndOpensTheNextLevel) {
  const int before = ui().score;
  const int earned = static_cast<int>(goal().target);
  winAndTapAt(3.0f);  // the centre zone: pays 4
  EXPECT_EQ(ui().score, before + 5 * earned * 3);
  EXPECT_EQ(prefs->getInt("Score"), ui().score);
  EXPECT_EQ(text("UIManager/HUD/Money/Label"), std::to_string(ui().score));
  EXPECT_EQ(text(kEarnings), std::to_string(earned));
  EXPECT_FLOAT_EQ(ui().inGameScore, 0.0f);

  // Twenty coins, one each 0.05 s; each lives 0.75 s, so at most sixteen fly at once.
  int most = 0;
  std::set<std::pair<std::uint32_t, std::uint32_t>> seen;
  for (int f = 0; f < 80 && engine->activeSceneIndex() == 0; ++f) {
    noteCoins(seen);
    most = std::max(most, coins());
    frames(1);
  }
  EXPECT_EQ(seen.size(), 20u);
  EXPECT_LE(most, 16);

  // The prize grew by a quarter and the player climbed the board.
  EXPECT_FLOAT_EQ(prefs->getFloat("PrizeSpritePercentage"), 25.0f);
  EXPECT_EQ(text("UIManager/LevelCompleted/Prize/Percent"), "25%");
  const int rank = prefs->getInt("currentLevelRank");
  EXPECT_EQ(text(kPlayerRank), "#" + std::to_string(4000 + rank));

  seconds(1.0);  // NextLevel one second after the last coin
  frames(1);
  EXPECT_EQ(engine->activeSceneIndex(), 1);
  EXPECT_EQ(text("UIManager/HUD/LevelCaption"), "Level 2");
  EXPECT_EQ(coins(), 0);

  // A returning player finds the next level.
  reopen();
  startLevels();
  EXPECT_EQ(engine->activeSceneIndex(), 1);
  EXPECT_EQ(text("UIManager/HUD/LevelCaption"), "Level 2");
}

TEST_F(LevelEnd, EachZoneOfThePointerPaysItsMultiplierWithItsCoins) {
  struct {
    float angle;
    int paid;  // multiplier - 1
    int coins;
  } cases[] = {{3.0f, 3, 20}, {356.0f, 3, 20}, {7.0f, 2, 15}, {352.0f, 2, 15}, {15.0f, 1, 10}, {345.0f, 1, 10},
               {25.0f, 0, 5},  {330.0f, 0, 5}};
  for (const auto& c : cases) {
    const int before = ui().score;
    const int earned = static_cast<int>(goal().target);
    winAndTapAt(c.angle);
    EXPECT_EQ(ui().score - before, 5 * earned * c.paid) << c.angle;
    std::set<std::pair<std::uint32_t, std::uint32_t>> seen;
    for (int f = 0; f < 90 && engine->activeSceneIndex() == 0; ++f) {
      noteCoins(seen);
      frames(1);
    }
    EXPECT_EQ(static_cast<int>(seen.size()), c.coins) << c.angle;
    // Start the same scene again for the next case.
    seconds(1.5);
    engine->loadScene(0);
    frames(1);
  }
}

TEST_F(LevelEnd, PointerSwingsWithinThirtyTwoDegreesAndPreviewsTheMultipliedEarnings) {
  ui().inGameScore = goal().target;
  frames(1);
  engine->setTimeScale(0.0f);  // the bar swings on while the game is paused
  std::set<int> previews;
  float widest = 0.0f;
  for (int f = 0; f < 200; ++f) {
    frames(1);
    const float z = pointer().Angle();
    const float fromCentre = z > 180.0f ? 360.0f - z : z;
    widest = std::max(widest, fromCentre);
    previews.insert(LevelEndScoreMultiplierController::PreviewMultiplierAt(z));
    EXPECT_EQ(text(kEarnings), UIManager::FloatText(goal().target * static_cast<float>(
                                   LevelEndScoreMultiplierController::PreviewMultiplierAt(z))));
  }
  EXPECT_NEAR(widest, 32.0f, 0.01f);
  EXPECT_EQ(previews, (std::set<int>{2, 3, 4, 5}));
  // The next level stops the swing where the pointer stands.
  Events::LevelStartedEvent.raise();
  const float z = pointer().Angle();
  frames(5);
  EXPECT_FLOAT_EQ(pointer().Angle(), z);
}

TEST_F(LevelEnd, NothingEarnedPreviewsNothing) {
  pointer().StartTimer();
  for (int f = 0; f < 40; ++f) {
    frames(1);
    EXPECT_EQ(text(kEarnings), "0");
  }
}

TEST_F(LevelEnd, ASecondTapDuringThePayOutNeitherPaysNorSkipsALevel) {
  const int before = ui().score;
  winAndTapAt(3.0f);
  const int paid = ui().score - before;
  pointer().ScoreMultiplier();  // a second road to the same tap, as a script or a second button has
  seconds(3.0);
  EXPECT_EQ(heard("multiplierTap"), 1) << "only the tap that pays is heard";
  EXPECT_EQ(ui().score - before, paid);
  EXPECT_EQ(engine->activeSceneIndex(), 1);
  EXPECT_EQ(prefs->getInt("Level"), 1);
}

TEST_F(LevelEnd, AfterTheLastSceneTheLoopStartsAgainAndIsCounted) {
  std::vector<int> scenes;
  for (int level = 0; level < 3; ++level) {
    winAndTapAt(25.0f);
    seconds(3.0);
    scenes.push_back(engine->activeSceneIndex());
  }
  EXPECT_EQ(scenes, (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(text("UIManager/HUD/LevelCaption"), "Level 4");
  EXPECT_EQ(prefs->getInt("LoopCount"), 1);
  EXPECT_EQ(prefs->getInt("Level"), 3);
  EXPECT_FLOAT_EQ(prefs->getFloat("PrizeSpritePercentage"), 75.0f);
}

TEST_F(LevelEnd, ARankPastTheTopKeepsThePlayerFirstAndNeverWrapsAround) {
  for (int saved : {5, -40, INT_MIN + 3}) {
    SCOPED_TRACE(saved);
    prefs->setInt("currentLevelRank", saved);
    ui().LeaderBoardCount();
    const long long expected = std::max<long long>(static_cast<long long>(saved) - 12, INT_MIN);
    EXPECT_LE(prefs->getInt("currentLevelRank"), saved - (saved > INT_MIN + 7 ? 7 : 0));
    EXPECT_GE(prefs->getInt("currentLevelRank"), expected);
    seconds(2.1);
    EXPECT_EQ(text(kPlayerRank), "#101");
    EXPECT_EQ(text("UIManager/LevelCompleted/LeaderBoard/Board/View/You/Score"), "799");
  }
}

// The program as a player runs it: a script finishes the first level through the panel's own button,
// and the next start opens the second scene.
TEST(LevelEndProgram, TheNextStartOpensTheSceneAfterTheFinishedOne) {
  test::TempDir dir;
  const std::string save = " --save-dir " + (dir / "save").string();
  std::ofstream(dir / "finish.txt") << "wait 0.3\n"
                                       "call UIManager UIManager.LevelCompleted\n"
                                       "call UIManager UIManager.LeaderBoardCount\n"
                                       "wait 3\n"
                                       "tap UIManager/LevelCompleted/NextButton\n"
                                       "wait 3\n";
  test::ProgramRun r = test::runProgram("--headless --script " + (dir / "finish.txt").string() + save);
  ASSERT_EQ(r.status, 0) << r.output;
  const auto dump = dir / "s.json";
  r = test::runProgram("--headless --seconds 0.3" + save + " --dump-state " + dump.string());
  ASSERT_EQ(r.status, 0) << r.output;
  std::ifstream in(dump);
  const nlohmann::json d = nlohmann::json::parse(in);
  EXPECT_EQ(d["scene"]["index"], 1);
  EXPECT_EQ(d["prefs"]["Level"]["value"], 1);
  EXPECT_EQ(d["prefs"]["PrizeSpritePercentage"]["value"], 25.0);
  const int rank = d["prefs"]["currentLevelRank"]["value"];
  EXPECT_GE(600 - rank, 7);
  EXPECT_LE(600 - rank, 12);
  bool captioned = false;
  for (const auto& o : d["objects"]) {
    if (o["path"] != "UIManager/HUD/LevelCaption") continue;
    captioned = true;
    EXPECT_EQ(o["text"], "Level 2");
  }
  EXPECT_TRUE(captioned);
}

}  // namespace
}  // namespace bg
