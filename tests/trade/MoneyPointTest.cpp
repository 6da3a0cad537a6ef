// Money points: drops that pile up on their grid, pick-ups that take one piece a frame and count each
// piece once, also when two pick-ups of one pile overlap, and money that stops at the ends of its range.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "frame/TutorialController.h"
#include "platform/data/ComponentRegistry.h"
#include "trade/MoneyManager.h"
#include "trade/MoneyMovement.h"
#include "support/RecordingAudio.h"
#include "trade/TradeWorld.h"

namespace bg {
namespace {

class MoneyPoint : public test::TradeWorld {
 protected:
  static constexpr glm::vec3 kPointAt{4.0f, 0.0f, 2.0f};

  void build(int money, const std::string& more = "") {
    writeScene(R"({"template": "templates/trade/MoneyPoint.json", "name": "Point", "position": [4, 0, 2]})" +
               (more.empty() ? "" : ", " + more));
    load(money);
    point = find("Point")->get<MoneyManager>();
  }
  /// Drops through the invokable registry, as the tables and the special cauldron do.
  void drop(int pieces) {
    const MethodEntry* m = ComponentRegistry::instance().findMethod("MoneyManager", "MoneyCreaterRacing");
    ASSERT_NE(m, nullptr);
    m->call(*point, CallArg(pieces));
  }
  int piecesOnThePile() const {
    int n = 0;
    for (GameObject* c : point->gameObject().children()) n += c->get<MoneyMovement>() != nullptr && !c->pendingDestroy();
    return n;
  }
  void walkIn() { moveTo(kPointAt + glm::vec3(0.75f, 0, 0.8f)); }
  bool guide(ObjRef TutorialController::*g) { return (TutorialController::instance.get()->*g)->activeSelf(); }

