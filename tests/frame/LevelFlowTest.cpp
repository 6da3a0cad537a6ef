// Level flow, money and settings: the surviving UIManager, the next-scene rule, the panels' fades and
// the start of the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <utility>

#include "frame/DeviceVibration.h"
#include "frame/Events.h"
#include "frame/GameManager.h"
#include "frame/Helper.h"
#include "frame/UIManager.h"
#include "platform/data/SceneLoader.h"
#include "platform/services/AudioListener.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "support/GameFixture.h"

namespace bg {
namespace {

// N scenes, each with its own UIManager (as every level file carries the frame objects) and a marker.
class FrameScenes : public SceneSource {
 public:
  FrameScenes(int n, int loopStart, bool random) : n_(n), loopStart_(loopStart), random_(random) {}
  int count() const override { return n_; }
  std::string name(int i) const override { return "Scene" + std::to_string(i); }
  // The children of "UIManager" hang below it, so the returned list holds just the four roots: the
  // two managers' objects, the marker and the camera. Objects are staged and wired first, so the
  // managers' references are set before the engine receives the scene.
  std::vector<GameObject*> build(Engine& e, int index) override {
    auto* gm = e.createStaged("GameManager");
    gm->add<GameManager>();
    auto* root = e.createStaged("UIManager");
    auto* hud = e.createStaged("Money", root)->add<Text>();
    auto* level = e.createStaged("LevelCaption", root)->add<Text>();
    auto* menu = e.createStaged("Menu", root);
    e.createStaged("Title", menu);
    auto* done = e.createStaged("LevelCompleted", root);
    e.createStaged("Title", done)->setLocalScale(glm::vec3(0));
    auto* final = e.createStaged("Final", done)->add<Text>();
    auto* protect = e.createStaged("Protect", root);
    // The panel starts switched off, so a test that finds it active knows that a call turned it
    // on.
    protect->setActive(false);
    auto* ui = root->add<UIManager>();
    ui->hudScore = Ref<Text>(hud);
    ui->levelText = Ref<Text>(level);
    ui->finalScore = Ref<Text>(final);
    ui->menu = ObjRef(menu);
    ui->levelCompleted = ObjRef(done);
    ui->protectPanel = ObjRef(protect);
    ui->loopStartIndex = loopStart_;
    ui->isRandom = random_;
    ui->fadeInOutDuration = 0.2f;
    auto* cam = e.createStaged("Camera");
    cam->add<AudioListener>();
    return {gm, root, e.createStaged("Marker" + std::to_string(index)), cam};
  }

