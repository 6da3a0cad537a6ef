// The special order: announced by the event, open two seconds later, nine raw materials in, the item
// made once, handed to the special customer, 20 money pieces and the camera show; never a second time.
#include <gtest/gtest.h>

#include "frame/Events.h"
#include "frame/Helper.h"
#include "platform/services/VirtualCamera.h"
#include "platform/visual/SpriteRenderer.h"
#include "production/SpecialKazanController.h"
#include "trade/CustomerWorld.h"

namespace bg {
namespace {

using test::MoneyWatch;
using test::CustomerWorld;

class SpecialOrder : public CustomerWorld {
 protected:
  static constexpr glm::vec3 kAtCauldron{0, 0, 8.0f};  // inside the cauldron's volume, clear of its pot
  static constexpr glm::vec3 kAway{0, 0, -20};

  void buildOrderLevel() {
    buildLevel(station("Cauldron", "templates/production/SpecialCauldron.json", {0, 0, 10}) +
                   R"(, {"template": "templates/player/CameraRig.json"})",
               {6, 0, 12});
    cauldron = find("Cauldron")->get<SpecialKazanController>();
  }
  void stock(int bees, int bones, int flowers) {
    inventory->AddMaterial(bees, MaterialType::frog);
    inventory->AddMaterial(bones, MaterialType::bone);
    inventory->AddMaterial(flowers, MaterialType::flower);
  }
  /// The player walks in, stays `s` seconds and walks off again.
  void visit(double s) {
    player->setPosition(kAtCauldron);
    seconds(s);
    player->setPosition(kAway);
    frames(2);
  }
  void expectInside(int bees, int bones, int flowers) {
    EXPECT_EQ(cauldron->materialOne_InMachine, bees);
    EXPECT_EQ(cauldron->materialTwo_InMachine, bones);
    EXPECT_EQ(cauldron->materialThird_InMachine, flowers);
  }