  MoneyManager* point = nullptr;
};

TEST_F(MoneyPoint, DropFillsALayerOfTwelveThenStartsTheNextOnePieceEveryFiftiethOfASecond) {
  build(0);
  const glm::vec3 start = find("Point/SpawnPosition")->localPosition();
  std::vector<int> landedAtFrame;
  drop(13);
  for (int frame = 0; frame < 60; ++frame) {
    while (static_cast<int>(landedAtFrame.size()) < piecesOnThePile()) landedAtFrame.push_back(frame);
    frames(1);
  }
  ASSERT_EQ(point->moneyList.size(), 13u);
  for (std::size_t i = 1; i < landedAtFrame.size(); ++i) EXPECT_EQ(landedAtFrame[i] - landedAtFrame[i - 1], 3) << i;

  const std::vector<glm::vec3> expected = {
      {0, 0, 0},   {0, 0, 0.8f},   {0, 0, 1.6f},   {0.5f, 0, 0}, {0.5f, 0, 0.8f}, {0.5f, 0, 1.6f}, {1, 0, 0},
      {1, 0, 0.8f}, {1, 0, 1.6f}, {1.5f, 0, 0}, {1.5f, 0, 0.8f}, {1.5f, 0, 1.6f}, {0, 0.1f, 0}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    GameObject* piece = point->moneyList[i].get();
    ASSERT_EQ(piece->parent(), &point->gameObject());
    const glm::vec3 offset = piece->localPosition() - start;
    EXPECT_NEAR(glm::distance(offset, expected[i]), 0.0f, 1e-4f) << "piece " << i;
    EXPECT_NEAR(piece->localScale().x, 1.0f, 1e-6f);
    EXPECT_NEAR(piece->eulerAngles().y, 90.0f, 1e-3f);
  }
  // The first money that ever lands shows the way to it.
  EXPECT_TRUE(guide(&TutorialController::toplamaAlanLR));
  EXPECT_TRUE(prefs->hasKey("moneyearnedtutorial"));
  EXPECT_FLOAT_EQ(prefs->getFloat("moneyearnedtutorial"), 1111.0f);
}

TEST_F(MoneyPoint, PickUpTakesOnePieceAFrameAndEachAddsFiveMoneyAndOneToTheEarnings) {
  build(30);
  drop(5);
  frames(30);
  ASSERT_EQ(piecesOnThePile(), 5);
  const float earnedBefore = earnings();
  walkIn();
  std::vector<int> gains;
  for (int frame = 0; frame < 20; ++frame) {
    const int before = money();
    frames(1);
    if (money() != before || !gains.empty()) gains.push_back(money() - before);
  }
  ASSERT_GE(gains.size(), 6u);
  EXPECT_EQ(std::vector<int>(gains.begin(), gains.begin() + 6), (std::vector<int>{5, 5, 5, 5, 5, 0}));
  EXPECT_EQ(money(), 55);
  EXPECT_EQ(prefs->getInt("Score"), 55);
  EXPECT_FLOAT_EQ(earnings() - earnedBefore, 5.0f);
  EXPECT_EQ(vibration.requests(), std::vector<int>(5, 10));
  EXPECT_TRUE(point->moneyList.empty());

  // The pick-up ending at 50 money or more shows the way to the next purchase, once; the
  // collection guide goes again.
  EXPECT_TRUE(guide(&TutorialController::ikinciAlanBuy));
  EXPECT_EQ(prefs->getInt("tutorial_satin_alim_20"), 11111);
  EXPECT_FALSE(guide(&TutorialController::toplamaAlanLR));
  frames(60);
  EXPECT_EQ(piecesOnThePile(), 0) << "every piece flew into the player and went";
}

TEST_F(MoneyPoint, FortyCoinsRingAsAShowerNotAsOnePingPerPiece) {
  build(0, test::kListenerJson);
  drop(40);
  frames(130);
  // A piece lands every 0.05 s: each drop is heard.
  EXPECT_EQ(test::countOf(test::soundsPlayed(*engine), "coinDrop"), 40);
  walkIn();
  frames(60);
  ASSERT_EQ(money(), 200);
  // A piece a frame is picked up, a ping every third frame.
  EXPECT_EQ(test::countOf(test::soundsPlayed(*engine), "coinPick"), 14);
}

TEST_F(MoneyPoint, OverlappingPickUpsAndADropStillRunningCountEveryPieceOnce) {
  build(0);
  drop(10);
  frames(30);
  ASSERT_EQ(piecesOnThePile(), 10);
  drop(4);  // still landing while the player picks up
  walkIn();
  frames(3);
  stepOff();  // out and back in while the first pick-up is half way through its copy of the pile
  frames(2);
  walkIn();
  frames(44);
  // What landed after the last entry waits for the next one.
  EXPECT_LT(money(), 70);
  EXPECT_EQ(money() % 5, 0);
  EXPECT_EQ(static_cast<int>(point->moneyList.size()), 14 - money() / 5);
  stepOff();
  frames(2);
  walkIn();
  frames(60);

  EXPECT_EQ(money(), 70);
  EXPECT_FLOAT_EQ(earnings(), 14.0f);
  EXPECT_EQ(vibration.requests().size(), 14u);
  EXPECT_TRUE(point->moneyList.empty());
  EXPECT_EQ(piecesOnThePile(), 0);
}

TEST_F(MoneyPoint, MoneyStopsAtTheEndsOfItsRangeInsteadOfWrapping) {
  build(0);
  struct Case {
    int start, add, expected;
  };
  for (const Case& c : {Case{INT_MAX - 3, 1, INT_MAX}, Case{10, INT_MAX, INT_MAX}, Case{INT_MIN + 2, -5, INT_MIN},
                        Case{100, 1, 105}, Case{100, -7, 93}}) {
    SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.add));
    UIManager::Instance->score = c.start;
    UIManager::Instance->ScoreAdd(c.add);
    EXPECT_EQ(money(), c.expected);
    EXPECT_EQ(prefs->getInt("Score"), c.expected);
  }
  // A pile picked up by a player whose money is at the top leaves it there.
  UIManager::Instance->score = INT_MAX;
  drop(2);
  frames(10);
  walkIn();
  frames(10);
  EXPECT_EQ(money(), INT_MAX);
}

}  // namespace
}  // namespace bg
