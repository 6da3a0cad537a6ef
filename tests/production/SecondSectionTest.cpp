// The second processing section: it starts only for a player with raw flowers at a lit cauldron,
// takes its two raw materials side by side, brews with the linked cauldron's logs on loops that run
// side by side, and counts every potion it begins on its pile.
#include <gtest/gtest.h>

#include "production/ProductionWorld.h"

namespace bg {
namespace {

using test::CauldronRig;
using test::SectionRig;

constexpr glm::vec3 kCauldronAt{10, 0, 0};
constexpr glm::vec3 kSectionAt{-10, 0, 0};

class SecondSection : public test::ProductionWorld {
 protected:
  void buildBoth(bool cauldronLit, const std::function<void(MaterialDropperSecondSection&)>& setup = {}) {
    buildProduction();
    cauldron = buildCauldron(BlendSections::secondBlades, kCauldronAt, [&](KazanFireController& k) {
      k.currentWood = cauldronLit ? 10 : 0;
    });
    section = buildSection(cauldron.kazan, kSectionAt, setup);
  }
  CauldronRig cauldron;
  SectionRig section;
};

TEST_F(SecondSection, StartsOnlyForRawFlowersAtALitCauldron) {
  struct Case {
    const char* what;
    bool lit;
    int flowers;
  };
  for (const Case& c : {Case{"no raw flower, whatever else", true, 0}, Case{"the cauldron is out", false, 5}}) {
    SCOPED_TRACE(c.what);
    startOver();
    buildBoth(c.lit, [](MaterialDropperSecondSection& s) { s.materialOne = MaterialType::mushroom; });
    carry(MaterialType::flower, c.flowers);
    carry(MaterialType::mushroom, 5);
    carry(MaterialType::pumpkin, 5);
    walkTo(section.root);
    seconds(3.0);
    EXPECT_FALSE(section.blade->enabled());
    EXPECT_EQ(inventory->mushroomCount, 5);
    EXPECT_EQ(inventory->pumpkinCount, 5);
    EXPECT_EQ(section.section->material_One_InMachine + section.section->material_Two_InMachine, 0);
  }
}

TEST_F(SecondSection, OneMaterialAloneFillsItAndBrewsNothingWhileTheBladesTurn) {
  buildBoth(true, [](MaterialDropperSecondSection& s) { s.maxFlowerCount = 8; });
  carry(MaterialType::flower, 5);
  walkTo(section.root);
  frames(2);
  EXPECT_TRUE(section.blade->enabled());
  seconds(3.0);
  EXPECT_EQ(section.section->material_One_InMachine, 5);
  EXPECT_EQ(inventory->flowerCount, 0);
  EXPECT_EQ(section.pile->potionCount, 0);
  EXPECT_EQ(cauldron.kazan->currentWood, 10);
  EXPECT_TRUE(section.blade->enabled());
  walkAway();
  seconds(0.9);
  EXPECT_TRUE(section.blade->enabled());
  seconds(0.2);
  EXPECT_FALSE(section.blade->enabled());
}

TEST_F(SecondSection, TakesEachUnitOnceEvenWhenBothIntakesWantTheSameMaterial) {
  // Both intakes find the last flower, wait their 0.2 s, and only the first may take it.
  buildBoth(true, [](MaterialDropperSecondSection& s) { s.materialTwo = MaterialType::flower; });
  carry(MaterialType::flower, 1);
  walkTo(section.root);
  for (int i = 0; i < 60; ++i) {
    frames(1);
    ASSERT_GE(inventory->flowerCount, 0);
  }
  EXPECT_EQ(inventory->flowerCount, 0);
  EXPECT_EQ(section.section->material_One_InMachine + section.section->material_Two_InMachine, 1);
}

TEST_F(SecondSection, BrewsOnTheCauldronsLogsWithALoopPerVisitUntilTheFireIsOut) {
  buildBoth(true, [](MaterialDropperSecondSection& s) {
    s.maxFlowerCount = 30;
    s.maxMushroomCount = 30;
  });
  carry(MaterialType::flower, 20);
  carry(MaterialType::pumpkin, 20);
  // Two visits: two loops.
  walkTo(section.root);
  seconds(0.5);
  walkAway();
  frames(2);
  walkTo(section.root);

  int mostBrewingAtOnce = 0;
  for (int frame = 0; frame < 60 * 12; ++frame) {
    frames(1);
    const int brewing = section.pile->potionCount - static_cast<int>(section.pile->potionList.size());
    mostBrewingAtOnce = std::max(mostBrewingAtOnce, brewing);
    ASSERT_GE(cauldron.kazan->currentWood, 0);
    ASSERT_GE(section.section->material_One_InMachine, 0);
    ASSERT_GE(section.section->material_Two_InMachine, 0);
  }
  EXPECT_EQ(mostBrewingAtOnce, 2);
  // The section burned the cauldron's ten logs and put it out; the loops ended with it.
  EXPECT_EQ(section.pile->potionList.size(), 10u);
  EXPECT_EQ(cauldron.kazan->currentWood, 0);
  EXPECT_FALSE(cauldron.kazan->isKazanWorking);
  EXPECT_FALSE(cauldron.fire->activeSelf());
  EXPECT_EQ(cauldron.label->text, "10");
  // Its pile has no limit: the tenth potion starts a second layer.
  const float firstY = section.pile->potionList.front()->position().y;
  EXPECT_NEAR(section.pile->potionList.back()->position().y - firstY, 1.1f, 1e-4f);
  const int inside = section.section->material_One_InMachine;
  EXPECT_EQ(inventory->flowerCount + inside + 10, 20);
  seconds(3.0);
  EXPECT_EQ(section.pile->potionList.size(), 10u);

  // Collecting leaves nothing counted on the pile.
  walkTo(section.pile);
  frames(2);
  EXPECT_EQ(inventory->potion_3, 10);
  EXPECT_EQ(section.pile->potionCount, 0);
}

}  // namespace
}  // namespace bg