  SpecialKazanController* cauldron = nullptr;
};

TEST_F(SpecialOrder, FromTheEventThroughNineMaterialsToTheHandOverThePaymentAndTheCameraShow) {
  buildOrderLevel();
  stock(5, 4, 3);
  MoneyWatch& money = moneyAt("Cauldron");
  auto* show = find("CameraRig/Show1")->get<VirtualCamera>();
  const int restPriority = show->priority;

  visit(1.0);  // dormant: nothing is taken
  expectInside(0, 0, 0);
  EXPECT_EQ(inventory->beeCount, 5);

  Events::SpecialAnimalStarted.raise();
  const double announced = engine->time().time;
  auto since = [&] { return engine->time().time - announced; };
  EXPECT_EQ(cauldron->spriteHolder->sprite.name, "crown");
  EXPECT_TRUE(find("Cauldron/Hint")->activeSelf());

  ASSERT_LT(framesUntil([&] { return !customers().empty(); }), 70);
  EXPECT_NEAR(since(), 1.0, 0.02);
  CustomerController* special = customers().front();
  const ObjRef specialRef = special->gameObject().ref();
  EXPECT_TRUE(special->special);
  EXPECT_EQ(special->potion_shelf.get(), find("Cauldron/BuyPlace"));
  frames(1);
  EXPECT_TRUE(special->uiOzelHayvan->activeSelf());  // marked while it heads for its landing place

  visit(0.5);  // announced, not yet open: still nothing is taken
  expectInside(0, 0, 0);

  seconds(0.6);
  ASSERT_TRUE(cauldron->isSpecialAnimalStarted);
  player->setPosition(kAtCauldron);
  ASSERT_LT(framesUntil([&] { return cauldron->oneTime; }), 120);
  const double made = since();
  const std::uint64_t madeFrame = engine->time().frameCount;
  player->setPosition(kAway);
  expectInside(3, 3, 3);
  EXPECT_EQ(inventory->beeCount, 2);
  EXPECT_EQ(inventory->boneCount, 1);
  EXPECT_EQ(inventory->flowerCount, 0);
  EXPECT_EQ(prefs->getInt("flowerCount"), 0);
  GameObject* item = cauldron->itemInstantiated.get();
  ASSERT_NE(item, nullptr);
  EXPECT_LT(glm::distance(item->position(), find("Cauldron/DropPoint")->position() + glm::vec3(0, 2.75f, 0)), 1e-4f);
  EXPECT_FALSE(find("Cauldron/Icon")->activeSelf());
  seconds(0.3);
  EXPECT_NEAR(item->localScale().x, 1.0f, 1e-4f);

  // The special customer waits at landing place 0, turned back, until it is called 2.5 s later.
  EXPECT_EQ(stateOf(*special), "Idle");
  EXPECT_LT(glm::distance(special->gameObject().position(), find("Landing")->position()), 1.25f);
  EXPECT_NEAR(special->gameObject().eulerAngles().y, 180.0f, 1e-3f);
  ASSERT_LT(framesUntil([&] { return special->specialWait; }), 200);
  EXPECT_NEAR(since() - made, 2.5, 0.05);
  EXPECT_EQ(money.pieces(), 0);

  // It walks over and takes the item, which goes 0.21 s later; 0.24 s after the hand-over it leaves.
  const ObjRef itemRef = item->ref();
  ASSERT_LT(framesUntil([&] { return special->alreadyBought; }), 300);
  const double handedOver = since();
  ASSERT_LT(framesUntil([&] { return !Helper::Alive(itemRef); }), 20);
  EXPECT_NEAR(since() - handedOver, 0.21, 0.03);
  ASSERT_LT(framesUntil([&] { return stateOf(*special) == "FlyingExit"; }), 30);
  EXPECT_NEAR(since() - handedOver, 0.24, 0.05);
  EXPECT_FALSE(special->uiOzelHayvan->activeSelf());

  // 20 pieces, 3 s after the item.
  ASSERT_TRUE(money.firstPieceFrame.has_value());
  EXPECT_NEAR(static_cast<double>(*money.firstPieceFrame - madeFrame) * frameTime, 3.0, 0.05);

  // The camera show: 3 s at priority 15 from 9.5 s after the event.
  framesUntil([&] { return since() >= 9.45; });
  EXPECT_EQ(show->priority, restPriority);
  seconds(0.1);
  EXPECT_EQ(show->priority, 15);
  seconds(3.0);
  EXPECT_EQ(show->priority, 1);

  // Done for good: walking in with more moves nothing, and a second announcement brings no one.
  stock(3, 3, 3);
  Events::SpecialAnimalStarted.raise();
  visit(2.5);
  expectInside(3, 3, 3);
  EXPECT_EQ(inventory->flowerCount, 3);
  for (CustomerController* c : customers()) EXPECT_EQ(c->gameObject().ref(), specialRef);
  EXPECT_EQ(money.pieces(), 20) << "one payment of twenty pieces";
}

TEST_F(SpecialOrder, CapsOfThreeTakeExactlyThreeOfEachAndCompleteTheOrder) {
  struct Case {
    const char* what;
    int bees, bones, flowers;
    int flowersLater;  // brought on a second visit
  };
  const Case cases[] = {
      {"exactly three of each", 3, 3, 3, 0},
      {"a larger stock", 10, 10, 10, 0},
      {"the third material brought later", 5, 4, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startOver();
    buildOrderLevel();
    EXPECT_EQ(cauldron->maxFlowerCount, 3);
    EXPECT_EQ(cauldron->maxSecondMaterialCount, 3);
    EXPECT_EQ(cauldron->maxThirdMaterialCount, 3);
    stock(c.bees, c.bones, c.flowers);
    Events::SpecialAnimalStarted.raise();
    seconds(2.1);
    visit(2.0);
    if (c.flowersLater > 0) {
      expectInside(3, 3, 0);
      EXPECT_FALSE(cauldron->oneTime);
      inventory->AddMaterial(c.flowersLater, MaterialType::flower);
      visit(2.0);
    }
    expectInside(3, 3, 3);
    EXPECT_TRUE(cauldron->oneTime);
    EXPECT_EQ(inventory->beeCount, c.bees - 3);
    EXPECT_EQ(inventory->boneCount, c.bones - 3);
    EXPECT_EQ(inventory->flowerCount, c.flowers + c.flowersLater - 3);
  }
}

}  // namespace
}  // namespace bg
