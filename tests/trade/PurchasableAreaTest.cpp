// Purchasable spots: the payment schedule frame by frame, money that never goes below zero, the price
// still to pay across restarts (the real store, reopened), the chain of spots and the analytics of a
// purchase.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frame/Events.h"
#include "frame/TutorialController.h"
#include "platform/audio/AudioSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "support/RecordingAudio.h"
#include "trade/BuyAuctionAreae.h"
#include "trade/TradeWorld.h"

namespace bg {
namespace {

// Tests write a chain, load it with a starting sum and then address spots by index. The helpers
// look objects up by path on every call and keep no pointers, so they can be used again after
// `restart()`. They dereference what they find, so the index must belong to a spot that was
// written.
class PurchasableArea : public test::TradeWorld {
 protected:
  /// A chain of spots under "Areas"; only the first is open at the start. `more`: further objects.
  void writeChain(const std::vector<std::pair<int, std::string>>& spots, const std::string& more = "") {
    std::string objects;
    for (std::size_t i = 0; i < spots.size(); ++i) {
      // Each spot names the one after it and the last names none: with three spots S0 leads to S1
      // and S1 to S2, standing at 0, 12 and 24.
      const std::string next = i + 1 < spots.size() ? "S" + std::to_string(i + 1) : "";
      objects += (i ? ", " : "") + test::spotJson({"S" + std::to_string(i), spots[i].first, spots[i].second, next, i > 0,
                                             12.0f * static_cast<float>(i)});
    }
    writeScene(R"({"name": "Areas", "children": [)" + objects + "]}" + (more.empty() ? "" : ", " + more));
  }
  BuyAuctionAreae& spot(int i) { return *find("Areas/S" + std::to_string(i))->get<BuyAuctionAreae>(); }
  // `which` is "Hold" for the bar that fills while the player stands there, or "Paid" for the
  // amount paid so far.
  Slider& bar(int i, const char* which) {
    return *find("Areas/S" + std::to_string(i) + "/Bars/" + which)->get<Slider>();
  }
  std::string label(int i) { return find("Areas/S" + std::to_string(i) + "/Price/Label")->get<Text>()->text; }
  void standOn(int i) { stepOn("Areas/S" + std::to_string(i)); }