 private:
  int n_, loopStart_;
  bool random_;
};

class LevelFlow : public test::GameFixture {
 protected:
  // Installs a fresh scene source and runs one frame after the load, so the tests see the managers
  // once they have started. Tests that need a subscription or a time scale in force from the first
  // frame set it before calling this.
  void start(int n = 3, int loopStart = 1, bool random = false, int index = 0) {
    engine->setSceneSource(std::make_unique<FrameScenes>(n, loopStart, random));
    engine->loadScene(index);
    frames(1);
  }
  UIManager& ui() { return *UIManager::Instance; }
  std::string text(const char* path) { return find(path)->get<Text>()->text; }
  // Plays one level's end: LevelCompleted raises the saved "Level", NextLevel then picks the scene
  // from the progress, and the frame lets the load happen. The order matters, because the scene to
  // load depends on the raised count. Returns the index of the scene now active.
  int completeLevel() {
    ui().LevelCompleted();
    ui().NextLevel();
    frames(1);
    return engine->activeSceneIndex();
  }
};

// The starting grant is stored as 10 but arrives as 50, which is what a gain of 10 comes to at the
// fivefold rate that ScoreAdd applies. After reopen() the store still holds the score, so a second
// grant would show as more than 50.
TEST_F(LevelFlow, FreshInstallShowsLevelOneAndGrantsStartingMoneyOnce) {
  start();
  EXPECT_EQ(text("UIManager/LevelCaption"), "Level 1");
  EXPECT_EQ(ui().score, 50);
  EXPECT_EQ(text("UIManager/Money"), "50");
  EXPECT_EQ(prefs->getInt("Score"), 50);
  EXPECT_EQ(prefs->getInt("baslangicParasi"), 10);
  EXPECT_EQ(prefs->getInt("currentLevelRank"), 600);
  EXPECT_EQ(prefs->getInt("Sound"), 1);
  EXPECT_EQ(prefs->getInt("Vibration"), 1);
  reopen();
  start();
  EXPECT_EQ(ui().score, 50);  // granted once per install, not per run
}

TEST_F(LevelFlow, ScoreAddMultipliesGainsAndTakesSpendingAsItIs) {
  start();
  struct {
    // Gains count five times and losses once. From the starting 50 the balance runs 65, 58, 58, 63
    // and -37, so the cases build on each other and the last one takes it below zero.
    int add, change;
  } cases[] = {{3, 15}, {-7, -7}, {0, 0}, {1, 5}, {-100, -100}};
  for (auto c : cases) {
    const int before = ui().score;
    ui().ScoreAdd(c.add);
    EXPECT_EQ(ui().score, before + c.change) << c.add;
    EXPECT_EQ(prefs->getInt("Score"), ui().score);
    EXPECT_EQ(text("UIManager/Money"), std::to_string(ui().score));
  }
  EXPECT_LT(ui().score, 0);  // no bound: spending more than there is goes negative
}

// With five scenes and a loop start of 2, scenes 0 and 1 are played once and the loop is 2, 3, 4.
// "LoopCount" rises on the completion that wraps from scene 4 back to 2, which is the fifth and
// then the eighth.
TEST_F(LevelFlow, BuildOrderThenLoopsFromTheLoopStart) {
  start(5, 2, false);
  std::vector<int> order, loops;
  for (int i = 0; i < 10; ++i) {
    order.push_back(completeLevel());
    loops.push_back(prefs->getInt("LoopCount"));
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 2, 3, 4, 2, 3, 4}));
  EXPECT_EQ(loops, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2}));
  // "Level" counts completed levels from zero while the caption counts from one, so ten
  // completions read as "Level 11".
  EXPECT_EQ(prefs->getInt("Level"), 10);
  EXPECT_EQ(text("UIManager/LevelCaption"), "Level 11");
}

// The first pass keeps the build order even with isRandom set. After the wrap the next scene lies
// between 1 and 4 and differs from the current one, except that scene 4 leads to 1. Scene 0 lies
// before the loop start and does not come back.
TEST_F(LevelFlow, RandomOrderOnlyAfterTheFirstWrapAndNeverTheSameScene) {
  start(5, 1, true);
  std::vector<int> first;
  for (int i = 0; i < 4; ++i) first.push_back(completeLevel());
  EXPECT_EQ(first, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(completeLevel(), 1);  // the last scene always leads back to the loop start
  std::set<int> seen;
  // The draw is random, so the rules are checked on each of sixty steps, and the set afterwards
  // shows that no scene of the loop is left out.
  for (int i = 0; i < 60; ++i) {
    const int before = engine->activeSceneIndex();
    const int next = completeLevel();
    if (before == 4) {
      EXPECT_EQ(next, 1);
    } else {
      EXPECT_NE(next, before);
      EXPECT_GE(next, 1);
      EXPECT_LE(next, 4);
    }
    seen.insert(next);
  }
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4}));
}

TEST_F(LevelFlow, RestartKeepsLevelAndMoneyAndProtectsTheScreenForThreeSeconds) {
  start();
  ui().ScoreAdd(4);
  ui().RestartLevel();
  // Checked before any frame has run: the panel has to be up as soon as RestartLevel returns, not
  // when the scene has loaded.
  EXPECT_TRUE(find("UIManager/Protect")->activeSelf());
  frames(1);
  EXPECT_EQ(engine->activeSceneIndex(), 0);
  EXPECT_EQ(ui().currentLevel, 0);
  // The start gives 50 and ScoreAdd(4) adds 20. A reload that granted the starting money again, or
  // lost the gain, would miss 70.
  EXPECT_EQ(ui().score, 70);
  // With the frame above this makes 179 frames, just under three seconds at 60 a second. The two
  // further frames pass the mark, so the test allows the timer a frame of slack on either side.
  frames(178);
  EXPECT_TRUE(find("UIManager/Protect")->activeSelf());
  frames(2);
  EXPECT_FALSE(find("UIManager/Protect")->activeSelf());
}

