// The "+1" over the character: it shows, with the item's icon, at the moment a piece reaches the
// character and counts, rises and goes away after its life; a quick run of pieces takes the popups of
// the level design in turn, the oldest giving way, so nothing is ever made or destroyed for one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gathering/GatheringWorld.h"
#include "gathering/PiecePopups.h"
#include "platform/visual/SpriteRenderer.h"

namespace bg {
namespace {

class PiecePopupsTest : public test::GatheringWorld {
 protected:
  static constexpr int kPopups = 3;

  /// The world, with popups built as the character's template builds them: hidden icons, each with
  /// its "+1" beside it.
  void buildWithPopups() {
    buildWorld();
    auto* root = engine->createStaged("Popups");
    popups = root->add<PiecePopups>();
    for (int i = 0; i < kPopups; ++i) {
      auto* p = engine->createStaged("Popup" + std::to_string(i), root);
      p->add<SpriteRenderer>()->sprite = Sprite{"log"};
      auto* plus = engine->createStaged("Plus", p);
      plus->setLocalPosition({-0.5f, 0.0f, 0.0f});
      plus->add<SpriteRenderer>()->sprite = Sprite{"plus_one"};
      popups->popups.push_back(p->ref());
    }
    engine->place(root, player);
    frames(1);
  }
  GameObject& popup(int i) const { return *popups->popups[static_cast<std::size_t>(i)].get(); }
  std::vector<int> shown() const {
    std::vector<int> up;
    for (int i = 0; i < kPopups; ++i)
      if (popup(i).activeInHierarchy()) up.push_back(i);
    return up;
  }
  std::string icon(int i) const { return popup(i).get<SpriteRenderer>()->sprite.name; }

  PiecePopups* popups = nullptr;
};

TEST_F(PiecePopupsTest, APieceThatReachesTheCharacterShowsAPlusOneWithItsIconThatRisesAndGoesAway) {
  buildWithPopups();
  EXPECT_TRUE(shown().empty()) << "hidden until a piece arrives";
  const std::size_t objects = engine->objectCount();

  const TemplateRef piece = pieceTemplate(MaterialType::mushroom);
  engine->instantiate(*piece.get(), {1.5f, 1, 0}, glm::quat(1, 0, 0, 0));
  // In the air and flying to the character: no popup until it counts.
  while (inventory->mushroomCount == 0 && engine->time().frameCount < 1000) {
    ASSERT_TRUE(shown().empty()) << "at frame " << engine->time().frameCount;
    frames(1);
  }
  ASSERT_EQ(inventory->mushroomCount, 1);
  ASSERT_EQ(shown(), std::vector<int>{0});
  GameObject& p = popup(0);
  EXPECT_EQ(icon(0), "mushroom");
  EXPECT_TRUE(p.find("Plus")->activeInHierarchy()) << "the +1 beside the icon";
  const float over = p.position().y - player->position().y;
  EXPECT_NEAR(over, popups->height, 0.1f) << "over the character's head";
  EXPECT_EQ(engine->objectCount(), objects) << "the piece gone, and no popup made for it";

  // It rises while it shows, upright whichever way the character faces, and is gone after its life.
  player->setEulerAngles({0, 90, 0});
  seconds(popups->life * 0.6);
  ASSERT_EQ(shown(), std::vector<int>{0});
  EXPECT_GT(p.position().y - player->position().y, over + 0.5f * popups->rise);
  EXPECT_NEAR(glm::length(p.rotation() * glm::vec3(1, 0, 0) - glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
  seconds(popups->life * 0.5);
  EXPECT_TRUE(shown().empty());
}

TEST_F(PiecePopupsTest, AQuickRunOfPiecesTakesThePopupsInTurnAndTheOldestGivesWay) {
  buildWithPopups();
  const std::size_t objects = engine->objectCount();
  const MaterialType run[] = {MaterialType::woodenLog, MaterialType::flower, MaterialType::bone, MaterialType::frog};
  for (MaterialType m : run) {
    PiecePopups::ShowFor(m);
    frames(2);
  }
  EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(icon(0), "bee") << "the fourth piece took the oldest popup";
  EXPECT_EQ(icon(1), "flower");
  EXPECT_EQ(icon(2), "bone");
  // The reused popup starts its life again: it is the lowest, the others have risen.
  EXPECT_LT(popup(0).position().y, popup(2).position().y);
  EXPECT_NE(popup(1).position().x, popup(2).position().x) << "side by side, so a run reads as a run";
  EXPECT_EQ(engine->objectCount(), objects);

  // Ingredients from a pile show their own icons.
  seconds(popups->life + 0.1);
  PiecePopups::ShowFor(SingleMaterialType::singleHoney);
  frames(1);
  EXPECT_EQ(shown(), std::vector<int>{1});
  EXPECT_EQ(icon(1), "honey");
}

}  // namespace
}  // namespace bg
