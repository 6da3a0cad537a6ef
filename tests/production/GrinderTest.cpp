// The grinders as the level's templates build them: raw units fly in one per 0.2 s while the player
// stands at the intake, a tick every 0.75 s turns one into a piece that lands on the pile 1.25 s later,
// a full pile holds the machine up until it is emptied, and butterflies wait on the machine until
// their piece is made. Whatever the player does, no unit is lost or made twice and no count goes
// below zero.
#include <gtest/gtest.h>

#include <string>

#include "frame/GM.h"
#include "gathering/GatheringWorld.h"
#include "gathering/InstantiatedSingleMaterials.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/Clips.h"
#include "platform/anim/Animator.h"
#include "platform/core/Random.h"
#include "platform/ui/Text.h"
#include "player/RotateArounZ.h"
#include "production/MaterialDropperFirstSection.h"

namespace bg {
namespace {

constexpr int kFramesPerSecond = 60;
const glm::vec3 kAway{0, 0, -9};
const glm::vec3 kAtIntake{0, 0, -1.6f};  // inside the station volume of a grinder at the origin
const glm::vec3 kOnPile{3.3f, 0, 0};     // inside its pile's volume

class Grinder : public test::GatheringWorld {
 protected:
  /// Loads a scene of `objects` (a JSON array, templates from the game's levels), then the code-built
  /// player and inventory away from the machines. The scene's first frame is frame 0 of `sinceLoad`.
  void load(const std::string& objects) {
    copyGameTemplates();
    writeOneScene(objects);
    useBuild(0);
    frames(1);
    loadFrame = engine->time().frameCount;
    buildWorld(kAway);
  }
  MaterialDropperFirstSection& grinder(const std::string& path) {
    GameObject* o = find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o->get<MaterialDropperFirstSection>();
  }
  static InstantiatedSingleMaterials& pile(MaterialDropperFirstSection& g) { return *g.instantiatedSingleMaterials; }
  static bool bladesTurning(MaterialDropperFirstSection& g) {
    bool all = true;
    for (auto& b : g.rotationAnimations) all = all && b->enabled();
    return all && g.particleEffect->activeSelf();
  }
  /// The grinder's hum: a loop that runs exactly while the blades turn.
  bool humming(MaterialDropperFirstSection& g) { return AudioSystem::of(*engine).loopRunning(g, clip::grinderLoop); }
  static std::string label(MaterialDropperFirstSection& g) { return g.materiCountText->text; }
  int sinceLoad() const { return static_cast<int>(engine->time().frameCount - loadFrame); }
  void walkTo(glm::vec3 p) { player->setPosition(p); }

