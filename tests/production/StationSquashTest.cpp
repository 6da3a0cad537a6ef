// A station's soft squash as it takes an item: its parts flatten a little about the station's foot,
// spring back past their shape and settle exactly where and as large as they were, however many items
// come in a row; only visual parts squash, so physics and the navigation mesh never see it; and the
// level's stations squash as they really take something.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "gathering/GatheringWorld.h"
#include "platform/physics/Collider.h"
#include "production/MaterialDropperFirstSection.h"
#include "production/StationSquash.h"

namespace bg {
namespace {

namespace fs = std::filesystem;

class StationSquashTest : public test::GatheringWorld {
 protected:
  /// A station of two parts that squash together: a body standing on the ground and a lid on it.
  void buildStation() {
    station = engine->createStaged("Station");
    body = engine->createStaged("Body", station);
    body->setLocalPosition({0, 1, 0});
    body->setLocalScale({1.8f, 2, 1.8f});
    lid = engine->createStaged("Lid", station);
    lid->setLocalPosition({0, 2.1f, 0});
    lid->setLocalScale({1.2f, 0.2f, 1.2f});
    squash = station->add<StationSquash>();
    squash->parts = {body->ref(), lid->ref()};
    squash->amount = 0.1f;
    squash->duration = 0.3f;
    engine->place(station);
    frames(1);
  }
  /// How tall the body is against its rest.
  float height() const { return body->localScale().y / 2.0f; }
  void expectAtRest() const {
    EXPECT_EQ(body->localScale(), glm::vec3(1.8f, 2, 1.8f));
    EXPECT_EQ(body->localPosition(), glm::vec3(0, 1, 0));
    EXPECT_EQ(lid->localScale(), glm::vec3(1.2f, 0.2f, 1.2f));
    EXPECT_EQ(lid->localPosition(), glm::vec3(0, 2.1f, 0));
  }

  GameObject* station = nullptr;
  GameObject* body = nullptr;
  GameObject* lid = nullptr;
  StationSquash* squash = nullptr;
};

TEST_F(StationSquashTest, ATakeFlattensThePartsALittleSpringsThemBackAndSettlesExactlyAtRest) {
  buildStation();
  StationSquash::Poke(*station);
  frames(1);
  EXPECT_GT(height(), 1.0f - 0.75f * squash->amount) << "soft: it does not snap flat on the first frame";
  float lowest = height(), highest = height();
  while (squash->squashing()) {
    lowest = std::min(lowest, height());
    highest = std::max(highest, height());
    if (height() < 1.0f) { EXPECT_GT(body->localScale().x, 1.8f) << "what it loses in height it gains in width"; }
    EXPECT_NEAR(lid->localPosition().y, 2.1f * height(), 1e-5f) << "the lid stays on the body";
    frames(1);
    ASSERT_LT(engine->time().time, 5.0);
  }
  EXPECT_LT(lowest, 1.0f - 0.5f * squash->amount) << "it visibly squashes";
  EXPECT_GE(lowest, 1.0f - squash->amount - 1e-5f) << "by no more than its amount";
  EXPECT_GT(highest, 1.0f) << "and springs back past its shape";
  EXPECT_LT(highest, 1.0f + squash->amount);
  expectAtRest();

  // A take every few frames, as a grinder takes a flower every 0.2 s: never deeper, never creeping.
  for (int i = 0; i < 60; ++i) {
    if (i % 5 == 0) StationSquash::Poke(*station);
    frames(1);
    EXPECT_GE(height(), 1.0f - squash->amount - 1e-5f);
  }
  seconds(squash->duration + 0.05);
  EXPECT_FALSE(squash->squashing());
  expectAtRest();
}

// Every station template of the game that squashes, placed side by side in one scene.
class LevelStationSquash : public test::GatheringWorld {
 protected:
  void loadEveryStation() {
    const fs::path templates = fs::path(BREWGROVE_SOURCE_DIR) / "levels/templates";
    copyGameTemplates();
    std::string objects = "[";
    int placed = 0;
    for (const auto& f : fs::recursive_directory_iterator(templates)) {
      if (f.path().extension() != ".json") continue;
      std::stringstream text;
      text << std::ifstream(f.path()).rdbuf();
      if (text.str().find("\"StationSquash\"") == std::string::npos) continue;
      objects += std::string(placed ? "," : "") + R"({"template": "templates/)" +
                 fs::relative(f.path(), templates).generic_string() + R"(", "position": [)" +
                 std::to_string(placed * 12) + ", 0, 0]}";
      ++placed;
    }
    writeOneScene(objects + "]");
    useBuild(0);
    frames(1);
  }
};

TEST_F(LevelStationSquash, SquashesOnlyVisualPartsSoPhysicsAndTheMeshNeverSeeIt) {
  loadEveryStation();
  int stations = 0;
  engine->forEachObject([&](GameObject& o) {
    const StationSquash* s = o.get<StationSquash>();
    if (!s) return;
    ++stations;
    SCOPED_TRACE(o.path());
    EXPECT_FALSE(s->parts.empty());
    EXPECT_GT(s->amount, 0.0f);
    EXPECT_GT(s->duration, 0.0f);
    for (const ObjRef& part : s->parts) {
      ASSERT_NE(part.get(), nullptr);
      EXPECT_EQ(part->getInChildren<Collider>(true), nullptr) << part->path() << " would squash a collider";
    }
  });
  EXPECT_GE(stations, 10) << "grinders, cauldrons, the second section and the tables";
}

TEST_F(LevelStationSquash, AGrinderSquashesAsItTakesEachFlowerAndIsAtRestOnceItHasTakenThemAll) {
  copyGameTemplates();
  writeOneScene(R"([{"template": "templates/production/FlowerGrinder.json"}])");
  useBuild(0);
  frames(1);
  buildWorld({0, 0, -9});
  auto& grinder = *find("FlowerGrinder")->get<MaterialDropperFirstSection>();
  const StationSquash& squash = *grinder.gameObject().get<StationSquash>();
  GameObject& housing = *squash.parts.front().get();
  const glm::vec3 rest = housing.localScale();

  inventory->AddMaterial(3, MaterialType::flower);
  player->setPosition({0, 0, -1.6f});  // at the intake
  int left = 3, squashedAfterTake = 0;
  while (left > 0 && engine->time().time < 20.0) {
    frames(1);
    const int now = inventory->CheckMaterial(MaterialType::flower);
    if (now == left) continue;
    EXPECT_EQ(now, left - 1) << "one flower at a time";
    left = now;
    frames(2);
    squashedAfterTake += squash.squashing() && housing.localScale() != rest;
  }
  ASSERT_EQ(left, 0);
  EXPECT_EQ(squashedAfterTake, 3) << "each take squashes the grinder";
  seconds(squash.duration + 0.05);
  EXPECT_FALSE(squash.squashing());
  EXPECT_EQ(housing.localScale(), rest);
}

}  // namespace
}  // namespace bg
