// The potion pile: brewed potions stack on a 3 x 3 grid in layers, and walking in takes the whole pile
// into the inventory at once, each potion hopping away under a rising icon.
#include <gtest/gtest.h>

#include <vector>

#include "platform/services/PreferenceStore.h"
#include "production/ProductionWorld.h"

namespace bg {
namespace {

class PotionPile : public test::ProductionWorld {
 protected:
  // A pile on its own, as a brewer below some station would see it.
  PotionCollectingController* buildPile(Potions kind) {
    auto* station = engine->createStaged("Station");
    station->setLocalPosition({10, 0, -8});
    station->add<KazanController>();
    PotionCollectingController* pile = addPile(station, kind);
    engine->place(station);
    frames(1);
    return pile;
  }
  Component& brewerOf(PotionCollectingController& pile) { return *pile.gameObject().parent()->components().front(); }
  glm::vec3 placeOne(PotionCollectingController& pile) {
    ++pile.potionCount;
    pile.PlaceBrewedPotion(brewerOf(pile));
    return pile.potionList.back()->position();
  }
};

TEST_F(PotionPile, StacksNineToALayerAlongZThenX) {
  buildProduction();
  PotionCollectingController* pile = buildPile(Potions::potion1);
  const glm::vec3 first = pile->spawnPosition->position();
  std::vector<glm::vec3> at;
  for (int i = 0; i < 19; ++i) at.push_back(placeOne(*pile) - first);
  for (int i = 0; i < 19; ++i) {
    const int layer = i / 9, column = (i % 9) / 3, line = i % 3;
    const glm::vec3 want{1.25f * column, 1.1f * layer, 1.4f * line};
    EXPECT_NEAR(glm::distance(at[i], want), 0.0f, 1e-4f) << "potion " << i + 1;
  }
  // The tenth lies 1.1 above the first place, the nineteenth 2.2.
  EXPECT_NEAR(at[9].y, 1.1f, 1e-5f);
  EXPECT_NEAR(at[18].y, 2.2f, 1e-5f);
  // Each grows from nothing to full size in 0.1 s.
  GameObject* last = pile->potionList.back().get();
  EXPECT_LT(last->localScale().x, 0.2f);
  seconds(0.2);
  EXPECT_EQ(last->localScale(), glm::vec3(1.0f));
}

TEST_F(PotionPile, WalkingInTakesEveryPotionIntoTheInventoryAtOnce) {
  struct Case {
    Potions kind;
    const char* key;
    int UISecondManager::*count;
  };
  for (const Case& c : {Case{Potions::potion1, "potion_1", &UISecondManager::potion_1},
                        Case{Potions::potion4, "potion_4", &UISecondManager::potion_4},
                        Case{Potions::potion6, "potion_6", &UISecondManager::potion_6}}) {
    SCOPED_TRACE(c.key);
    startOver();
    buildProduction();
    PotionCollectingController* pile = buildPile(c.kind);
    const glm::vec3 first = pile->spawnPosition->position();
    std::vector<ObjRef> placed;
    for (int i = 0; i < 10; ++i) {
      placeOne(*pile);
      placed.push_back(pile->potionList.back());
    }
    ++pile->potionCount;  // one more still brewing
    seconds(0.2);

    walkTo(pile);
    frames(2);
    EXPECT_EQ(inventory->*c.count, 10);
    EXPECT_EQ(prefs->getInt(c.key), 10);
    EXPECT_EQ(pile->potionCount, 1);
    EXPECT_TRUE(pile->potionList.empty());
    EXPECT_EQ(countNamed("Sign"), 10);
    // Each hops in place and goes; the icons rise a little longer.
    seconds(0.1);
    const float hop = placed[0]->position().y - first.y;
    EXPECT_GT(hop, 0.3f);
    seconds(0.4);
    for (const ObjRef& p : placed) EXPECT_FALSE(p);
    EXPECT_EQ(countNamed("Sign"), 10);
    seconds(0.7);
    EXPECT_EQ(countNamed("Sign"), 0);

    // Walking into the empty pile changes nothing.
    walkAway();
    frames(2);
    walkTo(pile);
    frames(2);
    EXPECT_EQ(inventory->*c.count, 10);
    EXPECT_EQ(pile->potionCount, 1);
    // The potion still brewing starts the grid again at its first place.
    EXPECT_NEAR(glm::distance(placeOne(*pile), first), 0.0f, 1e-5f);
  }
}

}  // namespace
}  // namespace bg
