// Shopping tables: potions set down one per 0.5 s while the player stays, a customer called for each,
// and sales only to the customers a table called to its own buy place.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/core/Engine.h"
#include "trade/MoneyManager.h"
#include "trade/ShoppingTableController.h"
#include "trade/CustomerWorld.h"

namespace bg {
namespace {

using test::CustomerWorld;

class ShoppingTable : public CustomerWorld {
 protected:
  static constexpr glm::vec3 kAtTable{0, 0, -1.8f};  // inside the table's volume, in front of it
  static constexpr glm::vec3 kAway{0, 0, -20};

  /// The device has had its first customer: the customers potions call come 10 s or more later, out of
  /// the way of what a test watches.
  void notTheFirstCustomer() { prefs->setInt("tuticinpref", 1111); }

  ShoppingTableController* table(const std::string& name = "Table") {
    return find(name)->get<ShoppingTableController>();
  }
};

TEST_F(ShoppingTable, SetsOnePotionPerHalfSecondOntoTheFreeSpotsAndCallsACustomerForEach) {
  // Customers land far off, so that none buys while the table fills.
  buildLevel(station("Table", "templates/trade/tables/PotionTable1.json", {0, 0, 0}), {15, 0, 28});
  ShoppingTableController* t = table();
  const int spots = static_cast<int>(t->potionDropPoints.size());
  ASSERT_EQ(spots, 4);
  inventory->AddPotion(6, Potions::potion1);
  inventory->AddPotion(3, Potions::potion2);

  player->setPosition(kAtTable);
  std::vector<double> placed;    // s, when each potion was set down
  std::vector<double> called;    // s, when each customer appeared
  std::set<std::uint32_t> seen;
  const double start = engine->time().time;
  while (engine->time().time - start < 21.0) {
    const int before = t->currentPotionCount;
    frames(1);
    if (t->currentPotionCount > before) placed.push_back(engine->time().time - start);
    for (CustomerController* c : customers()) {
      if (!seen.insert(c->gameObject().id().index).second) continue;
      called.push_back(engine->time().time - start);
      EXPECT_EQ(c->myCurrentPotion, Potions::potion1);
      EXPECT_EQ(c->potion_shelf.get(), t->potionBuyPlace.get());
    }
  }
  ASSERT_EQ(placed.size(), 4u);
  for (std::size_t i = 1; i < placed.size(); ++i) EXPECT_NEAR(placed[i] - placed[i - 1], 0.5, 1e-3);
  EXPECT_EQ(inventory->potion_1, 2);
  EXPECT_EQ(prefs->getInt("potion_1"), 2);
  EXPECT_EQ(inventory->potion_2, 3);

  // The first customer of the device comes at once, each later one 10 to 19 whole seconds after its
  // potion (give or take the frame the wait ends in).
  ASSERT_EQ(called.size(), 4u);
  EXPECT_LT(called[0] - placed[0], 0.05);
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_GE(called[i] - placed[i], 10.0 - 1e-3);
    EXPECT_LT(called[i] - placed[i], 19.0 + 0.05);
  }
  EXPECT_EQ(prefs->getInt("tuticinpref"), 1111);
}

TEST_F(ShoppingTable, EachPotionLandsOnItsSpotAndLeavingStopsThePlacingUntilThePlayerComesBack) {
  notTheFirstCustomer();
  buildLevel(station("Table", "templates/trade/tables/PotionTable1.json", {0, 0, 0}));
  ShoppingTableController* t = table();
  inventory->AddPotion(3, Potions::potion1);
  player->setPosition(kAtTable);
  frames(2);
  ASSERT_EQ(t->currentPotionCount, 1);
  player->setPosition(kAway);
  seconds(2.0);
  EXPECT_EQ(t->currentPotionCount, 1);
  player->setPosition(kAtTable);
  seconds(1.2);
  ASSERT_EQ(t->currentPotionCount, 3);
  ASSERT_EQ(t->potionList_Created.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const glm::vec3 spot = t->potionDropPoints[static_cast<std::size_t>(i)]->position();
    EXPECT_LT(glm::distance(t->potionList_Created[static_cast<std::size_t>(i)]->position(), spot), 1e-4f) << i;
  }
  EXPECT_EQ(inventory->potion_1, 0);
}

TEST_F(ShoppingTable, ServesOnlyTheCustomersItCalledToItsOwnBuyPlace) {
  // Customers land right inside the table's volume, so what decides is only whom the table serves.
  struct Case {
    const char* what;
    const char* shelf;
    Potions kind;
    bool special;
    bool served;
  };
  const Case cases[] = {
      {"its own customer", "Table/BuyPlace", Potions::potion1, false, true},
      {"the special customer", "Table/BuyPlace", Potions::potion1, true, false},
      {"called to another table of its kind", "Other/BuyPlace", Potions::potion1, false, false},
      {"of another kind", "Table/BuyPlace", Potions::potion2, false, false},
  };
  const glm::vec3 inside{1.0f, 0.0f, 1.2f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startOver();
    notTheFirstCustomer();
    buildLevel(station("Table", "templates/trade/tables/PotionTable1.json", {0, 0, 0}) + ",\n" +
                   station("Other", "templates/trade/tables/PotionTable1.json", {0, 0, 14}),
               inside);
    inventory->AddPotion(2, Potions::potion1);
    player->setPosition(kAtTable);
    seconds(1.0);
    player->setPosition(kAway);
    ASSERT_EQ(table()->currentPotionCount, 2);

    CustomerController* customer = customerAt(inside + glm::vec3(0, 0.5f, 0), find(c.shelf), c.kind);
    customer->special = c.special;
    customer->specialWait = c.special;  // walks at once, like a called special customer
    seconds(0.6);
    // The one served is on its way out by now; the others keep walking where they are.
    EXPECT_EQ(stateOf(*customer), c.served ? "FlyingExit" : "Walking");
    EXPECT_EQ(customer->alreadyBought, c.served);
    EXPECT_EQ(table()->currentPotionCount, c.served ? 1 : 2);
    EXPECT_EQ(table("Other")->currentPotionCount, 0);
  }
}

TEST_F(ShoppingTable, ACustomerFlyingOverItsTableIsServedOnlyOnceItWalksIn) {
  // The landing place lies beyond the table: the flight crosses the table's volume on the broom.
  buildLevel(station("Table", "templates/trade/tables/PotionTable1.json", {0, 0, 0}), {8, 0, 1});
  inventory->AddPotion(1, Potions::potion1);
  player->setPosition(kAtTable);
  seconds(0.6);
  player->setPosition(kAway);
  for (CustomerController* called : customers()) engine->destroy(&called->gameObject());  // not this test's
  frames(1);

  CustomerController* c = customerAt({-8, 1, 1}, find("Table/BuyPlace"));
  ASSERT_LT(framesUntil([&] { return stateOf(*c) == "Idle"; }), 600);
  EXPECT_FALSE(c->alreadyBought);
  EXPECT_EQ(table()->currentPotionCount, 1);
  ASSERT_LT(framesUntil([&] { return c->alreadyBought; }), 600);
  EXPECT_EQ(table()->currentPotionCount, 0);
}

TEST_F(ShoppingTable, EveryPotionKindHasATableThatTakesOnlyItsOwnKind) {
  notTheFirstCustomer();
  std::string tables;
  for (int kind = 1; kind <= 6; ++kind) {
    tables += (kind > 1 ? ",\n" : "") + station("Table" + std::to_string(kind),
                                               "templates/trade/tables/PotionTable" + std::to_string(kind) + ".json",
                                               {static_cast<float>(kind - 1) * 7.0f - 17.5f, 0, 0});
  }
  buildLevel(tables);
  for (int kind = 1; kind <= 6; ++kind) inventory->AddPotion(1, static_cast<Potions>(kind - 1));
  for (int kind = 1; kind <= 6; ++kind) {
    SCOPED_TRACE(kind);
    ShoppingTableController* t = table("Table" + std::to_string(kind));
    EXPECT_EQ(t->potion, static_cast<Potions>(kind - 1));
    EXPECT_EQ(t->moneyManager.get(), moneyAt("Table" + std::to_string(kind)).point());
    player->setPosition(find("Table" + std::to_string(kind))->position() + kAtTable);
    seconds(0.6);
    EXPECT_EQ(t->currentPotionCount, 1);
    EXPECT_EQ(inventory->CheckPotionCount(t->potion), 0);
    ASSERT_EQ(t->potionList_Created.size(), 1u);
    EXPECT_EQ(t->potionList_Created[0]->name(), "TablePotion" + std::to_string(kind));
  }
}

}  // namespace
}  // namespace bg
