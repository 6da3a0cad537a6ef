// Nothing is made from nothing and nothing is lost: a player who walks in and out of a cauldron, its
// linked second section and their piles at random moments (visits of any length, leaving mid-intake or
// mid-brew, coming back at once) never sees a count below zero, and every log and every ingredient is
// at every frame in the inventory, inside a machine, or in a potion on a pile, brewing or collected.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "production/ProductionWorld.h"

namespace bg {
namespace {

using test::CauldronRig;
using test::SectionRig;

class ProductionConservation : public test::ProductionWorld {};

TEST_F(ProductionConservation, RandomVisitsNeverLoseOrMakeAnything) {
  const BlendSections modes[] = {BlendSections::firstBlades, BlendSections::secondBlades, BlendSections::thirdBlades};
  for (BlendSections mode : modes) {
    for (unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)) + ", seed " + std::to_string(seed));
      startOver();
      buildProduction();
      CauldronRig c = buildCauldron(mode, {10, 0, 0}, [](KazanFireController& k) {
        k.maxFlowerCount = 6;
        k.maxSecondMaterialCount = 4;
      });
      SectionRig s = buildSection(c.kazan, {-10, 0, 0}, [](MaterialDropperSecondSection& m) {
        m.maxFlowerCount = 5;
        m.maxMushroomCount = 3;
      });
      int logs = 25, singleFlowers = 30, singleMushrooms = 30;
      const int rawFlowers = 30, pumpkins = 30;
      carry(MaterialType::woodenLog, logs);
      carry(SingleMaterialType::singleFlower, singleFlowers);
      carry(SingleMaterialType::singleMushroom, singleMushrooms);
      carry(MaterialType::flower, rawFlowers);
      carry(MaterialType::pumpkin, pumpkins);

      const UISecondManager& inv = *inventory;
      const KazanFireController& k = *c.kazan;
      const MaterialDropperSecondSection& sec = *s.section;
      const PotionCollectingController& cPile = *c.pile;
      const PotionCollectingController& sPile = *s.pile;
      const int UISecondManager::*cauldronPotions =
          mode == BlendSections::firstBlades ? &UISecondManager::potion_1 : &UISecondManager::potion_2;

      std::mt19937 rng(seed);
      auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
      int nextMove = 0;
      for (int frame = 0; frame < 60 * 90; ++frame) {
        if (frame == nextMove) {
          switch (pick(0, 5)) {
            case 0: walkTo(c.root); break;
            case 1: walkTo(s.root); break;
            case 2: walkTo(c.pile); break;
            case 3: walkTo(s.pile); break;
            case 4: walkAway(); break;
            default:
              // A trip to the woods.
              carry(MaterialType::woodenLog, 10);
              logs += 10;
              break;
          }
          // Mostly short visits, now and then a long stay.
          nextMove = frame + (pick(0, 3) == 0 ? pick(60, 400) : pick(1, 30));
        }
        frames(1);

        for (int n : {inv.woodCount, inv.flowerCount, inv.pumpkinCount, inv.singleFlower, inv.singleMushroom,
                      k.currentWood, k.materialOne_InMachine, k.materialTwo_InMachine, sec.material_One_InMachine,
                      sec.material_Two_InMachine})
          ASSERT_GE(n, 0) << "frame " << frame;
        ASSERT_GE(cPile.potionCount, static_cast<int>(cPile.potionList.size())) << "frame " << frame;
        ASSERT_GE(sPile.potionCount, static_cast<int>(sPile.potionList.size())) << "frame " << frame;
        ASSERT_TRUE(!k.isKazanWorking || k.currentWood > 0) << "frame " << frame;

        // Potions begun, whether brewing, lying on the pile or collected.
        const int byCauldron = cPile.potionCount + inv.*cauldronPotions;
        const int bySection = sPile.potionCount + inv.potion_3;
        ASSERT_EQ(inv.woodCount + k.currentWood + byCauldron + bySection, logs) << "frame " << frame;
        ASSERT_EQ(inv.singleFlower + k.materialOne_InMachine + byCauldron, singleFlowers) << "frame " << frame;
        const int mushroomsBrewed = mode == BlendSections::secondBlades ? byCauldron : 0;
        ASSERT_EQ(inv.singleMushroom + k.materialTwo_InMachine + mushroomsBrewed, singleMushrooms) << "frame " << frame;
        ASSERT_EQ(inv.flowerCount + sec.material_One_InMachine + bySection, rawFlowers) << "frame " << frame;
        ASSERT_EQ(inv.pumpkinCount + sec.material_Two_InMachine + bySection, pumpkins) << "frame " << frame;
      }
      // The walk did get things brewed, so the sums above were put to the test.
      EXPECT_GT(sPile.potionCount + inv.potion_3, 0);
      if (mode != BlendSections::thirdBlades) {
        EXPECT_GT(cPile.potionCount + inv.*cauldronPotions, 0);
      }
    }
  }
}

}  // namespace
}  // namespace bg
