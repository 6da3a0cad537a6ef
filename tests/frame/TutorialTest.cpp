// Tutorial guidance: the closers' order rule through real trigger entries, steps restored from the
// store at the first frame, and the guides the controller and the closers switch.
#include <gtest/gtest.h>

#include "frame/TutorialCloser.h"
#include "frame/TutorialController.h"
#include "frame/UISecondManager.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "support/GameFixture.h"

namespace bg {
namespace {

class Tutorial : public test::GameFixture {
 protected:
  // A closer volume at x = 10 with its guide, and a kinematic "Player" capsule standing away from it.
  TutorialCloser* closer(const std::string& nameForSave, const std::string& onceki) {
    // The guide is live from the start, whereas the closer stays staged until its collider, keys
    // and listener are set, because it looks at the store on its first frame.
    GameObject* guide = engine->create("Guide");
    GameObject* o = engine->createStaged("Closer");
    o->setPosition({10, 0, 0});
    auto* box = o->add<BoxCollider>();
    box->trigger = true;
    // A cube of side 2 around x = 10 reaches from 9 to 11, so the player at the origin starts
    // outside it.
    box->size = glm::vec3(2.0f);
    auto* c = o->add<TutorialCloser>();
    c->tutorialCloser = ObjRef(guide);
    c->nameForSave = nameForSave;
    c->onceki = onceki;
    c->nextObjectOpener.addListener([this] { ++opened; });
    engine->place(o);
    player = engine->createStaged("Player");
    player->setTag("Player");
    player->add<CapsuleCollider>();
    player->add<Rigidbody>()->isKinematic = true;
    engine->place(player);
    frames(1);
    return c;
  }
  void walkIn() {
    player->setPosition({10, 0, 0});
    // A few frames, so that the physics step sees the new position and reports the trigger entry.
    frames(3);
  }
  void walkOut() {
    player->setPosition({0, 0, 0});
    frames(3);
  }
  GameObject* player = nullptr;
  int opened = 0;
};

TEST_F(Tutorial, CloserFiresTheNextStepOnlyInOrderAndOnlyOnce) {
  struct Case {
    bool previousDone, ownDone;
    // The next step opens only when the previous step is recorded and this one is not, which is
    // the first case alone.
    int fires;
  };
  int round = 0;
  for (const Case& c : {Case{true, false, 1}, Case{false, false, 0}, Case{true, true, 0}, Case{false, true, 0}}) {
    reopen();
    opened = 0;
    // The store outlives reopen(), so each round has keys of its own.
    const std::string previous = "step1_" + std::to_string(round), own = "step2_" + std::to_string(round);
    ++round;
    // A step counts as done when its key exists. The stored value is 0, the same as getInt gives
    // below, so only hasKey can tell a recorded step from a missing one.
    if (c.previousDone) prefs->setInt(previous, 0);
    if (c.ownDone) prefs->setInt(own, 0);
    closer(own, previous);
    GameObject* guide = find("Guide");
    EXPECT_EQ(guide->activeSelf(), !(c.previousDone && c.ownDone));  // a step done in order stays closed

    walkIn();
    // Walking in hides the guide and records the step in all four cases, even where nothing is
    // opened. A step entered out of order is thus used up, and the second entry below does not
    // fire it either.
    EXPECT_FALSE(guide->activeSelf());
    EXPECT_EQ(opened, c.fires) << "previous " << c.previousDone << ", own " << c.ownDone;
    EXPECT_TRUE(prefs->hasKey(own));
    EXPECT_EQ(prefs->getInt(own), 0);

    walkOut();
    walkIn();  // later entries find the step recorded
    EXPECT_EQ(opened, c.fires);
  }
}

TEST_F(Tutorial, OnlyThePlayerClosesAStep) {
  closer("step2", "step1");
  // With the previous step recorded and this one still open, a player entering would fire it. The
  // tag is then the only thing that holds the customer back.
  prefs->setInt("step1", 0);
  GameObject* customer = engine->createStaged("Customer");
  customer->setTag("Customer");
  customer->add<CapsuleCollider>();
  customer->add<Rigidbody>()->isKinematic = true;
  // Placed inside the volume from the beginning, with the same collider and kinematic body as the
  // player.
  customer->setPosition({10, 0, 0});
  engine->place(customer);
  frames(3);
  EXPECT_TRUE(find("Guide")->activeSelf());
  EXPECT_FALSE(prefs->hasKey("step2"));
  EXPECT_EQ(opened, 0);
}

class TutorialGuides : public test::GameFixture {
 protected:
  TutorialController* build() {
    GameObject* root = engine->createStaged("Tutorial");
    auto* tc = root->add<TutorialController>();
    // Pairs each guide's object name with the controller field that refers to it, so one loop
    // creates and wires all four before the controller is placed.
    for (auto [name, field] : {std::pair{"FirstBuy_LR", &TutorialController::FirstBuy_LR},
                               std::pair{"GoToFlowers", &TutorialController::GoToFlowers},
                               std::pair{"agacLR", &TutorialController::agacLR},
                               std::pair{"kazanLR", &TutorialController::kazanLR}}) {
      GameObject* g = engine->createStaged(name, root);
      // The tree and cauldron guides start hidden and the other two shown, so each test can see a
      // change in the direction it expects.
      g->setActive(std::string(name) != "agacLR" && std::string(name) != "kazanLR");
      tc->*field = ObjRef(g);
    }
    engine->place(root);
    GameObject* inv = engine->createStaged("Inventory");
    inventory = inv->add<UISecondManager>();
    engine->place(inv);
    GameObject* c = engine->createStaged("Closer");
    // This closer has no collider and is not walked into; the test calls its method directly.
    sender = c->add<TutorialCloser>();
    engine->place(c);
    frames(1);
    return tc;
  }
  UISecondManager* inventory = nullptr;
  TutorialCloser* sender = nullptr;
};

TEST_F(TutorialGuides, BoughtFirstAreaHidesItsGuideFromTheFirstFrame) {
  TutorialController* tc = build();
  EXPECT_TRUE(tc->FirstBuy_LR->activeSelf());
  EXPECT_EQ(TutorialController::instance.get(), tc);

  // The first build ran without this key and kept the guide visible. The store outlives reopen(),
  // so the second controller finds the key on its first frame.
  prefs->setInt("firstareaflower", 1);
  reopen();  // as after a restart
  tc = build();
  EXPECT_FALSE(tc->FirstBuy_LR->activeSelf());
  tc->CloseFlowerLR();
  EXPECT_FALSE(tc->GoToFlowers->activeSelf());
}

TEST_F(TutorialGuides, PlayerIsSentToTheTreesUntilTenLogsThenToTheCauldron) {
  TutorialController* tc = build();
  // Nine logs are one short of the limit, and one more makes exactly ten, so the test pins ten
  // itself as enough.
  inventory->AddMaterial(9, MaterialType::woodenLog);
  sender->SendPlayerToTheKazan();
  EXPECT_TRUE(tc->agacLR->activeSelf());
  EXPECT_FALSE(tc->kazanLR->activeSelf());
  // Switched off by hand, so the last check shows that the second call does not turn the tree
  // guide on again.
  tc->agacLR->setActive(false);
  inventory->AddMaterial(1, MaterialType::woodenLog);
  sender->SendPlayerToTheKazan();
  EXPECT_TRUE(tc->kazanLR->activeSelf());
  EXPECT_FALSE(tc->agacLR->activeSelf());
}

}  // namespace
}  // namespace bg
