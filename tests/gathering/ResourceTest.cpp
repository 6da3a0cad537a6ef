// The resources of the world: trees that take two hits and grow back whole, plants picked once per
// regrowth, bees caught by waiting beside them, and bone piles worked hit by hit.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gathering/BeeController.h"
#include "gathering/BoneCollectibleController.h"
#include "gathering/CollectibleController.h"
#include "gathering/CollectibleRespawn.h"
#include "gathering/GatheringWorld.h"
#include "platform/anim/SkinnedMesh.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/ui/Slider.h"
#include "platform/visual/MeshRenderer.h"
#include "platform/visual/ParticleEffect.h"

namespace bg {
namespace {

using test::GatheringWorld;

/// Stands in for the probe: hands a routine to `begin` at every physics step.
class EveryStep : public Component {
 public:
  // Receives this component, so a routine begun through it runs on the probe's own object. An
  // empty function makes the step do nothing, which is how a test stops the probing.
  std::function<void(Component&)> act;
  void physicsStep() override {
    if (act) act(*this);
  }
};

// Makes n staged children under parent and returns references to them. Zero gives an empty list,
// which the mushroom case uses for a plant that yields no pieces.
std::vector<ObjRef> points(Engine& e, GameObject* parent, int n) {
  std::vector<ObjRef> r;
  for (int i = 0; i < n; ++i) r.push_back(e.createStaged("Point", parent)->ref());
  return r;
}

class Resources : public GatheringWorld {
 protected:
  // Borrowed pointers to the parts of one placed tree. The body sits on the root and the rest on
  // its trunk child, so the two colliders have to be checked separately.
  struct Tree {
    CollectibleController* controller;
    SkinnedMesh* mesh;
    Animator* animator;
    CapsuleCollider* body;
    BoxCollider* trunk;
  };
  // The level's tree: body capsule on the root, the trunk box tagged "Tree" with the controller, the
  // regrowth and the two cut stages on a child.
  Tree buildTree(glm::vec3 at, int logs, float respawnTime) {
    auto* root = engine->createStaged("Tree");
    root->setLocalPosition(at);
    Tree t{};
    t.body = root->add<CapsuleCollider>();
    auto* trunk = engine->createStaged("Trunk", root);
    trunk->setTag("Tree");
    t.trunk = trunk->add<BoxCollider>();
    t.trunk->trigger = true;
    t.controller = trunk->add<CollectibleController>();
    t.controller->instantiateMaterial = pieceTemplate(MaterialType::woodenLog);
    t.controller->UI_plus_sprite = signTemplate();
    t.controller->woodenLogTransforms = points(*engine, trunk, logs);
    trunk->add<CollectibleRespawn>()->respawnTime = respawnTime;
    t.mesh = trunk->add<SkinnedMesh>();
    // One shape for each hit: cut() reads weights 0 and 1, so both must exist before the tree is
    // hit.
    t.mesh->blendShapes.resize(2);
    t.animator = trunk->add<Animator>();
    // The first list names bool parameters and the second triggers. Shake belongs in the second
    // because the test reads it with triggerSet.
    t.animator->setController(controllerWith({}, {"Shake"}));
    // The tree is placed only once all its fields are filled, then runs one frame, so a test's
    // first hit meets a tree that is already in the running world.
    engine->place(root);
    frames(1);
    return t;
  }
  // The two cut stages as a pair: (0, 0) is a whole tree, (100, 0) one hit, (100, 100) felled.
  std::pair<float, float> cut(const Tree& t) { return {t.mesh->getBlendShapeWeight(0), t.mesh->getBlendShapeWeight(1)}; }
};

TEST_F(Resources, ATreeTakesTwoHitsAndGrowsBackWhole) {
  buildWorld();
  Tree tree = buildTree({0, 0, 6}, 3, 5.0f);
  using Cut = std::pair<float, float>;

  // The second round repeats every check on the regrown tree, so any state the first felling left
  // behind would show up here. The inventory is not reset between rounds.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first growth" : "grown back");
    tree.controller->Collected();
    EXPECT_FALSE(tree.trunk->enabled());  // one swing counts once
    // Three log points give three pieces and three signs. The count is exact, so in the second
    // round it also requires that the pieces and signs of the first are gone.
    EXPECT_EQ(countNamed("Piece"), 3);
    EXPECT_EQ(countNamed("Sign"), 3);
    EXPECT_TRUE(tree.animator->triggerSet("Shake"));
    EXPECT_EQ(cut(tree), Cut(100, 0));
    frames(29);
    EXPECT_FALSE(tree.trunk->enabled());
    frames(1);  // 0.5 s
    EXPECT_TRUE(tree.trunk->enabled());
    EXPECT_TRUE(tree.body->enabled());

    tree.controller->Collected();
    EXPECT_EQ(cut(tree), Cut(100, 100));
    // The index is back at 0 as soon as the tree is felled, while the weights stay at 100 until it
    // has regrown.
    EXPECT_EQ(tree.controller->blendShapeIndex, 0);
    frames(1);
    // Felled: nothing can hit it or walk into it until it has grown back.
    EXPECT_FALSE(tree.trunk->enabled());
    EXPECT_FALSE(tree.body->enabled());
    seconds(3.0);
    // Two hits of three logs make 6 a round, so the total is 6 after the first round and 12 after
    // the second.
    EXPECT_EQ(inventory->woodCount, 6 * (round + 1));  // the logs of both hits reached the player
    EXPECT_FALSE(tree.trunk->enabled());
    // With the 1 frame and the 180 frames already run, these 118 make 299 since the felling hit.
    // The next frame is number 300, which is 5 s at 60 frames a second.
    frames(5 * 60 - 3 * 60 - 2);
    EXPECT_FALSE(tree.body->enabled());
    frames(1);  // respawnTime after the felling hit
    EXPECT_TRUE(tree.trunk->enabled());
    EXPECT_TRUE(tree.body->enabled());
    EXPECT_EQ(cut(tree), Cut(0, 0));
    frames(30);  // let the regrowth shake settle
  }
}

TEST_F(Resources, APlantIsPickedOnceAndComesBackAfterItsTime) {
  struct Case {
    bool flower;
    int pieces;
    float respawnTime;
    const char* what;
  };
  // The flower has pieces and a real wait. The mushroom has neither, so it covers an empty point
  // list and a zero respawn time. Each case gets a fresh world.
  for (const Case& c : {Case{true, 2, 3.0f, "flower"}, Case{false, 0, 0.0f, "mushroom without pieces, back at once"}}) {
    SCOPED_TRACE(c.what);
    startOver();
    buildWorld();
    auto* spot = engine->createStaged("Spot");
    spot->setLocalPosition({0, 0, 3});
    // The trigger box is on the parent and the renderer on the plant, so picking can hide the
    // plant first and switch off the starter later. The test times the two separately.
    auto* starter = spot->add<BoxCollider>();
    starter->trigger = true;
    auto* plant = engine->createStaged("Plant", spot);
    auto* look = plant->add<MeshRenderer>();
    auto* controller = plant->add<CollectibleController>();
    controller->instantiateMaterial = pieceTemplate(c.flower ? MaterialType::flower : MaterialType::mushroom);
    controller->UI_plus_sprite = signTemplate();
    controller->woodenLogTransforms = points(*engine, plant, c.pieces);
    plant->add<CollectibleRespawn>()->respawnTime = c.respawnTime;
    auto* probe = engine->createStaged("Probe")->add<EveryStep>();
    // Begins a new picking routine at every physics step, as lasting contact would. It captures
    // locals of this loop pass by reference, so it must not run after the pass ends.
    probe->act = [&](Component& self) {
      self.begin(c.flower ? controller->CollectedFlower() : controller->CollectedMushroom());
    };
    engine->place(spot);
    engine->place(&probe->gameObject());
    const int startFrame = static_cast<int>(engine->time().frameCount);

    // The frame (after the first contact) of each change.
    int piecesAt = -1, hiddenAt = -1, starterOffAt = -1, backAt = -1;
    // 400 frames leave ample room for the slower case, the flower, which is expected back at frame
    // 202.
    for (int i = 1; i <= 400; ++i) {
      frames(1);
      const int f = static_cast<int>(engine->time().frameCount) - startFrame;
      if (piecesAt < 0 && controller->oneTime == false && !look->enabled()) piecesAt = hiddenAt = f;
      if (starterOffAt < 0 && !starter->enabled()) starterOffAt = f;
      // The starter is also enabled before the picking, so its return counts only after it has
      // been seen switched off.
      if (starterOffAt > 0 && backAt < 0 && starter->enabled()) {
        backAt = f;
        // Without this the probe would pick the regrown plant again, and both the piece count and
        // the final oneTime check would fail.
        probe->act = nullptr;  // the player walks away
      }
    }
    // First contact in the first frame's physics; pieces 0.25 s on, the starter off 0.1 s later.
    EXPECT_EQ(hiddenAt, 1 + 15);
    EXPECT_EQ(starterOffAt, 1 + 15 + 6);
    // The flower is back at 22 + 180 = 202. The mushroom's zero wait still takes one frame, hence
    // the lower bound of 1, which gives 23.
    EXPECT_EQ(backAt, starterOffAt + std::max(1, static_cast<int>(c.respawnTime * 60.0f + 0.5f)));
    EXPECT_TRUE(look->enabled());
    EXPECT_TRUE(controller->oneTime);
    // However often the probe began the run, one picking gave its pieces once.
    EXPECT_EQ(c.flower ? inventory->flowerCount : inventory->mushroomCount, c.pieces);
    EXPECT_EQ(countNamed("Piece"), 0);
  }
}

TEST_F(Resources, SignsRiseToAFixedHeightAndGo) {
  buildWorld();
  struct Case {
    // A pointer to the spawning method lets one body test all three kinds.
    void (CollectibleController::*spawn)();
    // The two lifts are offsets from the spawn point, but signHeight is an absolute world height.
    // On the cliff a log sign starts at 10 + 2 = 12 and ends at 5.
    float pieceLift, signLift, signHeight;
    const char* what;
  };
  for (const Case& c : {Case{&CollectibleController::InstantiateWoodenLog, 0.0f, 2.0f, 5.0f, "logs"},
                        Case{&CollectibleController::InstantiateMushroom, 0.0f, 1.0f, 4.0f, "mushrooms"},
                        Case{&CollectibleController::InstantiateFlower, 0.25f, 1.0f, 4.0f, "flowers"}}) {
    SCOPED_TRACE(c.what);
    // On a cliff 10 m up, so the signs move down to their height.
    auto* o = engine->create("Cliff");
    o->setPosition({20, 10, 0});
    auto* controller = o->add<CollectibleController>();
    // Names of their own let the search below pick out just these pieces and signs.
    controller->instantiateMaterial = pieceTemplate(MaterialType::flower, "CliffPiece");
    controller->UI_plus_sprite = test::codeTemplate("CliffSign", [](Engine& e) { return e.createStaged("CliffSign"); });
    // The same object serves twice as a spawn point, so two pieces and two signs are expected, all
    // at one known position.
    controller->woodenLogTransforms = {o->ref(), o->ref()};
    (controller->*c.spawn)();
    std::vector<GameObject*> pieces, signs;
    engine->forEachObject([&](GameObject& g) {
      if (g.name() == "CliffPiece") pieces.push_back(&g);
      if (g.name() == "CliffSign") signs.push_back(&g);
    });
    ASSERT_EQ(pieces.size(), 2u);
    ASSERT_EQ(signs.size(), 2u);
    for (auto* p : pieces) EXPECT_EQ(p->position(), glm::vec3(20, 10 + c.pieceLift, 0));
    EXPECT_EQ(signs[0]->position(), glm::vec3(20, 10 + c.signLift, 0));
    // The sign removes itself during the next frames. A reference can be tested for that
    // afterwards, whereas the raw pointer would dangle.
    const ObjRef sign = signs[0]->ref();
    // The sign reaches its height within 30 frames, 0.5 s, and is gone by frame 36, 0.6 s.
    frames(30);
    EXPECT_NEAR(sign->position().y, c.signHeight, 1e-4f);
    frames(6);
    EXPECT_FALSE(sign);
    // All cases share one world, so the leftovers are destroyed and a frame is run before the next
    // case counts by name.
    for (auto* p : pieces) engine->destroy(p);
    engine->destroy(o);
    frames(1);
  }
}

class Bees : public GatheringWorld {
 protected:
  // The level's animal: the volume tagged "BeaAnimStarter" on the root, the visible animal first, a slider.
  BeeController* buildBee(float waitTimeTemp, MaterialType material = MaterialType::frog) {
    auto* root = engine->createStaged("Bee");
    root->setTag("BeaAnimStarter");
    root->setLocalPosition({0, 0, 8});
    root->add<BoxCollider>()->trigger = true;
    auto* bee = root->add<BeeController>();
    bee->waitTimeTemp = waitTimeTemp;
    bee->materialType = material;
    engine->createStaged("Body", root);
    engine->createStaged("Fill", root)->add<Slider>();
    engine->place(root);
    frames(1);
    return bee;
  }
  Animator* characterAnimator() {
    auto* a = player->add<Animator>();
    a->setController(controllerWith({"kazmaAnim"}));
    return a;
  }
  // Relies on buildBee creating Body before Fill. Swapping them would make this return the
  // slider's object.
  GameObject& animal(BeeController* b) { return *b->gameObject().child(0); }
  // Dereferences the controller's own slider field, which buildBee never sets itself, so call it
  // only on a bee that buildBee has returned.
  Slider& slider(BeeController* b) { return *b->_kafa_dolum_slider; }
};

TEST_F(Bees, ACatchTakesTheWaitPlusFourTenthsAndTheAnimalIsAwayForTenSeconds) {
  struct Case {
    float waitTimeTemp;
    float frameTime;
    int awayFrame;  // (waitTimeTemp + 0.4 s) / frame time
  };
  // The cases cover a normal wait, no wait at all, and a different frame rate, which shows that
  // the timing follows seconds and not a number of frames.
  for (const Case& c : {Case{1.0f, 1.0f / 60.0f, 84}, Case{0.0f, 1.0f / 60.0f, 24}, Case{0.5f, 0.01f, 90}}) {
    SCOPED_TRACE(testing::Message() << "wait " << c.waitTimeTemp << " s at " << 1.0f / c.frameTime << " Hz");
    startOver();
    frameTime = c.frameTime;
    buildWorld();
    Animator* anim = characterAnimator();
    BeeController* bee = buildBee(c.waitTimeTemp);
    EXPECT_FALSE(slider(bee).gameObject().activeSelf());
    EXPECT_FLOAT_EQ(slider(bee).maxValue, c.waitTimeTemp);

    bee->StartBeeCatching(Ref<Animator>(anim));
    EXPECT_TRUE(slider(bee).gameObject().activeSelf());
    // Gives 60, 0 and 50 for the three cases. With 0 neither slider check below is reached,
    // because f starts at 1.
    const int fullAt = static_cast<int>(c.waitTimeTemp / c.frameTime + 0.5f);
    int countedAt = -1, awayAt = -1;
    for (int f = 1; awayAt < 0 && f < 400; ++f) {
      frames(1);
      if (f < fullAt) {
        // The value is one frame ahead of f because StartBeeCatching already adds the first
        // frame's share before any frame has run.
        EXPECT_NEAR(slider(bee).value, c.frameTime * static_cast<float>(f + 1), 1e-4f);
        EXPECT_FALSE(anim->getBool("kazmaAnim"));
      }
      if (f == fullAt) {
        EXPECT_TRUE(anim->getBool("kazmaAnim"));  // the swing
      }
      // Entered once, in the frame where the count rises: by then the animal has shrunk to
      // nothing, the swing is over and the slider is hidden.
      if (countedAt < 0 && inventory->beeCount > 0) {
        countedAt = f;
        EXPECT_EQ(animal(bee).localScale(), glm::vec3(0.0f));
        EXPECT_FALSE(anim->getBool("kazmaAnim"));
        EXPECT_FALSE(slider(bee).gameObject().activeSelf());
      }
      if (!bee->gameObject().compareTag("BeaAnimStarter")) awayAt = f;
    }
    EXPECT_EQ(awayAt, c.awayFrame);
    // The unit is counted 0.1 s before the bee goes away: at frames 78, 18 and 80 for the three
    // cases.
    EXPECT_EQ(countedAt, c.awayFrame - static_cast<int>(0.1f / c.frameTime + 0.5f));
    EXPECT_EQ(inventory->beeCount, 1);  // frogs are counted as bees
    EXPECT_EQ(bee->gameObject().tag(), "Untagged");
    EXPECT_FALSE(bee->gameObject().get<BoxCollider>()->enabled());

    // The full absence measured here is 10.15 s: 609 frames at 60 Hz and 1015 at 100 Hz. One frame
    // less must still find the bee untagged.
    const int awayFrames = static_cast<int>(10.15f / c.frameTime + 0.5f);
    frames(awayFrames - 1);
    EXPECT_EQ(bee->gameObject().tag(), "Untagged");
    frames(1);
    EXPECT_EQ(bee->gameObject().tag(), "BeaAnimStarter");
    EXPECT_TRUE(bee->gameObject().get<BoxCollider>()->enabled());
    EXPECT_EQ(animal(bee).localScale(), glm::vec3(1.0f));
    EXPECT_EQ(inventory->beeCount, 1);
  }
}

TEST_F(Bees, LeavingEarlyCancelsTheCatchWhereItIs) {
  buildWorld();
  Animator* anim = characterAnimator();
  BeeController* bee = buildBee(1.0f, MaterialType::butterfly);

  // While the slider fills: back to an empty, hidden slider, nothing counted.
  bee->StartBeeCatching(Ref<Animator>(anim));
  frames(30);
  bee->StopBeeCatching();
  EXPECT_EQ(slider(bee).value, 0.0f);
  EXPECT_FALSE(slider(bee).gameObject().activeSelf());
  // A whole catch would take 1.4 s, so 3 s is long enough to expose a routine that kept running
  // after the stop.
  seconds(3.0);
  EXPECT_EQ(inventory->parrotCount, 0);

  // After the animal vanished but before it counted: it stays invisible yet can be caught again.
  bee->StartBeeCatching(Ref<Animator>(anim));
  // 72 frames is 1.2 s, which falls before the count at frame 78.
  frames(60 + 12);
  bee->StopBeeCatching();
  EXPECT_EQ(animal(bee).localScale(), glm::vec3(0.0f));
  EXPECT_EQ(bee->gameObject().tag(), "BeaAnimStarter");
  EXPECT_TRUE(bee->gameObject().get<BoxCollider>()->enabled());
  seconds(1.0);
  EXPECT_EQ(inventory->parrotCount, 0);

  // Again, from an empty slider; leaving after it counted keeps the unit.
  bee->StartBeeCatching(Ref<Animator>(anim));
  // Only the first frame's share is there, so nothing of the cancelled attempt was carried over.
  EXPECT_NEAR(slider(bee).value, 1.0f / 60.0f, 1e-5f);
  // 80 frames lies between the count at 78 and the bee's leaving at 84. The butterfly is counted,
  // and saved, under parrotCount.
  frames(60 + 20);
  bee->StopBeeCatching();
  EXPECT_EQ(inventory->parrotCount, 1);
  EXPECT_EQ(prefs->getInt("parrotCount"), 1);
}

class BonePiles : public GatheringWorld {
 protected:
  BoneCollectibleController* buildPile(int health) {
    auto* root = engine->createStaged("BonePile");
    root->setTag("boneAnimStarter");
    root->setLocalPosition({0, 0, 2});
    root->add<BoxCollider>()->trigger = true;
    auto* pile = root->add<BoneCollectibleController>();
    pile->health = health;
    pile->instantiateMaterial = pieceTemplate(MaterialType::bone, "BonePiece");
    pile->UI_plus_sprite = signTemplate();
    pile->woodenLogTransforms = points(*engine, root, 2);
    for (int i = 0; i < 3; ++i) pile->bonesLeft.push_back(engine->createStaged("Bone", root)->ref());
    pile->particleTemplates = test::codeTemplate("Dust", [](Engine& e) {
      auto* o = e.createStaged("Dust");
      auto* fx = o->add<ParticleEffect>();
      fx->duration = 0.3f;
      fx->lifetime = 0.5f;
      return o;
    });
    pile->boneCreateTransform = engine->createStaged("DustPoint", root)->ref();
    auto* probe = root->add<EveryStep>();
    // The pile pointer is captured by value because the routine runs long after buildPile has
    // returned.
    probe->act = [pile](Component& self) { self.begin(pile->CollectedBone()); };
    // Unlike buildTree and buildBee, this runs no frame. The probe would start working the pile at
    // once, and the test has to see the first hit itself.
    engine->place(root);
    return pile;
  }
  bool bonesShown(const BoneCollectibleController* pile) {
    for (const ObjRef& b : pile->bonesLeft)
      if (!b->activeSelf()) return false;
    return true;
  }
};

TEST_F(BonePiles, GiveOneHitLessThanTheirHealthThenRestSixSeconds) {
  struct Case {
    int health;
    int hits;
  };
  // A hit that leaves 1 point or fewer ends the pile: 7 goes down to 1 in 6 hits, while 1 and 0
  // each still give one hit.
  for (const Case& c : {Case{7, 6}, Case{1, 1}, Case{0, 1}}) {
    SCOPED_TRACE(testing::Message() << "health " << c.health);
    startOver();
    buildWorld({3, 0, 0});
    BoneCollectibleController* pile = buildPile(c.health);
    std::vector<double> hitTimes;
    int health = pile->health;
    // A hit is recognised by a change of health. Six hits at most 0.49 s apart are over well
    // before 5 s, and the pile is not yet back by then.
    while (engine->time().time < 5.0) {
      frames(1);
      if (pile->health == health) continue;
      health = pile->health;
      hitTimes.push_back(engine->time().time);
      // The pieces of a hit appear at the player, not at the pile.
      int atPlayer = 0;
      engine->forEachObject([&](GameObject& g) {
        atPlayer += g.name() == "BonePiece" && glm::distance(g.position(), player->position()) < 1e-4f;
      });
      // One piece for each of the two points. The count is exact, so pieces of the previous hit
      // must have left this spot already.
      EXPECT_EQ(atPlayer, 2);
    }
    ASSERT_EQ(static_cast<int>(hitTimes.size()), c.hits);
    for (std::size_t i = 1; i < hitTimes.size(); ++i) {
      const double gap = hitTimes[i] - hitTimes[i - 1];
      EXPECT_GE(gap, 0.45 - 1e-6);
      EXPECT_LE(gap, 0.45 + 0.02 + 1.0 / 60.0 + 1e-6);  // up to one physics step, seen one frame late
    }
    EXPECT_FALSE(pile->gameObject().get<BoxCollider>()->enabled());
    EXPECT_FALSE(bonesShown(pile));
    EXPECT_EQ(countNamed("Dust"), 0);  // each hit's dust is gone once played
    EXPECT_EQ(inventory->boneCount, 2 * c.hits);

    // Back 6 s after the last hit's end, with 7 points.
    const double usedUp = hitTimes.back() + 0.2;
    while (!pile->gameObject().get<BoxCollider>()->enabled() && engine->time().time < usedUp + 10.0) frames(1);
    // The loop gives up after 10 s, so a pile that never returns fails here and does not hang the
    // test. The tolerance is half a frame.
    EXPECT_NEAR(engine->time().time - usedUp, 6.0, 0.5 / 60.0);
    EXPECT_TRUE(bonesShown(pile));
    // The pile returns with 7 whatever it started with, including the cases that began at 1 and 0.
    EXPECT_EQ(pile->health, 7);
    frames(30);
    EXPECT_EQ(pile->health, 6);  // worked again at once
  }
}

}  // namespace
}  // namespace bg