// Each scene brings its own GameManager and UIManager, so after one level change there would be
// two of each. The instances from the first scene must be the ones that stay, because they carry
// the state from level to level.
TEST_F(LevelFlow, DuplicatesInLaterScenesRemoveThemselves) {
  start();
  UIManager* first = UIManager::Instance.get();
  GameManager* gm = GameManager::Instance.get();
  completeLevel();
  // One more frame after the load, so the count below is taken when the duplicates have had time
  // to go.
  frames(1);
  EXPECT_EQ(UIManager::Instance.get(), first);
  EXPECT_EQ(GameManager::Instance.get(), gm);
  int managers = 0;
  engine->forEachObject([&](GameObject& o) { managers += o.get<UIManager>() != nullptr; });
  EXPECT_EQ(managers, 1);
  EXPECT_EQ(engine->targetFrameRate, 60);
  EXPECT_FALSE(engine->vSync);
}

TEST_F(LevelFlow, StartGameRaisesLevelStartedHalfARealSecondAfterTheFirstFrame) {
  int started = 0;
  Events::LevelStartedEvent.subscribe([&] { ++started; });
  engine->setTimeScale(0.0f);  // real time: not held up by a paused game
  start();
  // start() has already run the first frame and the half second is measured from there. After 29
  // more frames it is still one short, and the thirtieth completes 0.5 s.
  frames(29);
  EXPECT_EQ(started, 0);
  frames(1);
  EXPECT_EQ(started, 1);
}

TEST_F(LevelFlow, NextLevelStopsConfettiBeforeStartingTheLevel) {
  start();
  std::vector<std::string> order;
  Events::StopConfettiesEvent.subscribe([&] { order.push_back("stop"); });
  Events::LevelStartedEvent.subscribe([&] { order.push_back("start"); });
  // No frame runs between this call and the check, so both events must be raised inside NextLevel
  // itself. The start-of-game event is still half a second away and cannot add a second "start" to
  // the list.
  ui().NextLevel();
  EXPECT_EQ(order, (std::vector<std::string>{"stop", "start"}));
}

TEST_F(LevelFlow, LevelCompletedShowsEarningsAndRaisesTheSavedLevel) {
  start();
  ui().inGameScore = 12.5f;
  ui().LevelCompleted();
  EXPECT_EQ(text("UIManager/LevelCompleted/Final"), "12.5");
  EXPECT_EQ(prefs->getInt("Level"), 1);
  // The amounts must appear as plain digits. Default stream formatting with six significant digits
  // would turn 2500000 into 2.5e+06, and std::to_string would add zeros after the point.
  for (auto [earned, shown] : {std::pair{0.0f, "0"}, std::pair{100000.0f, "100000"}, std::pair{2.5e6f, "2500000"}}) {
    ui().inGameScore = earned;
    ui().LevelCompleted();
    EXPECT_EQ(text("UIManager/LevelCompleted/Final"), shown);
  }
}

TEST_F(LevelFlow, LeaderboardRankDropsBySevenToTwelveWithoutLowerBound) {
  start();
  int rank = prefs->getInt("currentLevelRank");
  std::set<int> drops;
  // The rank starts at 600 and each call takes off at least 7, so 120 calls remove at least 840.
  // It therefore ends below 1 whatever is drawn, and there are enough draws for all six step sizes
  // to turn up.
  for (int i = 0; i < 120; ++i) {
    ui().LeaderBoardCount();
    const int now = prefs->getInt("currentLevelRank");
    drops.insert(rank - now);
    rank = now;
  }
  EXPECT_EQ(drops, (std::set<int>{7, 8, 9, 10, 11, 12}));
  EXPECT_LT(rank, 1);
  EXPECT_EQ(ui().currentLevelRank, rank);
}

TEST_F(LevelFlow, SettingsToggleSaveAndSilenceVibration) {
  start();
  AudioListener* ear = AudioListener::main();
  ASSERT_NE(ear, nullptr);
  EXPECT_TRUE(ear->isActiveAndEnabled());
  ui().DisableOrEnableSound();
  EXPECT_FALSE(ear->isActiveAndEnabled());
  EXPECT_EQ(prefs->getInt("Sound"), 0);
  // Requested while vibration is still on, so it must reach the device. The request for 50 comes
  // after the switch and must not, which leaves 10 as the only entry.
  DeviceVibration::Vibrate(10);
  ui().DisableOrEnableVibration();
  EXPECT_EQ(prefs->getInt("Vibration"), 0);
  DeviceVibration::Vibrate(50);
  EXPECT_EQ(vibration.requests(), std::vector<int>{10});
  // After a restart and a scene load the listener follows the saved setting.
  reopen();
  start();
  EXPECT_FALSE(ui().isSoundEnabled);
  EXPECT_FALSE(AudioListener::main()->enabled());
}

