// Gathered material on its way into the inventory: raw pieces that count once, never before 1.75 s,
// and output piles that stack on their grid and empty into the player last piece first.
#include <gtest/gtest.h>

#include <vector>

#include "gathering/InstantiatedSingleMaterials.h"
#include "gathering/MaterialCollectedController.h"
#include "production/MaterialDroppedMovement.h"
#include "gathering/GatheringWorld.h"

namespace bg {
namespace {

using test::GatheringWorld;

class RawPieces : public GatheringWorld {};

TEST_F(RawPieces, EachCountsOnceAndNeverBeforeOneSecondThreeQuarters) {
  struct Case {
    float frameTime;
    int collectors;  // "PlayerChild" volumes the pieces reach at once
    const char* what;
  };
  for (const Case& c : {Case{1.0f / 60.0f, 1, "60 Hz"}, Case{0.1f, 2, "five physics steps a frame, two collectors"}}) {
    SCOPED_TRACE(c.what);
    startOver();
    frameTime = c.frameTime;
    buildWorld();
    for (int i = 1; i < c.collectors; ++i) {
      auto* extra = engine->create("ExtraCollector", player);
      extra->setTag("PlayerChild");
      auto* v = extra->add<SphereCollider>();
      v->trigger = true;
      v->center = {0, 1.2f, 0};
      v->radius = 0.7f;
    }
    const TemplateRef piece = pieceTemplate(MaterialType::woodenLog);
    constexpr int kPieces = 12;
    // Spawned right inside the collector: they touch it from the first step on, long before they count.
    for (int i = 0; i < kPieces; ++i) engine->instantiate(*piece.get(), {0, 1, 0}, glm::quat(1, 0, 0, 0));
    const double spawned = engine->time().time;

    double firstCount = -1.0;
    while (engine->time().time - spawned < 4.0) {
      frames(1);
      if (inventory->woodCount > 0 && firstCount < 0) firstCount = engine->time().time - spawned;
      ASSERT_LE(inventory->woodCount, kPieces);
    }
    EXPECT_GE(firstCount, 1.75 - 1e-6);
    EXPECT_LT(firstCount, 2.1);
    EXPECT_EQ(inventory->woodCount, kPieces);
    EXPECT_EQ(prefs->getInt("woodCount"), kPieces);
    EXPECT_EQ(countNamed("Piece"), 0);
  }
}

TEST_F(RawPieces, FlyToACollectionPointThatMovesAndCountTheirOwnMaterial) {
  buildWorld();
  const TemplateRef mushroom = pieceTemplate(MaterialType::mushroom);
  const TemplateRef bone = pieceTemplate(MaterialType::bone);
  for (int i = 0; i < 3; ++i) engine->instantiate(*mushroom.get(), {4, 0.2f, 0}, glm::quat(1, 0, 0, 0));
  engine->instantiate(*bone.get(), {-4, 0.2f, 0}, glm::quat(1, 0, 0, 0));
  seconds(1.0);
  EXPECT_EQ(inventory->mushroomCount, 0);
  // The player walks off while the pieces lie; they follow it to where it is when they fly.
  player->setPosition({2, 0, 6});
  seconds(1.5);
  EXPECT_EQ(inventory->mushroomCount, 3);
  EXPECT_EQ(inventory->boneCount, 1);
  EXPECT_EQ(inventory->woodCount, 0);
}

class OutputPile : public GatheringWorld {
 protected:
  // A pile with its trigger volume and drop point, like a grinder's output, away from the player.
  InstantiatedSingleMaterials* buildPile(SingleMaterialType material, glm::vec3 dropStart = {-0.5f, 0.2f, -0.65f}) {
    auto* root = engine->createStaged("Pile");
    root->setLocalPosition({10, 0, 0});
    auto* volume = root->add<BoxCollider>();
    volume->trigger = true;
    volume->center = {0, 1, 0};
    volume->size = {3, 2, 3};
    auto* pile = root->add<InstantiatedSingleMaterials>();
    auto* drop = engine->createStaged("Drop", root);
    drop->setLocalPosition(dropStart);
    pile->instantiateTransform = drop->ref();
    pile->singleMaterialType = material;
    pile->uiSprite = signTemplate();
    pile->instantiateMaterial = test::codeTemplate("Single", [](Engine& e) {
      auto* o = e.createStaged("Single");
      auto* rb = o->add<Rigidbody>();
      rb->isKinematic = true;
      o->add<BoxCollider>()->trigger = true;
      o->add<MaterialDroppedMovement>();
      e.createStaged("Model", o);
      return o;
    });
    engine->place(root);
    frames(1);
    return pile;
  }
  // What the grinder does for each piece it makes.
  GameObject* place(InstantiatedSingleMaterials& pile) {
    GameObject* drop = pile.instantiateTransform.get();
    GameObject* piece = engine->instantiate(*pile.instantiateMaterial.get(), drop->position(), glm::quat(1, 0, 0, 0));
    pile.instantiatedMaterialList.push_back(piece->ref());
    ++pile.singleCreatedMaterialCount;
    pile.InstantiateMaterialDropPointIncrease();
    return piece;
  }
  void walkIn() { player->setPosition({10, 0, 0}); }
  void walkOut() { player->setPosition({0, 0, 0}); }
};

TEST_F(OutputPile, StacksOnTwoByTwoLayersAndMushroomsInOneColumn) {
  buildWorld();
  const glm::vec3 start{-0.5f, 0.2f, -0.65f};
  struct Case {
    SingleMaterialType material;
    std::vector<glm::vec3> slots;  // offsets from the first slot, in placing order
  };
  const std::vector<Case> cases = {
      {SingleMaterialType::singleFlower,
       {{0, 0, 0}, {0, 0, 1.3f}, {1, 0, 0}, {1, 0, 1.3f}, {0, 1.15f, 0}, {0, 1.15f, 1.3f}, {1, 1.15f, 0},
        {1, 1.15f, 1.3f}, {0, 2.3f, 0}}},
      {SingleMaterialType::singleMushroom, {{0, 0, 0}, {0, 0.65f, 0}, {0, 1.3f, 0}, {0, 1.95f, 0}, {0, 2.6f, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.material));
    InstantiatedSingleMaterials* pile = buildPile(c.material, start);
    for (const glm::vec3& slot : c.slots) {
      const glm::vec3 at = place(*pile)->position() - glm::vec3(10, 0, 0);
      EXPECT_NEAR(glm::distance(at, start + slot), 0.0f, 1e-4f) << "slot " << slot.x << "," << slot.y << "," << slot.z;
    }
    pile->InstantiateMaterialDropPointDecrease();
    EXPECT_NEAR(glm::distance(pile->instantiateTransform->localPosition(), start), 0.0f, 1e-6f);
    EXPECT_EQ(place(*pile)->position().y, start.y);
  }
}

TEST_F(OutputPile, EmptiesIntoThePlayerLastPieceFirstInAThirdOfASecond) {
  buildWorld();
  InstantiatedSingleMaterials* pile = buildPile(SingleMaterialType::singleFlower);
  std::vector<GameObject*> pieces;
  std::vector<glm::vec3> placedAt;
  for (int i = 0; i < 5; ++i) {
    pieces.push_back(place(*pile));
    placedAt.push_back(pieces.back()->position());
  }
  walkIn();
  // The frame in which each piece starts to rise, and the count after each frame.
  std::vector<int> leftAt(5, -1);
  int frame = 0, idleAt = -1;
  while (frame < 90) {
    frames(1);
    ++frame;
    for (int i = 0; i < 5; ++i)
      if (leftAt[i] < 0 && glm::distance(pieces[i]->position(), placedAt[i]) > 1e-4f) leftAt[i] = frame;
    int gone = 0;
    for (int v : leftAt) gone += v >= 0;
    // Counted as they leave, not as they arrive.
    EXPECT_EQ(inventory->singleFlower, gone) << "frame " << frame;
    if (idleAt < 0 && leftAt[0] >= 0 && !pile->currentlyDestroying) idleAt = frame;
    if (frame == 1) {
      EXPECT_TRUE(pile->currentlyDestroying);
    }
  }
  // 0.05 s apart at 60 Hz is three frames: the last placed leaves first.
  EXPECT_EQ(leftAt[4], 1);
  for (int i = 3; i >= 0; --i) EXPECT_EQ(leftAt[i] - leftAt[i + 1], 3) << "piece " << i;
  // Five pieces of 0.05 s and the closing 0.1 s: 0.35 s, 21 frames after the entry frame.
  EXPECT_EQ(idleAt, 1 + 21);
  EXPECT_EQ(inventory->singleFlower, 5);
  EXPECT_EQ(prefs->getInt("singleFlower"), 5);
  EXPECT_EQ(pile->singleCreatedMaterialCount, 0);
  EXPECT_TRUE(pile->instantiatedMaterialList.empty());
  EXPECT_EQ(countNamed("Single"), 0);
  EXPECT_EQ(countNamed("Sign"), 0);
}

TEST_F(OutputPile, PiecesMadeWhileItEmptiesWaitForTheNextEntry) {
  buildWorld();
  InstantiatedSingleMaterials* pile = buildPile(SingleMaterialType::singleHoney);
  // Nothing on the pile: the entry starts nothing.
  walkIn();
  frames(1);
  EXPECT_FALSE(pile->currentlyDestroying);
  walkOut();
  frames(2);

  place(*pile);
  place(*pile);
  walkIn();
  frames(2);
  ASSERT_TRUE(pile->currentlyDestroying);
  // The machine keeps working meanwhile: new pieces start again from the first slot.
  GameObject* late = place(*pile);
  EXPECT_NEAR(glm::distance(late->position(), glm::vec3(9.5f, 0.2f, -0.65f)), 0.0f, 1e-4f);
  seconds(2.0);
  EXPECT_EQ(inventory->singleHoney, 2);
  EXPECT_EQ(pile->instantiatedMaterialList.size(), 1u);  // the player never left
  walkOut();
  frames(2);
  walkIn();
  seconds(1.0);
  EXPECT_EQ(inventory->singleHoney, 3);
  EXPECT_EQ(pile->singleCreatedMaterialCount, 0);
}

}  // namespace
}  // namespace bg
