// Bee Glade laid out four times (2 x 2), as the busy benchmark lays it out ten times: the loader takes
// the written folder as it takes levels/, every copy's stations and areas talk to their own copy, the
// customers come and land all over, and the grounds make one walkable ground (the walls along the
// island's sides stand only where no other copy touches it).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "frame/GM.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/SceneLoader.h"
#include "platform/nav/NavigationSystem.h"
#include "platform/services/PreferenceStore.h"
#include "platform/ui/Text.h"
#include "production/KazanFireController.h"
#include "support/BusyLevel.h"
#include "support/TempDir.h"
#include "support/TiledLevel.h"
#include "trade/BuyAuctionAreae.h"

namespace bg {
namespace {

constexpr int kCopies = 4;

const GameObject* rootOf(const GameObject* o) {
  while (o && o->parent()) o = o->parent();
  return o;
}

// Which copy an object of the scene lies in, by its root's name; -1 outside every copy.
int copyOf(const GameObject* o) {
  const GameObject* root = rootOf(o);
  for (int k = 0; k < kCopies; ++k)
    if (root && root->name() == test::TiledLevel::Root(k)) return k;
  return -1;
}

template <class T>
std::vector<T*> all(Engine& engine) {
  std::vector<T*> out;
  engine.forEachObject([&](GameObject& o) {
    for (const auto& c : o.components())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  });
  return out;
}

TEST(TiledLevel, EveryCopyOfBeeGladeWorksOnItsOwnAndTheGroundsJoin) {
  test::TempDir dir;
  const auto levels = std::filesystem::path(BREWGROVE_SOURCE_DIR) / "levels";
  const auto tiled = test::TiledLevel::Write(levels, "scenes/BeeGlade.json", kCopies, dir / "levels");
  ASSERT_EQ(tiled.offsets.size(), static_cast<std::size_t>(kCopies));
  EXPECT_EQ(tiled.ground, glm::vec2(40.0f, 60.0f));
  EXPECT_EQ(tiled.offsets.back(), glm::vec2(40.0f, 60.0f)) << "2 x 2, a whole ground apart";

  PreferenceStore prefs(dir / "save");
  ASSERT_GT(BusyLevel::BuyEveryArea(prefs, tiled.sceneFile), 5);
  Engine engine;
  engine.setPrefs(&prefs);
  auto source = std::make_unique<JsonSceneSource>(tiled.levelsDir, tiled.buildFile);
  JsonSceneSource& checked = *source;
  engine.setSceneSource(std::move(source));
  ASSERT_NO_THROW(checked.validate(engine)) << "every check of the real files holds for the written ones";
  engine.loadScene(2);
  engine.runFrame(1.0f / 60.0f);

  // Each copy's areas open their own copy's stations and lead to their own copy's next area.
  std::vector<int> areas(kCopies, 0), cauldrons(kCopies, 0);
  for (BuyAuctionAreae* area : all<BuyAuctionAreae>(engine)) {
    const int k = copyOf(&area->gameObject());
    ASSERT_GE(k, 0) << area->gameObject().name() << " lies outside every copy";
    ++areas[k];
    ASSERT_NE(area->placeActivate.get(), nullptr);
    EXPECT_EQ(copyOf(area->placeActivate.get()), k) << area->saveName;
    if (GameObject* next = area->nextObjectToBuy.get()) {
      EXPECT_EQ(copyOf(next), k) << area->saveName;
    }
    if (auto* price = area->moneyTxt.get()) {
      EXPECT_EQ(copyOf(&price->gameObject()), k) << area->saveName;
    }
    EXPECT_TRUE(area->placeActivate.get()->activeSelf()) << "bought in every copy: " << area->saveName;
  }
  for (KazanFireController* cauldron : all<KazanFireController>(engine)) {
    const int k = copyOf(&cauldron->gameObject());
    ASSERT_GE(k, 0);
    ++cauldrons[k];
    EXPECT_EQ(copyOf(cauldron->kazanParticleEffect.get()), k);
    EXPECT_EQ(copyOf(cauldron->targetOfBoiler.get()), k);
  }
  for (int k = 1; k < kCopies; ++k) {
    EXPECT_EQ(areas[k], areas[0]) << "copy " << k;
    EXPECT_EQ(cauldrons[k], cauldrons[0]) << "copy " << k;
  }
  EXPECT_GT(areas[0], 5);

  // One game: a single GM, player and level goal, whose spawn and landing points cover every copy.
  GM* gm = GM::instance.get();
  ASSERT_NE(gm, nullptr);
  EXPECT_EQ(all<GM>(engine).size(), 1u);
  EXPECT_EQ(copyOf(engine.find("Player")), -1);
  for (const auto* places : {&gm->customerSpawnPos, &gm->shopping_Place}) {
    ASSERT_EQ(places->size(), 3u * kCopies);
    std::set<const GameObject*> distinct;
    for (std::size_t i = 0; i < places->size(); ++i) {
      const GameObject* p = (*places)[i].get();
      ASSERT_NE(p, nullptr);
      distinct.insert(p);
      // Copy k's twin of a point stands where the point does, moved with copy k.
      const glm::vec3 original = (*places)[i % 3].get()->position();
      const glm::vec2 moved = tiled.offsets[i / 3];
      EXPECT_EQ(p->position(), original + glm::vec3(moved.x, 0.0f, moved.y)) << i;
    }
    EXPECT_EQ(distinct.size(), places->size());
  }

  // From the first glade to the far corner of the last, over the seams, on the one mesh.
  NavigationSystem* nav = NavigationSystem::of(engine);
  ASSERT_NE(nav, nullptr);
  const glm::vec3 from(-15.0f, 0.0f, 1.0f);
  const glm::vec3 to = from + glm::vec3(tiled.offsets.back().x, 0.0f, tiled.offsets.back().y);
  std::vector<glm::vec3> path;
  ASSERT_TRUE(nav->findPath(from, to, path));
  ASSERT_FALSE(path.empty());
  EXPECT_LT(glm::distance(path.back(), to), 1.0f) << "reached, not a partial way";
}

}  // namespace
}  // namespace bg