TEST_F(LevelFlow, FadeInHandlesChildrenLastFirstAndTakesItsTime) {
  start();
  // The listener only serves as a component to run the routines on.
  auto* owner = engine->create("Owner")->add<AudioListener>();
  auto* panel = engine->create("Panel");
  for (const char* n : {"A", "B", "C"}) engine->create(n, panel)->setLocalScale(glm::vec3(0));
  auto* empty = engine->create("Empty");
  RoutineHandle h = owner->begin(Helper::FadeIn(glm::vec3(1), ObjRef(panel), 0.2f));
  RoutineHandle e = owner->begin(Helper::FadeIn(glm::vec3(1), ObjRef(empty), 0.2f));
  frames(18);  // 0.3 s
  EXPECT_FALSE(engine->routineRunning(e));
  // Frame 31 is at about 0.52 s. C began after the 0.3 s lead and was done at 0.5 s, while B waits
  // out the 0.1 s gap until 0.6 s, so C is full size and B still zero.
  frames(13);  // the last child's turn is over
  EXPECT_FLOAT_EQ(find("Panel/C")->localScale().x, 1.0f);
  EXPECT_FLOAT_EQ(find("Panel/B")->localScale().x, 0.0f);
  int total = 31;
  while (engine->routineRunning(h) && total < 200) {
    frames(1);
    ++total;
  }
  // Three children at 0.2 s of fade plus 0.1 s of gap, after the 0.3 s lead, make 1.2 s or 72
  // frames. The tolerance allows six frames for the rounding of each wait.
  EXPECT_NEAR(total / 60.0, 0.3 + 3 * (0.2 + 0.1), 0.1);
  EXPECT_FLOAT_EQ(find("Panel/A")->localScale().x, 1.0f);
}

// The game's own frame objects: the leaderboard shown at a level's end must not stay over the next level.
TEST_F(LevelFlow, LeaderboardLeavesWithTheLevelCompletePanel) {
  const std::filesystem::path levels = std::filesystem::path(BREWGROVE_SOURCE_DIR) / "levels";
  engine->setSceneSource(std::make_unique<JsonSceneSource>(levels, levels / "build.json"));
  engine->loadScene(0);
  frames(1);
  // Shown on screen: no object on the way up to the root is scaled to nothing.
  auto shown = [&](const char* path) {
    for (GameObject* o = find(path); o; o = o->parent())
      if (o->localScale().x == 0.0f) return false;
    return true;
  };
  ui().LevelCompleted();
  ui().LeaderBoardCount();
  // Long enough for the panel's children and the leaderboard to finish their fades, which run one
  // after another.
  seconds(4.0);
  EXPECT_TRUE(shown("UIManager/LevelCompleted/LeaderBoard/Board"));
  EXPECT_TRUE(shown("UIManager/LevelCompleted/NextButton"));
  ui().NextLevel();
  seconds(4.0);
  EXPECT_EQ(engine->activeSceneIndex(), 1);
  EXPECT_FALSE(shown("UIManager/LevelCompleted/LeaderBoard/Board"));
  EXPECT_FALSE(shown("UIManager/LevelCompleted/NextButton"));
}

TEST(SceneForProgress, CountsThroughTheBuildAndItsLoop) {
  struct {
    // Progress below the scene count is the scene itself. Beyond it the surplus wraps within the
    // loop: 9 done of 5 scenes with loop start 2 leaves 9 - 5 = 4, the loop is 3 long, 4 mod 3 is
    // 1, so scene 2 + 1 = 3. Negative progress gives scene 0.
    int done, loopStart, count, scene;
  } cases[] = {{0, 1, 3, 0}, {2, 1, 3, 2}, {3, 1, 3, 1}, {4, 1, 3, 2}, {5, 1, 3, 1}, {9, 2, 5, 3}, {-3, 0, 3, 0}};
  for (auto c : cases) EXPECT_EQ(UIManager::SceneForProgress(c.done, c.loopStart, c.count), c.scene) << c.done;
}

}  // namespace
}  // namespace bg
