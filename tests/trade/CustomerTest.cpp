// Customers: the flight in that closes the same share of the distance every frame, the landing, the
// walk to the buy place, one purchase, the slow flight out and the clean-up at the exit point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "frame/Helper.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/BoxCollider.h"
#include "trade/CustomerFlyingExitState.h"
#include "trade/MoneyManager.h"
#include "trade/ShoppingTableController.h"
#include "trade/CustomerWorld.h"
#include "trade/TradeWorld.h"
#include "support/RecordingAudio.h"

namespace bg {
namespace {

using test::MoneyWatch;
using test::CustomerWorld;

class Customers : public CustomerWorld {};

TEST_F(Customers, FlyInClosingTheirShareOfTheDistanceEachFrameAndLandWithinOneAndAQuarter) {
  // Each look flies at its own template speed; 30 m out, as from the appearance points.
  for (int look = 0; look < 3; ++look) {
    SCOPED_TRACE(look);
    startOver();
    buildLevel("");
    GameObject* landing = find("Landing");
    const glm::vec3 target = landing->position();
    CustomerController* c = customerAt(target + glm::vec3(0, 18, 24), landing, Potions::potion1, look);
    GameObject& root = c->gameObject();
    const float share = frameTime * 5.0f * c->speed;
    float before = glm::distance(root.position(), target);
    ASSERT_FLOAT_EQ(before, 30.0f);
    int flyingFrames = 0;
    for (;;) {
      frames(1);
      const float now = glm::distance(root.position(), target);
      if (stateOf(*c) != "Flying" || now == before) break;
      EXPECT_NEAR(now / before, 1.0f - share, 1e-4f);
      before = now;
      ++flyingFrames;
      ASSERT_LT(flyingFrames, 2000);
    }
    // It stops where it first comes within 1.25 m, and lands at the next frame.
    EXPECT_LT(before, 1.25f);
    EXPECT_GE(before, 1.25f * (1.0f - share));
    frames(1);
    EXPECT_EQ(stateOf(*c), "Idle");
    EXPECT_EQ(root.rotation(), glm::quat(1, 0, 0, 0));  // upright for the walk
    EXPECT_FALSE(c->ucmaSopa->activeSelf());
    EXPECT_TRUE(root.get<NavMeshAgent>()->enabled());
    frames(1);
    EXPECT_EQ(stateOf(*c), "Walking");
    EXPECT_TRUE(root.get<BoxCollider>()->enabled());
  }
}

TEST_F(Customers, OneThatStartsOnItsLandingPlaceLandsAtItsFirstFrame) {
  buildLevel("");
  GameObject* landing = find("Landing");
  CustomerController* c = customerAt(landing->position() + glm::vec3(0, 1, 0), landing);
  const glm::vec3 start = c->gameObject().position();
  frames(1);
  EXPECT_TRUE(c->animator()->triggerSet("landed"));
  EXPECT_EQ(c->gameObject().position(), start);
  frames(1);
  EXPECT_EQ(stateOf(*c), "Idle");
}

TEST_F(Customers, WalkToTheirTableBuyOnceAndFlySlowlyToAnExitPointWhereTheyGo) {
  buildLevel(station("Table", "templates/trade/tables/PotionTable1.json", {0, 0, 0}) + ",\n" + test::kListenerJson);
  auto* table = find("Table")->get<ShoppingTableController>();
  inventory->AddPotion(1, Potions::potion1);
  const auto heard = [&](const char* clip) { return test::countOf(test::soundsPlayed(*engine), clip); };
  player->setPosition({0, 0, -1.8f});

  // The first customer of a device is called at once.
  ASSERT_LT(framesUntil([&] { return !customers().empty(); }), 5);
  EXPECT_TRUE(prefs->hasKey("tuticinpref"));
  CustomerController* c = customers().front();
  GameObject* root = &c->gameObject();
  const ObjRef customerRef = root->ref();
  const ObjRef potion = table->potionList_Created.at(0);
  player->setPosition({0, 0, -20});  // the player leaves; the sale needs no player

  ASSERT_LT(framesUntil([&] { return c->alreadyBought; }), 3000);
  EXPECT_EQ(heard("potionOnTable"), 1) << "the potion set down clinks";
  EXPECT_EQ(heard("broomArrive"), 1) << "the broom touches down once";
  EXPECT_EQ(heard("broomLeave"), 0);
  EXPECT_EQ(stateOf(*c), "Walking");
  EXPECT_LT(glm::distance(root->position(), table->potionBuyPlace->position()), 3.0f);
  EXPECT_EQ(table->currentPotionCount, 0);
  EXPECT_TRUE(table->potionList_Created.empty());
  EXPECT_FALSE(root->get<BoxCollider>()->enabled());

  // The potion reaches the customer in 0.2 s and goes at 0.4 s, with the money.
  MoneyWatch& money = moneyAt("Table");
  ASSERT_EQ(money.point(), table->moneyManager.get()) << "the table pays at its own drop point";
  const std::uint64_t sale = engine->time().frameCount;
  frames(11);
  EXPECT_LT(glm::distance(potion->position(), root->position()), 1e-3f);
  ASSERT_LT(framesUntil([&] { return !Helper::Alive(potion); }), 20);
  ASSERT_LT(framesUntil([&] { return money.firstPieceFrame.has_value(); }), 3);
  EXPECT_NEAR(static_cast<double>(*money.firstPieceFrame - sale) * frameTime, 0.4, 1.5 * frameTime);

  frames(2);
  ASSERT_EQ(stateOf(*c), "FlyingExit");
  EXPECT_EQ(heard("broomLeave"), 1) << "and whooshes off once";
  EXPECT_FLOAT_EQ(c->speed, CustomerController::kExitSpeed);
  EXPECT_TRUE(c->ucmaSopa->activeSelf());

  // Slowly out: each frame closes 5 x 0.03 x frame time of what is left towards one appearance point.
  const GameObject* exit = nullptr;
  for (auto& state : c->animator()->controller.states)
    for (auto& slot : state.hooks)
      if (auto* h = dynamic_cast<CustomerFlyingExitState*>(slot.hook.get())) exit = h->target_place.get();
  ASSERT_TRUE(exit == find("Sky/Spawn0") || exit == find("Sky/Spawn1"));
  glm::vec3 last = root->position();
  float before = glm::distance(last, exit->position());
  int flying = 0;
  while (customerRef.get()) {
    frames(1);
    if (GameObject* r = customerRef.get()) {
      const float now = glm::distance(r->position(), exit->position());
      EXPECT_NEAR(now / before, 1.0f - 5.0f * CustomerController::kExitSpeed * frameTime, 1e-5f);
      before = now;
      last = r->position();
    }
    ASSERT_LT(flying++, 5000);
  }
  EXPECT_LT(glm::distance(last, exit->position()), 0.5f);
  EXPECT_GT(flying, 1000);  // about half a minute on its broom
  EXPECT_EQ(money.pieces(), 5) << "one sale, five pieces";
  EXPECT_TRUE(customers().empty());
}

TEST_F(Customers, AHundredThatHaveLeftLeaveNothingBehind) {
  buildLevel("");
  const std::size_t objects = engine->objectCount();
  const std::size_t routines = engine->routineCount();
  for (int i = 0; i < 100; ++i) {
    CustomerController* c = CustomerController::CreateAtRandomSpawn(*engine);
    ASSERT_NE(c, nullptr);
    c->potion_shelf = find("Landing");
  }
  ASSERT_LT(framesUntil([&] {
              auto all = customers();
              return std::all_of(all.begin(), all.end(), [](auto* c) { return stateOf(*c) == "Walking"; });
            }),
            3000);
  for (CustomerController* c : customers()) c->SetWalking(false);
  ASSERT_LT(framesUntil([&] { return customers().empty(); }), 6000);
  frames(1);
  EXPECT_EQ(engine->objectCount(), objects);
  EXPECT_EQ(engine->routineCount(), routines);
}

}  // namespace
}  // namespace bg
