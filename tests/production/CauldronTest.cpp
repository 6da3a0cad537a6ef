// The cauldron: its fire at ten logs with the icon and the label, the one- and two-ingredient intakes,
// the brewing loops with their pile limit, the runs that outlive the player's visit, and the tutorial
// steps that follow the fire and the first potion.
#include <gtest/gtest.h>

#include <string>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/Clips.h"
#include "platform/services/AudioListener.h"
#include "platform/services/PreferenceStore.h"
#include "production/ProductionWorld.h"
#include "support/RecordingAudio.h"

namespace bg {
namespace {

using test::CauldronRig;

constexpr glm::vec3 kAt{10, 0, 0};
constexpr int kTenthOfASecond = 6;  // frames at 60 Hz

class Cauldron : public test::ProductionWorld {
 protected:
  // The fire, the icon and the label agree with the lit state.
  static void expectShowsItsState(const CauldronRig& r) {
    const KazanFireController& k = *r.kazan;
    EXPECT_EQ(k.isKazanWorking, k.isKazanWorkingAfter10);
    EXPECT_EQ(r.fire->activeSelf(), k.isKazanWorking);
    if (k.isKazanWorking) {
      EXPECT_EQ(r.label->text, "");
      EXPECT_EQ(r.icon->sprite.name, "flower");
    } else {
      const int missing = std::stoi(r.label->text);
      EXPECT_TRUE(missing >= 1 && missing <= 10) << r.label->text;
      EXPECT_EQ(r.icon->sprite.name, "log");
    }
  }
  static void lit(KazanFireController& k) { k.currentWood = 10; }
  /// A cauldron at kAt, lit from its first frame, whose pile holds `maxFlowers` potions.
  CauldronRig litCauldron(BlendSections mode, int maxFlowers) {
    return buildCauldron(mode, kAt, [maxFlowers](KazanFireController& k) {
      lit(k);
      k.maxFlowerCount = maxFlowers;
    });
  }
  void listen() { engine->create("Ear")->add<AudioListener>(); }
  long heard(const char* clip) { return test::countOf(test::soundsPlayed(*engine), clip); }
  bool bubbling(const CauldronRig& r) { return AudioSystem::of(*engine).loopRunning(*r.kazan, clip::brewBubble); }
};

TEST_F(Cauldron, LightsATenthOfASecondAfterItsTenthLogAndShowsWhatIsMissing) {
  struct Case {
    const char* what;
    int logsInside;  // at the start; a lit cauldron is lit with 10 and has burned down to this
    bool litAtStart;
    int carried;
    const char* labelAtStart;
    int logsAfter, carriedAfter;
  };
  const Case cases[] = {
      {"empty, with more logs than it holds", 0, false, 12, "10", 10, 2},
      {"seven logs show three missing; three more light it", 7, false, 3, "3", 10, 0},
      {"lit with six: topped up without going out", 6, true, 4, "", 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startOver();
    buildProduction();
    CauldronRig r = buildCauldron(BlendSections::firstBlades, kAt, [&](KazanFireController& k) {
      k.currentWood = c.litAtStart ? 10 : c.logsInside;
    });
    r.kazan->currentWood = c.logsInside;
    listen();
    EXPECT_EQ(r.label->text, c.labelAtStart);
    expectShowsItsState(r);
    carry(MaterialType::woodenLog, c.carried);

    walkTo(r.root);
    int frame = 0, tenthLogAt = -1, litAt = c.litAtStart ? 0 : -1;
    while (frame < 150) {
      frames(1);
      ++frame;
      if (tenthLogAt < 0 && r.kazan->currentWood == 10) tenthLogAt = frame;
      if (litAt < 0 && r.kazan->isKazanWorking) litAt = frame;
      if (c.litAtStart) {
        EXPECT_TRUE(r.kazan->isKazanWorking) << "frame " << frame;
      }
      expectShowsItsState(r);
    }
    ASSERT_GE(tenthLogAt, 0);
    if (!c.litAtStart) {
      EXPECT_EQ(litAt - tenthLogAt, kTenthOfASecond);
    }
    EXPECT_EQ(r.kazan->currentWood, c.logsAfter);
    EXPECT_EQ(heard("logIntoCauldron"), c.logsAfter - c.logsInside) << "a knock for each log";
    EXPECT_EQ(heard("fireLight"), c.litAtStart ? 0 : 1) << "the fire catches once, and only when it lights";
    EXPECT_FALSE(bubbling(r)) << "logs alone brew nothing";
    EXPECT_EQ(inventory->woodCount, c.carriedAfter);
    EXPECT_EQ(prefs->getInt("woodCount"), c.carriedAfter);
  }
}

// Stepping out while the tenth log is in the air ends the intake before it checks the fire: the
// cauldron holds ten logs, cold, and being full it takes no log that would check again. The next
// arrival lights it.
TEST_F(Cauldron, LeftAtTenLogsBeforeItCaughtItLightsWhenThePlayerComesBack) {
  buildProduction();
  CauldronRig r = buildCauldron(BlendSections::firstBlades, kAt, [](KazanFireController& k) { k.currentWood = 8; });
  listen();
  carry(MaterialType::woodenLog, 3);
  carry(SingleMaterialType::singleFlower, 2);
  walkTo(r.root);
  while (r.kazan->currentWood < 10) frames(1);
  walkAway();
  frames(30);
  EXPECT_EQ(r.kazan->currentWood, 10);
  EXPECT_FALSE(r.kazan->isKazanWorking);
  EXPECT_EQ(r.label->text, "1") << "the label still counts the log before the last";

  walkTo(r.root);
  frames(1);
  EXPECT_TRUE(r.kazan->isKazanWorking);
  expectShowsItsState(r);
  EXPECT_EQ(heard("fireLight"), 1);
  frames(30);
  EXPECT_EQ(inventory->singleFlower, 0) << "and it takes the ingredients as a lit cauldron does";
  EXPECT_EQ(inventory->woodCount, 1);
}

TEST_F(Cauldron, BrewsAPotionEveryOneAndAHalfSecondsAndGoesOutAtTheTenth) {
  buildProduction();
  CauldronRig r = litCauldron(BlendSections::firstBlades, 20);
  carry(SingleMaterialType::singleFlower, 14);
  listen();
  walkTo(r.root);

  std::vector<int> burnedAt, placedAt;
  int frame = 0, logs = r.kazan->currentWood;
  std::size_t onPile = 0;
  while (frame < 60 * 20) {
    frames(1);
    ++frame;
    if (r.kazan->currentWood != logs) {
      ASSERT_EQ(r.kazan->currentWood, logs - 1) << "one log a potion";
      logs = r.kazan->currentWood;
      burnedAt.push_back(frame);
    }
    if (r.pile->potionList.size() != onPile) {
      onPile = r.pile->potionList.size();
      placedAt.push_back(frame);
    }
    expectShowsItsState(r);
    if (r.pile->potionCount > static_cast<int>(onPile)) {
      ASSERT_TRUE(bubbling(r)) << "a potion brewing bubbles, frame " << frame;
    }
  }
  ASSERT_EQ(burnedAt.size(), 10u);
  ASSERT_EQ(placedAt.size(), 10u);
  for (std::size_t i = 0; i < placedAt.size(); ++i) {
    EXPECT_EQ(placedAt[i] - burnedAt[i], 75) << "1.25 s from taking the ingredients to the pile, potion " << i;
    if (i > 0) {
      EXPECT_EQ(placedAt[i] - placedAt[i - 1], 90) << "1.5 s a potion, potion " << i;
    }
  }
  // Out with the tenth: the four flowers left inside wait for ten logs.
  EXPECT_FALSE(r.kazan->isKazanWorking);
  EXPECT_FALSE(r.fire->activeSelf());
  EXPECT_EQ(r.label->text, "10");
  EXPECT_EQ(r.kazan->materialOne_InMachine, 4);
  EXPECT_EQ(inventory->singleFlower, 0);
  EXPECT_EQ(r.pile->potionCount, 10);
  EXPECT_FALSE(bubbling(r)) << "quiet once the fire is out";
  EXPECT_EQ(heard("potionPop"), 10) << "a pop for each potion on the pile";

  walkAway();
  carry(MaterialType::woodenLog, 10);
  seconds(0.5);
  walkTo(r.root);
  seconds(8.0);
  EXPECT_EQ(r.pile->potionList.size(), 14u);
  EXPECT_EQ(r.kazan->materialOne_InMachine, 0);
  EXPECT_EQ(r.kazan->currentWood, 6);
  EXPECT_TRUE(r.kazan->isKazanWorking);
}

TEST_F(Cauldron, AFullPileStopsTheBrewUntilThePlayerComesBackAfterCollecting) {
  buildProduction();
  CauldronRig r = litCauldron(BlendSections::firstBlades, 3);
  carry(SingleMaterialType::singleFlower, 10);
  walkTo(r.root);
  seconds(8.0);
  EXPECT_EQ(r.pile->potionList.size(), 3u);
  EXPECT_EQ(r.pile->potionCount, 3);
  EXPECT_FALSE(r.kazan->isMakingPotionForOneMaterial);
  EXPECT_EQ(inventory->singleFlower, 7);
  // Another visit fills the cauldron with ingredients, but the full pile keeps it from brewing.
  walkAway();
  frames(3);
  walkTo(r.root);
  seconds(3.0);
  EXPECT_EQ(r.kazan->materialOne_InMachine, 3);
  EXPECT_EQ(inventory->singleFlower, 4);
  EXPECT_EQ(r.pile->potionCount, 3);

  walkTo(r.pile);
  frames(3);
  EXPECT_EQ(inventory->potion_1, 3);
  EXPECT_EQ(r.pile->potionCount, 0);
  // An emptied pile alone starts nothing.
  carry(SingleMaterialType::singleFlower, -4);
  seconds(5.0);
  EXPECT_TRUE(r.pile->potionList.empty());
  EXPECT_EQ(r.kazan->materialOne_InMachine, 3);

  // Coming back with nothing to give, to a cauldron full of ingredients, brews again.
  walkTo(r.root);
  seconds(6.0);
  EXPECT_EQ(r.pile->potionList.size(), 3u);
  EXPECT_EQ(r.kazan->materialOne_InMachine, 0);
  EXPECT_EQ(r.kazan->currentWood, 4);
}

TEST_F(Cauldron, AnUnlitCauldronTakesNoIngredient) {
  struct Case {
    const char* what;
    BlendSections mode;
    int logs;
  };
  for (const Case& c : {Case{"one ingredient, no logs", BlendSections::firstBlades, 0},
                        Case{"two ingredients, lit by this visit's logs", BlendSections::secondBlades, 10}}) {
    SCOPED_TRACE(c.what);
    startOver();
    buildProduction();
    CauldronRig r = buildCauldron(c.mode, kAt);
    carry(MaterialType::woodenLog, c.logs);
    carry(SingleMaterialType::singleFlower, 5);
    carry(SingleMaterialType::singleMushroom, 5);
    walkTo(r.root);
    seconds(3.0);
    EXPECT_EQ(r.kazan->isKazanWorking, c.logs == 10);
    EXPECT_EQ(r.kazan->materialOne_InMachine, 0);
    EXPECT_EQ(r.kazan->materialTwo_InMachine, 0);
    EXPECT_EQ(inventory->singleFlower, 5);
    EXPECT_EQ(inventory->singleMushroom, 5);
    if (c.logs == 0) continue;
    // The next visit to the now lit cauldron brings them in and brews.
    walkAway();
    seconds(0.5);
    walkTo(r.root);
    seconds(3.0);
    EXPECT_EQ(inventory->singleFlower, 0);
    EXPECT_EQ(inventory->singleMushroom, 0);
    EXPECT_GE(r.pile->potionCount, 1);
  }
}

TEST_F(Cauldron, TwoIngredientsWithOnlyTheFirstFillItToOneAboveItsCapacityAndBrewNothing) {
  buildProduction();
  CauldronRig r = litCauldron(BlendSections::secondBlades, 6);
  carry(SingleMaterialType::singleFlower, 20);
  walkTo(r.root);
  seconds(4.0);
  EXPECT_EQ(r.kazan->materialOne_InMachine, 7);
  EXPECT_EQ(inventory->singleFlower, 13);
  EXPECT_EQ(r.pile->potionCount, 0);
  EXPECT_EQ(r.kazan->currentWood, 10);
}

TEST_F(Cauldron, EachArrivalAtATwoIngredientCauldronBrewsSideBySideAndCanOverfillThePile) {
  buildProduction();
  CauldronRig r = buildCauldron(BlendSections::secondBlades, kAt, [](KazanFireController& k) {
    lit(k);
    k.maxFlowerCount = 2;
    k.maxSecondMaterialCount = 5;
  });
  carry(SingleMaterialType::singleFlower, 10);
  carry(SingleMaterialType::singleMushroom, 10);
  listen();
  // Three short visits in a row, each long enough for one of each ingredient: three loops find room
  // on the pile before any potion has been placed.
  for (int visit = 0; visit < 3; ++visit) {
    walkTo(r.root);
    frames(8);
    walkAway();
    frames(1);
  }
  int mostBrewingAtOnce = 0;
  for (int frame = 0; frame < 60 * 6; ++frame) {
    frames(1);
    const int brewing = r.pile->potionCount - static_cast<int>(r.pile->potionList.size());
    mostBrewingAtOnce = std::max(mostBrewingAtOnce, brewing);
    ASSERT_EQ(bubbling(r), brewing > 0) << "bubbles while any of the side-by-side brews runs, frame " << frame;
    ASSERT_GE(r.kazan->materialOne_InMachine, 0);
    ASSERT_GE(r.kazan->materialTwo_InMachine, 0);
  }
  EXPECT_EQ(mostBrewingAtOnce, 3);
  EXPECT_EQ(r.pile->potionList.size(), 3u);  // above the pile limit of 2
  EXPECT_EQ(r.kazan->currentWood, 7);
  // Everything taken is either inside or brewed.
  EXPECT_EQ(inventory->singleFlower + r.kazan->materialOne_InMachine + 3, 10);
  EXPECT_EQ(inventory->singleMushroom + r.kazan->materialTwo_InMachine + 3, 10);
}

TEST_F(Cauldron, AnIntakeStartedByAFullLogIntakeRunsOnAfterThePlayerLeaves) {
  buildProduction();
  CauldronRig r = litCauldron(BlendSections::firstBlades, 40);
  r.kazan->currentWood = 8;  // lit, burned down to eight
  carry(MaterialType::woodenLog, 2);
  carry(SingleMaterialType::singleFlower, 30);
  walkTo(r.root);
  // The visit's own intake and the one the full log intake starts run side by side.
  seconds(0.3);
  EXPECT_EQ(r.kazan->currentWood, 10);
  walkAway();
  frames(1);
  const int atLeaving = inventory->singleFlower;
  seconds(0.5);
  EXPECT_LT(inventory->singleFlower, atLeaving - 3) << "the displaced run goes on taking";
  seconds(5.0);
  EXPECT_EQ(inventory->singleFlower, 0);
  EXPECT_EQ(inventory->singleFlower + r.kazan->materialOne_InMachine + r.pile->potionCount, 30);
}

TEST_F(Cauldron, TutorialStepsFollowTheFireAndOnlyTheFirstPotionEver) {
  buildProduction();
  CauldronRig r = buildCauldron(BlendSections::firstBlades, kAt);
  EXPECT_FALSE(prefs->hasKey("kazan10taneatildi"));
  carry(MaterialType::woodenLog, 10);
  carry(SingleMaterialType::singleFlower, 2);
  walkTo(r.root);
  seconds(1.2);
  EXPECT_TRUE(prefs->hasKey("kazan10taneatildi"));
  EXPECT_EQ(prefs->getInt("kazan10taneatildi"), 0);
  EXPECT_FALSE(kazanGuide->activeSelf());
  EXPECT_FALSE(potionGuide->activeSelf());
  EXPECT_FALSE(prefs->hasKey("gotopotionplace_tut"));
  seconds(1.8);
  ASSERT_EQ(r.pile->potionList.size(), 1u);
  EXPECT_TRUE(potionGuide->activeSelf());
  EXPECT_EQ(prefs->getInt("gotopotionplace_tut"), 11111);
  potionGuide->setActive(false);  // the player went to collect it
  seconds(1.5);
  ASSERT_EQ(r.pile->potionList.size(), 2u);
  EXPECT_FALSE(potionGuide->activeSelf());

  // After a restart the first potion of the run is no first potion ever.
  reopen();
  buildProduction();
  r = buildCauldron(BlendSections::firstBlades, kAt, lit);
  carry(SingleMaterialType::singleFlower, 1);
  walkTo(r.root);
  seconds(2.0);
  ASSERT_EQ(r.pile->potionList.size(), 1u);
  EXPECT_FALSE(potionGuide->activeSelf());
}

TEST_F(Cauldron, LevelDesignCountsBelowZeroAreReadAsEmpty) {
  buildProduction();
  CauldronRig r = buildCauldron(BlendSections::firstBlades, kAt, [](KazanFireController& k) {
    k.currentWood = -5;
    k.materialOne_InMachine = -2;
  });
  EXPECT_EQ(r.kazan->currentWood, 0);
  EXPECT_EQ(r.kazan->materialOne_InMachine, 0);
  EXPECT_EQ(r.label->text, "10");
}

}  // namespace
}  // namespace bg
