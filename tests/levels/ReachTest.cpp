// Every place of every level that the player walks into (a purchasable spot, a machine, a cauldron, a
// pile, a table, its money point, the upgrade stand, the rope's ends, a tutorial step, an animal to
// catch) can be walked to from the start on the navigation mesh: no decoration, prop or station
// stands in the way, and the character does not start inside any of them. The mesh holds the stations
// of areas not bought yet, so this is the level as it stands at its end, with everything up.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/SceneLoader.h"
#include "platform/nav/NavigationSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/services/Analytics.h"
#include "platform/services/PreferenceStore.h"
#include "platform/services/Vibration.h"
#include "support/TempDir.h"

namespace bg {
namespace {

// The components of the volumes a player has to stand in to use them.
const char* const kPlaces[] = {"BuyAuctionAreae",    "ShoppingTableController",   "MoneyManager",
                               "MaterialDropperFirstSection", "MaterialDropperSecondSection",
                               "InstantiatedSingleMaterials", "KazanFireController", "SpecialKazanController",
                               "PotionCollectingController",  "UpgradeCharacterSystem",  "RopeConnector",
                               "RopeConnectorDropper",        "TutorialCloser",          "BeeController",
                               "BoneCollectibleController"};

// m, the character's capsule.
constexpr float kRadius = 0.5f;

bool isPlace(const GameObject& o) {
  for (const char* type : kPlaces)
    if (o.getByName(type)) return true;
  return false;
}

// Whether `p` (world) lies over the volume's floor: inside it seen from above.
bool over(const GameObject& o, const BoxCollider& box, const glm::vec3& p) {
  const glm::vec3 local = o.inverseTransformPoint(p) - box.center;
  return std::abs(local.x) <= box.size.x * 0.5f && std::abs(local.z) <= box.size.z * 0.5f;
}

class LevelReach : public ::testing::TestWithParam<int> {
 protected:
  test::TempDir dir;
  PreferenceStore prefs{dir / "save"};
  RecordingVibration vibration;
  RecordingAnalytics analytics;
  Engine engine;
};

TEST_P(LevelReach, EveryPlaceThePlayerWalksIntoIsReachableFromTheStart) {
  engine.setPrefs(&prefs);
  engine.setVibration(&vibration);
  engine.setAnalytics(&analytics);
  const std::filesystem::path levels = std::filesystem::path(BREWGROVE_SOURCE_DIR) / "levels";
  engine.setSceneSource(std::make_unique<JsonSceneSource>(levels, levels / "build.json"));
  engine.loadScene(GetParam());
  engine.runFrame(1.0f / 60.0f);
  SCOPED_TRACE(engine.activeSceneName());

  const NavigationSystem* nav = NavigationSystem::of(engine);
  ASSERT_TRUE(nav && nav->mesh());
  const GameObject* player = engine.find("Player");
  ASSERT_NE(player, nullptr);
  glm::vec3 start;
  ASSERT_TRUE(nav->nearestPoint(player->position(), start));
  EXPECT_LT(glm::distance(start, player->position()), 0.5f) << "the character starts on the walkable ground";

  int places = 0;
  std::vector<glm::vec3> path;
  engine.forEachObject([&](GameObject& o) {
    const auto* box = o.get<BoxCollider>();
    if (!box || !box->trigger || !isPlace(o)) return;
    ++places;
    const glm::vec3 target = o.transformPoint(box->center);
    ASSERT_TRUE(nav->findPath(start, target, path)) << o.path();
    ASSERT_FALSE(path.empty()) << o.path();
    // Nor does it start inside one: a game restarted mid-level would use the station at once.
    for (const glm::vec3 side : {glm::vec3(0), glm::vec3(kRadius, 0, 0), glm::vec3(-kRadius, 0, 0),
                                 glm::vec3(0, 0, kRadius), glm::vec3(0, 0, -kRadius)})
      EXPECT_FALSE(over(o, *box, player->position() + side)) << "the character starts in " << o.path();
    const glm::vec3 end = path.back();
    EXPECT_TRUE(over(o, *box, end)) << o.path() << ": the way ends at (" << end.x << ", " << end.z
                                    << "), outside its volume around (" << target.x << ", " << target.z << ")";
  });
  EXPECT_GT(places, 10) << "the level's places were found";
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelReach, ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace bg