  /// Money taken in each frame, from the first frame the hold bar moves until `frameLimit` frames have
  /// run; `holdFrames` gets the frames from the hold's start to the first payment.
  std::vector<int> paymentsPerFrame(int frameLimit, int* holdFrames = nullptr) {
    // Only frames that took money add an entry, as a positive amount, so the hold itself is not in
    // the list.
    std::vector<int> taken;
    int frame = 0, holdStart = -1, firstPay = -1;
    for (; frame < frameLimit; ++frame) {
      const int before = money();
      frames(1);
      // Spot 0 is the only one watched, so the spot being paid must be the first of the chain.
      if (holdStart < 0 && bar(0, "Hold").value > 0.0f) holdStart = frame;
      if (before != money()) {
        if (firstPay < 0) firstPay = frame;
        taken.push_back(before - money());
      } else if (firstPay >= 0) {
        // The first frame without a payment ends the run, so a pause in the middle of paying shows
        // up as a schedule cut short.
        break;
      }
    }
    // Meaningful only if both moments were seen: a bar that first moves in frame 2 and a payment
    // in frame 62 give 60.
    if (holdFrames) *holdFrames = firstPay - holdStart;
    return taken;
  }
};

// (step, frames in a row) runs of a payment.
std::vector<std::pair<int, int>> runs(const std::vector<int>& steps) {
  std::vector<std::pair<int, int>> out;
  for (int s : steps) {
    // A new run starts at 0 because the line below counts its first frame too: 6, 6, 1 becomes (6,
    // 2), (1, 1).
    if (out.empty() || out.back().first != s) out.push_back({s, 0});
    ++out.back().second;
  }
  return out;
}

TEST_F(PurchasableArea, PaysTheScheduleFrameByFrameAfterAOneSecondHold) {
  struct Case {
    int price;
    std::vector<std::pair<int, int>> schedule;
  };
  // The step follows from what is left to pay, not from the full price: 1 from 1000 up, 10 from
  // 999 down to 250, 6 below that, and 1 again for roughly the last 50. That is why 1200 begins
  // slowly and takes 201 + 75 + 34 + 45 = 355 frames.
  const std::vector<Case> cases = {
      {25, {{1, 25}}},
      // 10 a frame at 300..250, 6 from 240 down to 54, 1 from 48 down to 1: 86 frames.
      {300, {{10, 6}, {6, 32}, {1, 48}}},
      // 1 a frame from 1200 down to 1000, then 10 from 999 to 259, 6 from 249 to 51, 1 from 45.
      {1200, {{1, 201}, {10, 75}, {6, 34}, {1, 45}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.price);
    // Save and analytics are cleared for each case, so the three events counted at the end belong
    // to this purchase alone.
    startOver();
    analytics = {};
    writeChain({{c.price, "area"}});
    load(5000);
    standOn(0);
    int hold = 0;
    // The limit lies far above the longest case, about 60 + 355 frames, so the end of paying stops
    // the count.
    const std::vector<int> steps = paymentsPerFrame(2000, &hold);
    EXPECT_EQ(hold, 60) << "one second at 60 frames per second";
    EXPECT_EQ(runs(steps), c.schedule);
    EXPECT_EQ(money(), 5000 - c.price);
    EXPECT_TRUE(spot(0).isBought());
    EXPECT_EQ(label(0), "0");
    EXPECT_FLOAT_EQ(bar(0, "Paid").value, static_cast<float>(c.price));
    // The save keeps 1 under the spot's own name once bought, and the remainder under that name
    // with "mfb" added.
    EXPECT_EQ(prefs->getInt("area"), 1);
    EXPECT_EQ(prefs->getInt("areamfb"), 0);
    EXPECT_EQ(analytics.sent().size(), 3u);
  }
}

TEST_F(PurchasableArea, PaymentNeverTakesTheMoneyBelowZero) {
  // A step is cut to the money at hand: with 14 money the spot at 300 takes 10 and then 4, so two
  // frames pay and 286 is left. Money is short of the price in each case, so it must end at
  // exactly 0.
  struct Case {
    int price, money;
    int paidFrames;  // frames that took money
    int remainder;
  };
  // 200 is paid 6 a frame: with 3 money the spot takes 3 and stops.
  for (const Case& c : {Case{200, 3, 1, 197}, Case{25, 7, 7, 18}, Case{25, 0, 0, 25}, Case{300, 14, 2, 286}}) {
    SCOPED_TRACE(std::to_string(c.price) + " with " + std::to_string(c.money));
    startOver();
    writeChain({{c.price, "area"}});
    load(c.money);
    standOn(0);
    int paidFrames = 0;
    // 150 frames hold the 60 of the hold, at most 7 of paying, and the time the hold bar needs to
    // drain.
    for (int frame = 0; frame < 150; ++frame) {
      const int before = money();
      frames(1);
      // Checked in every frame, so a dip below zero that is made good later would still be caught.
      ASSERT_GE(money(), 0);
      paidFrames += money() != before;
    }
    EXPECT_EQ(paidFrames, c.paidFrames);
    EXPECT_EQ(money(), 0);
    EXPECT_EQ(prefs->getInt("Score"), 0);
    EXPECT_EQ(spot(0).MoneyForBuy, c.remainder);
    EXPECT_EQ(label(0), std::to_string(c.remainder));
    EXPECT_FLOAT_EQ(bar(0, "Paid").value, static_cast<float>(c.price - c.remainder));
    EXPECT_FLOAT_EQ(bar(0, "Hold").value, 0.0f) << "the hold bar drains once paying stops";
    EXPECT_FALSE(spot(0).isBought());
  }
}

TEST_F(PurchasableArea, LeavingDuringTheHoldDrainsItsBarInAFifthOfASecondAndPaysNothing) {
  writeChain({{25, "area"}});
  load(100);
  standOn(0);
  int frame = 0;
  while (bar(0, "Hold").value < 50.0f && frame++ < 100) frames(1);
  // A full hold takes 60 frames and half of it reaches 50, so the bar gains about 1.67 a frame and
  // its first value from 50 up stays below 52.
  ASSERT_LT(bar(0, "Hold").value, 52.0f) << "half a second on the spot";
  stepOff();
  std::vector<float> drain;
  for (int i = 0; i < 20 && (drain.empty() || drain.back() > 0.0f); ++i) {
    frames(1);
    drain.push_back(bar(0, "Hold").value);
  }
  // The exit may come a frame late (physics steps are 0.02 s, frames 1/60 s); the drain itself takes
  // twelve frames down to 0.
  ASSERT_FALSE(drain.empty());
  EXPECT_FLOAT_EQ(drain.back(), 0.0f);
  EXPECT_LE(drain.size(), 14u);
  EXPECT_GE(drain.size(), 12u);
  // Twice the length of a hold: had the hold gone on after the player left, it would have paid by
  // now.
  frames(120);
  EXPECT_EQ(money(), 100);
  EXPECT_FALSE(prefs->hasKey("areamfb"));
}

// The stops cover each stretch of the 86-frame schedule for 300: after 1 frame 290 is left, after
// 7 it is 234, after 40 it is 46, and after 85 a single unit remains.
TEST_F(PurchasableArea, RestartMidPaymentNeitherLosesNorDoublesMoney) {
  // The game is killed after some frames of paying, without leaving the spot; the save is reopened.
  for (int payingFrames : {1, 7, 40, 85}) {
    SCOPED_TRACE(payingFrames);
    startOver();
    writeChain({{300, "area"}});
    load(1000);
    standOn(0);
    while (money() == 1000) frames(1);
    // The loop above has already run the first paying frame.
    frames(payingFrames - 1);
    const int moneyBefore = money();
    const int leftBefore = spot(0).MoneyForBuy;
    // What left the player's money must equal what came off the price, before the restart as well
    // as after it.
    ASSERT_EQ(1000 - moneyBefore, 300 - leftBefore);

    restart();
    EXPECT_EQ(money(), moneyBefore);
    EXPECT_EQ(spot(0).MoneyForBuy, leftBefore);
    EXPECT_EQ(money() + (300 - spot(0).MoneyForBuy), 1000) << "money and what was paid still add up";
    EXPECT_EQ(label(0), std::to_string(leftBefore));
    EXPECT_FLOAT_EQ(bar(0, "Paid").value, static_cast<float>(300 - leftBefore)) << "the bar shows what was paid";
    EXPECT_FLOAT_EQ(bar(0, "Paid").maxValue, 300.0f);

    standOn(0);
    // One hold and up to 85 paying frames, as the step depends on the remainder and the schedule
    // goes on where it stopped.
    frames(60 + 100);
    EXPECT_TRUE(spot(0).isBought());
    EXPECT_EQ(money(), 700);
    EXPECT_EQ(prefs->getInt("Score"), 700);
  }
}

TEST_F(PurchasableArea, LeavingKeepsTheRemainderAndSteppingOnAgainPaysOnFromIt) {
  writeChain({{25, "area"}});
  load(100);
  standOn(0);
  while (money() > 90) frames(1);
  stepOff();
  // The exit can be noticed a little late and paying may go on meanwhile, so the remainder is read
  // afterwards instead of being assumed to be 15.
  frames(3);
  const int left = spot(0).MoneyForBuy;
  EXPECT_EQ(prefs->getInt("areamfb"), left);
  EXPECT_EQ(100 - money(), 25 - left);
  standOn(0);
  // At most 15 is left, paid one a frame after a new hold, so 30 frames are ample.
  frames(60 + 30);
  EXPECT_TRUE(spot(0).isBought());
  EXPECT_EQ(money(), 75);
}

TEST_F(PurchasableArea, BuyingPopsTheContentInOpensTheNextSpotAndRetiresItself) {
  writeChain({{10, "firstareaflower"}, {15, "second"}, {20, "third"}});
  load(200);
  // A closed spot hides its bars and has its collider off; the purchase of the spot before it must
  // turn both on.
  ASSERT_FALSE(active("Areas/S0Content"));
  ASSERT_FALSE(active("Areas/S1/Bars"));
  ASSERT_FALSE(find("Areas/S1")->get<BoxCollider>()->enabled());
  ASSERT_TRUE(active("Tutorial/Flowers"));

  standOn(0);
  while (!spot(0).isBought()) frames(1);
  EXPECT_TRUE(active("Areas/S0Content"));
  EXPECT_TRUE(active("Areas/S0Content/Station"));
  EXPECT_TRUE(active("Areas/S1/Bars"));
  EXPECT_TRUE(active("Areas/S1/Price"));
  EXPECT_TRUE(find("Areas/S1")->get<BoxCollider>()->enabled());
  EXPECT_FALSE(active("Areas/S2/Bars")) << "only the next spot of the chain opens";
  EXPECT_FALSE(find("Areas/S0/Bars")->get<Canvas>()->enabled());
  EXPECT_FALSE(find("Areas/S0/Price")->get<Canvas>()->enabled());
  EXPECT_FALSE(active("Tutorial/Flowers")) << "the purchase event of the level design ran";
  EXPECT_EQ(prefs->getInt("firstareaflower"), 1);

  GameObject* post = find("Areas/S0Content/Pieces/Post1");
  frames(40);  // 0.75 s after the content shows, its pieces bounce in from nothing, for 0.75 s
  EXPECT_LT(post->localScale().x, 1.0f);
  // 110 frames, about 1.83 s, have now passed since the purchase: beyond the end of the bounce at
  // 1.5 s and the removal of the spot at 1.75 s.
  frames(70);
  EXPECT_FLOAT_EQ(post->localScale().x, 1.0f);
  EXPECT_FALSE(find("Areas/S0")->activeSelf()) << "the spot is gone 1.75 s after the purchase";
  EXPECT_EQ(vibration.requests().back(), 50);

  // Standing on the spot that opened buys it in turn.
  standOn(1);
  frames(60 + 20);
  EXPECT_TRUE(spot(1).isBought());
  EXPECT_TRUE(active("Areas/S2/Bars"));
  EXPECT_EQ(money(), 200 - 10 - 15);
  // Three events for each of the two purchases.
  EXPECT_EQ(analytics.sent().size(), 6u);
}

TEST_F(PurchasableArea, BoughtAreasStayBoughtAfterARestart) {
  writeChain({{10, "kept"}, {15, "next"}});
  load(100);
  standOn(0);
  while (!spot(0).isBought()) frames(1);
  frames(2);
  stepOff();
  // 2.5 s let the content finish appearing and the spot go before the restart.
  frames(150);
  const int moneyAfter = money();

  restart();
  // Cleared after the restart, so that whatever is recorded from here on comes from loading the
  // bought area.
  analytics = {};
  frames(2);
  EXPECT_TRUE(spot(0).isBought());
  EXPECT_FALSE(spot(1).isBought());
  EXPECT_TRUE(active("Areas/S0Content"));
  EXPECT_TRUE(active("Areas/S1/Bars"));
  EXPECT_TRUE(find("Areas/S1")->get<BoxCollider>()->enabled());
  frames(150);
  EXPECT_FALSE(find("Areas/S0")->activeSelf());
  EXPECT_FLOAT_EQ(find("Areas/S0Content/Pieces/Post1")->localScale().x, 1.0f);
  EXPECT_TRUE(analytics.sent().empty()) << "an area found bought is not reported again";
  EXPECT_EQ(money(), moneyAfter);

  // Standing where the bought spot was, before it has gone, buys nothing twice.
  restart();
  // A bought spot stays for 1.75 s, or 105 frames, after loading, which is longer than the
  // 60-frame hold, so a second payment would have time to start.
  standOn(0);
  frames(150);
  EXPECT_EQ(money(), moneyAfter);
  EXPECT_TRUE(analytics.sent().empty());
}

TEST_F(PurchasableArea, PaymentTicksClimbAScaleAndOnlyAPurchaseMadeNowPopsWithASound) {
  writeChain({{25, "kept"}}, test::kListenerJson);
  load(200);
  test::RecordingAudio heard;
  AudioSystem::of(*engine).setBackend(&heard);
  standOn(0);
  while (!spot(0).isBought()) frames(1);
  frames(120);
  // 25 steps of one, a frame each; a tick every fourth frame, each a semitone or two above the last.
  const std::vector<int> ticks = heard.variantsOf("payTick");
  ASSERT_GE(ticks.size(), 5u);
  EXPECT_EQ(ticks.front(), 0);
  EXPECT_EQ(ticks.back(), 11);
  // `greater_equal` finds the first neighbours that do not rise, so reaching the end means that
  // the ticks climb strictly; a repeated tone would be found as well.
  EXPECT_TRUE(std::adjacent_find(ticks.begin(), ticks.end(), std::greater_equal<int>()) == ticks.end());
  EXPECT_EQ(test::countOf(test::soundsPlayed(*engine), "areaPop"), 1);
  AudioSystem::of(*engine).setBackend(nullptr);

  restart();
  frames(150);
  EXPECT_EQ(test::countOf(test::soundsPlayed(*engine), "areaPop"), 0) << "an area found bought appears quietly";
}

TEST_F(PurchasableArea, APurchaseSendsItsThreeAnalyticsEventsIntoTheOutbox) {
  OutboxAnalytics outbox(*prefs);
  engine->setAnalytics(&outbox);
  writeChain({{25, "raf1"}});
  load(100);
  standOn(0);
  frames(60 + 30);
  ASSERT_TRUE(spot(0).isBought());

  // Rows are compared by index, so the order of the three events counts: resource, progression,
  // design.
  const std::vector<AnalyticsEvent> expected = {
      {"resource", {std::string("sink"), std::string("buying section..."), 0.0f, std::string("buyed name : raf1"),
                    std::string(" : 0")}},
      {"progression", {std::string("complete"), std::string("save_name : raf1"), 1}},
      {"design", {std::string("save_name : raf1"), 1.0f}},
  };
  // Both sizes are asserted before the loop, so its indexing cannot run past the end of a shorter
  // list.
  ASSERT_EQ(outbox.sent().size(), expected.size());
  const std::vector<AnalyticsEvent> rows = outbox.outbox();
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(outbox.sent()[i].event, expected[i].event);
    EXPECT_EQ(outbox.sent()[i].args, expected[i].args);
    EXPECT_EQ(rows[i].event, expected[i].event);
    EXPECT_EQ(rows[i].args, expected[i].args);
  }
  engine->setAnalytics(&analytics);
}

TEST_F(PurchasableArea, TheSpecialAreaStartsTheSpecialOrderOnce) {
  int raised = 0;
  const auto token = Events::SpecialAnimalStarted.subscribe([&] { ++raised; });
  // The save name is what marks this spot as the special area; price and money are ordinary.
  writeChain({{10, "fourthAreaflower"}});
  load(100);
  standOn(0);
  frames(60 + 20);
  stepOff();
  frames(5);
  // The purchase was only some 15 frames ago, so the spot is still there when the player returns,
  // and 100 frames outlast another hold.
  standOn(0);
  frames(100);
  EXPECT_EQ(raised, 1);
  // The handler refers to the local counter, so it is taken off before the test returns.
  Events::SpecialAnimalStarted.unsubscribe(token);
}

TEST_F(PurchasableArea, FirstSectionSpotShowsTheGuidesOfBoughtTableAndGrinder) {
  writeScene(R"({"name": "Areas", "children": [)" +
             test::spotJson({"S0", 30, "firstsection", "", false, 0, R"(, "isFirstSection": true)"}) + "]}");
  // Set before loading, so the spot finds the grinder already bought when it starts. With no money
  // nothing can be bought here, and the guides depend on the save alone.
  prefs->setInt("ogutucu1", 1);
  load(0);
  frames(1);
  EXPECT_TRUE(active("Tutorial/Grinder"));
  EXPECT_FALSE(active("Tutorial/FirstSection")) << "\"raf1\" is not bought yet";
}

}  // namespace
}  // namespace bg