  std::uint64_t loadFrame = 0;
};

TEST_F(Grinder, EveryGrinderTemplateFindsItsPartsAndYieldsItsOwnIngredient) {
  struct Case {
    const char* name;
    MaterialType takes;
    SingleMaterialType yields;
    bool switchedOn;  // the bone grinder waits for the rope
  };
  const Case cases[] = {{"FlowerGrinder", MaterialType::flower, SingleMaterialType::singleFlower, true},
                        {"MushroomGrinder", MaterialType::mushroom, SingleMaterialType::singleMushroom, true},
                        {"HoneyGrinder", MaterialType::frog, SingleMaterialType::singleHoney, true},
                        {"WingGrinder", MaterialType::butterfly, SingleMaterialType::singleWing, true},
                        {"BoneGrinder", MaterialType::bone, SingleMaterialType::singleBone, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startOver();
    load(std::string(R"([{"template": "templates/production/)") + c.name + R"(.json"}])");
    MaterialDropperFirstSection& g = grinder(c.name);
    EXPECT_EQ(g.materialType, c.takes);
    ASSERT_TRUE(g.instantiatedSingleMaterials);
    EXPECT_EQ(pile(g).singleMaterialType, c.yields);
    EXPECT_EQ(pile(g).deneme.get(), &g);
    EXPECT_TRUE(g.anim && g.materiCountText && g.sphireTransform && g.targetPosOfGristeds);
    EXPECT_EQ(g.rotationAnimations.size(), 2u);
    EXPECT_FALSE(bladesTurning(g));
    EXPECT_FALSE(g.particleEffect->activeSelf());
    EXPECT_EQ(g.gameObject().get<BoxCollider>()->enabled(), c.switchedOn);
    g.gameObject().get<BoxCollider>()->setEnabled(true);
    inventory->AddMaterial(3, c.takes);
    walkTo(kAtIntake);
    seconds(5.0);
    EXPECT_EQ(inventory->CheckMaterial(c.takes), 0);
    EXPECT_EQ(pile(g).singleCreatedMaterialCount, 3);
    // No piece on its way to the pile passes through the intake volume: its leaving would stop the
    // blades under the player's nose (butterfly pieces stop them on purpose).
    if (c.takes != MaterialType::butterfly) { EXPECT_TRUE(bladesTurning(g)); }
    walkTo(kOnPile);
    seconds(1.0);
    EXPECT_EQ(inventory->CheckSingleMaterial(c.yields), 3);
  }
}

TEST_F(Grinder, TakesOneUnitPerFifthOfASecondWhileThePlayerStaysAndSpinsUntilASecondAfterLeaving) {
  load(R"([{"template": "templates/production/FlowerGrinder.json"}])");
  MaterialDropperFirstSection& g = grinder("FlowerGrinder");
  EXPECT_FALSE(bladesTurning(g));

  // Empty-handed: nothing starts.
  walkTo(kAtIntake);
  frames(30);
  EXPECT_FALSE(bladesTurning(g));
  EXPECT_FALSE(humming(g));
  EXPECT_EQ(g.flowerCount_InMachine, 0);
  walkTo(kAway);
  frames(70);

  inventory->AddMaterial(3, MaterialType::flower);
  inventory->AddMaterial(2, MaterialType::mushroom);
  walkTo(kAtIntake);
  int entered = -1, emptied = -1, firstTake = -1;
  for (int f = 0; f < 60; ++f) {
    frames(1);
    if (entered < 0 && bladesTurning(g)) entered = f;
    if (firstTake < 0 && inventory->flowerCount < 3) firstTake = f;
    if (emptied < 0 && inventory->flowerCount == 0) emptied = f;
  }
  ASSERT_GE(entered, 0);
  EXPECT_EQ(firstTake - entered, 12);  // 0.2 s
  EXPECT_EQ(emptied - entered, 36);    // all three within 0.6 s
  EXPECT_EQ(inventory->mushroomCount, 2);
  EXPECT_EQ(prefs->getInt("flowerCount"), 0);
  // The production tick runs meanwhile: every unit is in the machine, being made or on the pile.
  EXPECT_EQ(g.flowerCount_InMachine + g.PiecesInMaking() + pile(g).singleCreatedMaterialCount, 3);

  // Nothing left to take, yet the blades turn on while the player stays.
  frames(2 * kFramesPerSecond);
  EXPECT_TRUE(bladesTurning(g));
  EXPECT_TRUE(humming(g));
  walkTo(kAway);
  frames(55);
  EXPECT_TRUE(bladesTurning(g));
  EXPECT_TRUE(humming(g));
  frames(10);
  EXPECT_FALSE(bladesTurning(g));
  EXPECT_FALSE(humming(g));
}

TEST_F(Grinder, EachTickMakesOnePieceThatLandsOnThePileAndShowsOnTheLabel) {
  load(R"([{"template": "templates/production/FlowerGrinder.json"}])");
  MaterialDropperFirstSection& g = grinder("FlowerGrinder");
  InstantiatedSingleMaterials& p = pile(g);
  Animator& machine = *g.anim;
  EXPECT_EQ(label(g), "0 / 10");
  g.FlowerCount_InMachine(2);
  p.singleCreatedMaterialCount = 3;  // pieces the label knows nothing of until its next update
  EXPECT_EQ(label(g), "0 / 10");

  std::vector<int> ticks, landings;
  std::vector<std::string> labels;
  int inMachine = 2, onPile = 3;
  while (sinceLoad() < 5 * kFramesPerSecond) {
    frames(1);
    if (g.flowerCount_InMachine < inMachine) {
      ticks.push_back(sinceLoad());
      labels.push_back(label(g));
      EXPECT_TRUE(machine.getBool("isWalking"));
    }
    if (p.singleCreatedMaterialCount > onPile) {
      landings.push_back(sinceLoad());
      labels.push_back(label(g));
      // The piece appears at the spout and hops onto the pile's next slot in 0.2 s.
      GameObject* piece = p.instantiatedMaterialList.back().get();
      const glm::vec3 slot = p.instantiatedMaterialList.size() == 1 ? glm::vec3(2.8f, 0.31f, -0.65f)
                                                                     : glm::vec3(2.8f, 0.31f, 0.65f);
      EXPECT_LT(glm::distance(piece->position(), g.sphireTransform->position()), 0.3f);
      frames(12);
      EXPECT_LT(glm::distance(piece->position(), slot), 1e-3f);
      EXPECT_EQ(piece->localScale(), glm::vec3(1.0f));
    }
    inMachine = g.flowerCount_InMachine;
    onPile = p.singleCreatedMaterialCount;
  }
  // First tick 1 s after the first frame, then every 0.75 s; each piece lands 1.25 s after its tick.
  EXPECT_EQ(ticks, (std::vector<int>{60, 105}));
  EXPECT_EQ(landings, (std::vector<int>{135, 180}));
  EXPECT_EQ(labels, (std::vector<std::string>{"3 / 10", "3 / 10", "4 / 10", "5 / 10"}));
  EXPECT_EQ(p.instantiatedMaterialList.size(), 2u);
  EXPECT_FALSE(machine.getBool("isWalking"));  // the next tick found the machine empty
}

TEST_F(Grinder, AFullPileHoldsTheMachineUpUntilThePlayerEmptiesIt) {
  load(R"([{"template": "templates/production/FlowerGrinder.json"}])");
  MaterialDropperFirstSection& g = grinder("FlowerGrinder");
  InstantiatedSingleMaterials& p = pile(g);
  g.maxFlowerCount = 4;
  g.FlowerCount_InMachine(6);
  // Two ticks pass the limit test before the first piece lands, so the pile reaches the limit itself.
  seconds(8.0);
  EXPECT_EQ(p.singleCreatedMaterialCount, 4);
  EXPECT_EQ(g.flowerCount_InMachine, 2);
  EXPECT_EQ(label(g), "4 / 10");
  EXPECT_FALSE(g.anim->getBool("isWalking"));

  walkTo(kOnPile);
  seconds(1.0);
  EXPECT_EQ(inventory->singleFlower, 4);
  EXPECT_EQ(label(g), "0 / 10");
  walkTo(kAway);
  seconds(4.0);
  EXPECT_EQ(g.flowerCount_InMachine, 0);
  EXPECT_EQ(p.singleCreatedMaterialCount, 2);
  EXPECT_EQ(p.instantiatedMaterialList.size(), 2u);
}

TEST_F(Grinder, ButterfliesWaitOnTheMachineAndLeaveInFeathersAsTheirPiecesAreMade) {
  load(R"([{"name": "GM", "components": [{"type": "GM", "featherParticle": "templates/production/FeatherBurst.json"}]},
           {"template": "templates/production/WingGrinder.json"}])");
  MaterialDropperFirstSection& g = grinder("WingGrinder");
  // Past the first tick, so the next ones come at known times.
  while (sinceLoad() < 61) frames(1);
  inventory->AddMaterial(2, MaterialType::butterfly);
  walkTo(kAtIntake);
  frames(60);  // two units in, the second one's flight done
  ASSERT_EQ(g._birds.size(), 2u);
  EXPECT_EQ(inventory->parrotCount, 0);
  const glm::vec3 drop = g.targetPosOfGristeds->position();
  for (const ObjRef& bird : g._birds) {
    ASSERT_TRUE(bird);
    EXPECT_LT(glm::distance(bird->position(), drop), 0.5f);
  }
  const ObjRef oldest = g._birds.front(), youngest = g._birds.back();

  int left = -1;
  for (int f = 0; f < 3 * kFramesPerSecond && left < 0; ++f) {
    frames(1);
    if (!oldest) left = f;
  }
  ASSERT_GE(left, 0) << "the first butterfly never left";
  EXPECT_TRUE(youngest);
  EXPECT_EQ(g._birds.size(), 1u);
  EXPECT_EQ(pile(g).singleCreatedMaterialCount, 1);
  GameObject* feathers = find("FeatherBurst");
  ASSERT_NE(feathers, nullptr);
  const glm::vec3 above = g.rotationAnimations.front()->gameObject().position() + glm::vec3(0, 3, 0);
  EXPECT_LT(glm::distance(feathers->position(), above), 1e-4f);
  // The blades stop a second after each butterfly piece, though the player still stands there.
  frames(kFramesPerSecond + 2);
  EXPECT_FALSE(bladesTurning(g));
  seconds(2.0);
  EXPECT_FALSE(youngest);
  EXPECT_TRUE(g._birds.empty());
  EXPECT_EQ(pile(g).singleCreatedMaterialCount, 2);
  EXPECT_EQ(find("FeatherBurst"), nullptr);  // each burst is removed once it has played
}

// Two flower grinders share one intake volume (the second faces the first), so both draw on the same
// flowers at once, while the player wanders between the intake and both piles, gathers more and other
// stations take some.
TEST_F(Grinder, NoUnitIsLostOrCountedBelowZeroWhateverThePlayerDoes) {
  load(R"([{"template": "templates/production/FlowerGrinder.json", "name": "A"},
           {"template": "templates/production/FlowerGrinder.json", "name": "B", "position": [0, 0, -3.5],
            "rotation": [0, 180, 0]}])");
  MaterialDropperFirstSection& a = grinder("A");
  MaterialDropperFirstSection& b = grinder("B");
  a.maxFlowerCount = 5;

  // The plainest race first: one flower, both machines see it when the player arrives.
  inventory->AddMaterial(1, MaterialType::flower);
  walkTo(kAtIntake);
  frames(30);
  EXPECT_EQ(inventory->flowerCount, 0);
  EXPECT_EQ(a.flowerCount_InMachine + b.flowerCount_InMachine + a.PiecesInMaking() + b.PiecesInMaking(), 1);

  // Every unit given to the player is somewhere: carried, in a machine, being made, on a pile or collected.
  auto held = [&] {
    return inventory->flowerCount + a.flowerCount_InMachine + b.flowerCount_InMachine + a.PiecesInMaking() +
           b.PiecesInMaking() + pile(a).singleCreatedMaterialCount + pile(b).singleCreatedMaterialCount +
           inventory->singleFlower;
  };
  for (std::uint64_t seed : {1u, 7u, 42u}) {
    SCOPED_TRACE(seed);
    Random random(seed);
    int given = held();
    const glm::vec3 places[] = {kAway, kAtIntake, kOnPile, glm::vec3(-3.3f, 0, -3.5f)};
    for (int step = 0; step < 120; ++step) {
      switch (random.range(0, 6)) {
        case 0: case 1: case 2: walkTo(places[random.range(0, 4)]); break;
        case 3: {
          const int n = random.range(1, 5);
          inventory->AddMaterial(n, MaterialType::flower);
          given += n;
          break;
        }
        case 4:  // a cauldron or the second section takes one, as they do: only when there is one
          if (inventory->CheckMaterial(MaterialType::flower) > 0) {
            inventory->AddMaterial(-1, MaterialType::flower);
            --given;
          }
          break;
        default: break;
      }
      const int wait = random.range(1, 40);
      for (int f = 0; f < wait; ++f) {
        frames(1);
        ASSERT_GE(inventory->flowerCount, 0) << "step " << step;
        for (MaterialDropperFirstSection* g : {&a, &b}) {
          ASSERT_GE(g->flowerCount_InMachine, 0);
          ASSERT_LE(g->flowerCount_InMachine, g->maxFlowerCount);
          ASSERT_GE(pile(*g).singleCreatedMaterialCount, 0);
          ASSERT_LE(pile(*g).singleCreatedMaterialCount, g->maxFlowerCount);
        }
        ASSERT_EQ(held(), given) << "step " << step;
      }
    }
  }
  EXPECT_EQ(prefs->getInt("flowerCount"), inventory->flowerCount);
  EXPECT_EQ(prefs->getInt("singleFlower"), inventory->singleFlower);
}

TEST_F(Grinder, APieceBeingMadeWhenTheMachineIsSwitchedOffGoesBackIntoIt) {
  load(R"([{"template": "templates/production/FlowerGrinder.json"}])");
  MaterialDropperFirstSection& g = grinder("FlowerGrinder");
  g.FlowerCount_InMachine(1);
  while (g.PiecesInMaking() == 0) frames(1);
  g.gameObject().setActive(false);
  seconds(2.0);
  g.gameObject().setActive(true);
  EXPECT_EQ(g.flowerCount_InMachine, 1);
  EXPECT_EQ(g.PiecesInMaking(), 0);
  seconds(3.0);  // the tick runs again
  EXPECT_EQ(pile(g).singleCreatedMaterialCount, 1);
  EXPECT_EQ(g.flowerCount_InMachine, 0);
}

}  // namespace
}  // namespace bg
