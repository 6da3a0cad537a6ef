// The character's gathering: the probe's first hit picks the tool and starts plant and bone runs, the
// axe cuts a tree only by entering its trunk, and the bee catcher starts and cancels a catch.
#include <gtest/gtest.h>

#include <string>

#include "gathering/BeeController.h"
#include "gathering/CollectibleController.h"
#include "gathering/CollectibleRespawn.h"
#include "gathering/GatheringWorld.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/ui/Slider.h"
#include "platform/visual/MeshRenderer.h"
#include "player/AxeController.h"
#include "player/CheckAroundCollectable.h"
#include "player/PlayerBeeCatcher.h"

namespace bg {
namespace {

using test::GatheringWorld;

class Probe : public GatheringWorld {
 protected:
  // The character's tools in its hand, the probe, the axe's volume and the bee catcher's own child.
  void buildCharacter(glm::vec3 at = {0, 0, 0}) {
    buildWorld(at);
    anim = player->add<Animator>();
    anim->setController(controllerWith({"kazmaAnim"}));
    auto* hand = engine->create("Hand", player);
    hand->setLocalPosition({0.5f, 1.2f, 0.5f});
    stick = engine->create("Stick", hand);
    axe = engine->create("Axe", hand);
    auto* blade = axe->add<BoxCollider>();
    blade->trigger = true;
    blade->size = {0.4f, 0.4f, 0.4f};
    axe->add<AxeController>();
    sickle = engine->create("Sickle", hand);
    net = engine->create("Net", hand);
    for (auto* t : {axe, sickle, net}) t->setActive(false);
    probe = player->add<CheckAroundCollectable>();
    probe->layerMask = LayerMask::of({kStarterLayer});
    probe->stick = stick->ref();
    probe->axe = axe->ref();
    probe->sickle = sickle->ref();
    probe->butterflyCatcher = net->ref();
    auto* catcherObject = engine->create("BeeCatcher", player);
    auto* volume = catcherObject->add<SphereCollider>();
    volume->trigger = true;
    volume->center = {0, 1, 0};
    volume->radius = 0.5f;
    auto* catcher = catcherObject->add<PlayerBeeCatcher>();
    catcher->staff = stick->ref();
    catcher->butterflyCatcher = net->ref();
    catcher->anim = Ref<Animator>(anim);
    frames(1);
  }
  GameObject* starter(const std::string& name, const std::string& tag, glm::vec3 at, int layer = kStarterLayer) {
    auto* o = engine->create(name);
    o->setTag(tag);
    o->setLayer(layer);
    o->setPosition(at);
    auto* box = o->add<BoxCollider>();
    box->trigger = true;
    box->center = {0, 0.6f, 0};
    box->size = {1.2f, 1.2f, 1.2f};
    return o;
  }
  // A plant under a starter, as the level has them.
  CollectibleController* plant(GameObject* spot, MaterialType material) {
    auto* o = engine->createStaged("Plant", spot);
    o->add<MeshRenderer>();
    auto* c = o->add<CollectibleController>();
    c->instantiateMaterial = pieceTemplate(material);
    c->woodenLogTransforms = {o->ref()};
    o->add<CollectibleRespawn>()->respawnTime = 30.0f;
    engine->place(o, spot);
    return c;
  }
  std::string tools() const {
    std::string s;
    for (auto* t : {stick, axe, sickle, net})
      if (t->activeSelf()) s += (s.empty() ? "" : "+") + t->name();
    return s;
  }

  Animator* anim = nullptr;
  CheckAroundCollectable* probe = nullptr;
  GameObject *stick = nullptr, *axe = nullptr, *sickle = nullptr, *net = nullptr;
};

TEST_F(Probe, TheFirstHitPicksTheToolAndAnyHitSwings) {
  struct Case {
    const char* tag;
    int layer;
    const char* tools;
    bool swing;
  };
  const Case cases[] = {
      {nullptr, kStarterLayer, "Stick", false},
      // A starter shows its tool over the staff; only a step with no hit puts the net away.
      {"TreeAnimStarter", kStarterLayer, "Axe+Net", true},
      {"MushroomAnimStarter", kStarterLayer, "Sickle+Net", true},
      {"FlowerAnimStarter", kStarterLayer, "Sickle+Net", true},
      {"boneAnimStarter", kStarterLayer, "Axe+Net", true},
      {"TreeAnimStarter", 0, "Stick", false},           // a starter off the probe's layers is not there
      {"Untagged", kStarterLayer, "Stick+Net", true},   // tools untouched, the swing still plays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag ? c.tag : "nothing in reach");
    startOver();
    buildCharacter();
    net->setActive(true);  // left in hand by a bee, to see what the probe changes
    if (c.tag) starter("Thing", c.tag, {0, 0, 2}, c.layer);
    frames(2);
    EXPECT_EQ(tools(), c.tools);
    EXPECT_EQ(anim->getBool("kazmaAnim"), c.swing);
  }
}

TEST_F(Probe, OnlyTheNearestPlantIsPickedAndTheOtherOnceItIsFirst) {
  buildCharacter();
  GameObject* nearSpot = starter("Near", "MushroomAnimStarter", {0, 0, 1.5f});
  GameObject* farSpot = starter("Far", "FlowerAnimStarter", {0, 0, 2.6f});
  CollectibleController* nearPlant = plant(nearSpot, MaterialType::mushroom);
  CollectibleController* farPlant = plant(farSpot, MaterialType::flower);
  frames(10);
  EXPECT_FALSE(nearPlant->oneTime);
  EXPECT_TRUE(farPlant->oneTime);
  EXPECT_EQ(tools(), "Sickle");
  // The near starter goes off 0.35 s after the first contact; the far plant is first from then on.
  frames(20);
  EXPECT_FALSE(farPlant->oneTime);
  seconds(2.5);
  EXPECT_EQ(inventory->mushroomCount, 1);
  EXPECT_EQ(inventory->flowerCount, 1);
  EXPECT_EQ(tools(), "Stick");
  EXPECT_FALSE(anim->getBool("kazmaAnim"));
}

TEST_F(Probe, APlantRunGoesOnWhenTheCharacterWalksAway) {
  buildCharacter();
  GameObject* spot = starter("Spot", "MushroomAnimStarter", {0, 0, 2});
  CollectibleController* mushroom = plant(spot, MaterialType::mushroom);
  frames(2);
  ASSERT_FALSE(mushroom->oneTime);
  player->setPosition({-10, 0, -10});
  frames(2);
  EXPECT_EQ(tools(), "Stick");
  EXPECT_TRUE(mushroom->gameObject().get<MeshRenderer>()->enabled());
  frames(20);  // 0.35 s after the first contact
  EXPECT_FALSE(mushroom->gameObject().get<MeshRenderer>()->enabled());
  EXPECT_FALSE(spot->get<BoxCollider>()->enabled());
  seconds(2.5);
  EXPECT_EQ(inventory->mushroomCount, 1);
}

TEST_F(Probe, TheAxeCutsATreeOnlyByEnteringItsTrunk) {
  struct Case {
    float trunkWidth;  // m; a thin trunk is out of the axe's reach where the character stands
    int hits;
  };
  for (const Case& c : {Case{1.6f, 2}, Case{0.3f, 0}}) {
    SCOPED_TRACE(testing::Message() << "trunk " << c.trunkWidth << " m");
    startOver();
    buildCharacter();
    auto* tree = engine->createStaged("Tree");
    tree->setLocalPosition({0, 0, 1.5f});
    auto* body = tree->add<CapsuleCollider>();
    body->radius = 0.3f;
    auto* trunk = engine->createStaged("Trunk", tree);
    trunk->setTag("Tree");
    auto* trunkBox = trunk->add<BoxCollider>();
    trunkBox->trigger = true;
    trunkBox->center = {0, 1.2f, 0};
    trunkBox->size = {c.trunkWidth, 2.4f, c.trunkWidth};
    auto* controller = trunk->add<CollectibleController>();
    controller->instantiateMaterial = pieceTemplate(MaterialType::woodenLog);
    controller->woodenLogTransforms = {trunk->ref(), trunk->ref()};
    trunk->add<CollectibleRespawn>()->respawnTime = 20.0f;
    auto* startBox = engine->createStaged("Starter", tree);
    startBox->setTag("TreeAnimStarter");
    startBox->setLayer(kStarterLayer);
    auto* startVolume = startBox->add<BoxCollider>();
    startVolume->trigger = true;
    startVolume->size = {2.4f, 2, 2.4f};
    // Something else the swing passes through: ignored.
    auto* bush = engine->create("Bush");
    bush->setPosition({0.5f, 1.2f, 0.5f});
    bush->add<BoxCollider>()->trigger = true;
    engine->place(tree);

    seconds(4.0);
    EXPECT_EQ(tools(), "Axe");
    EXPECT_TRUE(anim->getBool("kazmaAnim"));
    EXPECT_EQ(inventory->woodCount, 2 * c.hits);
    EXPECT_EQ(body->enabled(), c.hits < 2);
  }
}

TEST_F(Probe, TheBeeCatcherCatchesWhileInsideAndCancelsOnLeaving) {
  buildCharacter({0, 0, -10});
  auto* beeObject = engine->createStaged("Bee");
  beeObject->setTag("BeaAnimStarter");
  beeObject->setLocalPosition({0, 0, 0});
  auto* volume = beeObject->add<BoxCollider>();
  volume->trigger = true;
  volume->center = {0, 1, 0};
  volume->size = {2, 2, 2};
  auto* bee = beeObject->add<BeeController>();
  bee->waitTimeTemp = 1.0f;
  engine->createStaged("Body", beeObject);
  auto* fill = engine->createStaged("Fill", beeObject)->add<Slider>();
  engine->place(beeObject);
  frames(1);

  player->setPosition({0, 0, 0});
  frames(30);
  EXPECT_EQ(tools(), "Net");  // the probe found nothing and showed the staff; the catcher wins
  EXPECT_TRUE(fill->gameObject().activeSelf());
  EXPECT_GT(fill->value, 0.3f);
  player->setPosition({0, 0, -10});
  frames(2);
  EXPECT_EQ(fill->value, 0.0f);
  EXPECT_FALSE(fill->gameObject().activeSelf());
  EXPECT_EQ(tools(), "Stick");
  seconds(2.0);
  EXPECT_EQ(inventory->beeCount, 0);

  player->setPosition({0, 0, 0});
  seconds(1.5);
  EXPECT_EQ(inventory->beeCount, 1);
  EXPECT_EQ(beeObject->tag(), "Untagged");
  seconds(3.0);  // still inside while the bee is away: nothing more
  EXPECT_EQ(inventory->beeCount, 1);
  EXPECT_EQ(tools(), "Stick");
}

}  // namespace
}  // namespace bg
