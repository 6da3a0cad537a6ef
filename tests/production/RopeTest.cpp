// The rope that switches stations on: carried from its stand, plugged in, or sent back when the player
// walks out of its reach, played by the program from a script on a small yard; the hanging rope
// itself while it is carried; and the straight range lines.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/PreferenceStore.h"
#include "platform/visual/LineRenderer.h"
#include "platform/visual/Rope.h"
#include "production/LinePositions.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace bg {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class RopeYard : public ::testing::Test {
 protected:
  /// The yard under tests/ with the game's templates beside it, so it plays the real rope stand,
  /// plug point and grinder.
  RopeYard() {
    const fs::path levels = dir / "levels";
    fs::create_directories(levels);
    fs::copy(fs::path(BREWGROVE_SOURCE_DIR) / "levels/templates", levels / "templates", fs::copy_options::recursive);
    fs::copy(fs::path(BREWGROVE_SOURCE_DIR) / "tests/production/levels", levels, fs::copy_options::recursive);
  }
  void give(std::initializer_list<std::pair<const char*, int>> counts) {
    PreferenceStore store(dir / "save");
    for (auto [key, n] : counts) store.setInt(key, n);
  }
  void play(const std::string& script) {
    std::ofstream(dir / "play.txt") << script;
    const test::ProgramRun r = test::runProgram("--headless --build " + (dir / "levels/build.json").string() +
                                                " --save-dir " + (dir / "save").string() + " --script " +
                                                (dir / "play.txt").string());
    ASSERT_EQ(r.status, 0) << r.output;
  }
  std::string dumpPath(const std::string& name) const { return (dir / (name + ".json")).string(); }
  json dump(const std::string& name) const {
    std::ifstream in(dumpPath(name));
    return json::parse(in);
  }
  /// The object at `path`, or the one whose path ends in "/" + `path` (the rope end moves between parents).
  static const json& object(const json& d, const std::string& path) {
    for (auto& o : d["objects"]) {
      const std::string p = o["path"];
      if (p == path || (p.size() > path.size() && p.ends_with("/" + path))) return o;
    }
    ADD_FAILURE() << "no object " << path;
    static const json none = {{"path", ""}, {"position", {0, 0, 0}}, {"active", false}};
    return none;
  }
  static glm::vec3 position(const json& d, const std::string& path) {
    const json& p = object(d, path)["position"];
    return {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
  }
  static int pref(const json& d, const char* key) { return d["prefs"][key]["value"].get<int>(); }

  test::TempDir dir;
};

TEST_F(RopeYard, CarryingTheEndToThePlugSwitchesTheStationsOnAndWalkingOutOfReachSendsItBack) {
  give({{"boneCount", 3}, {"flowerCount", 3}});
  auto dumpAs = [&](const char* name) { return "dump " + dumpPath(name) + "\n"; };
  play("frames 2\n"
       "teleport Player 4 0 1.4\nwait 1\n"   // the bone grinder's intake, while the rope is not plugged in
       "teleport Player 0 0 -1.1\nwait 0.5\n"  // the plug point, empty-handed
       + dumpAs("before") +
       "teleport Player -4.7 0 0\nwait 0.5\n"  // the rope end's resting place
       + dumpAs("carried") +
       "teleport Player 0 0 -12\nwait 0.5\n"  // out of the rope's reach
       + dumpAs("dropped") +
       "teleport Player -4.7 0 0\nwait 0.5\n"
       "teleport Player 0 0 -1.1\nwait 0.5\n"
       + dumpAs("plugged") +
       "teleport Player 0 0 -12\nwait 0.5\n"  // leaving the reach no longer unplugs it
       "teleport Player 4 0 1.4\nwait 1.5\n"
       "teleport Player -4 0 4\nwait 1.5\n"  // the cauldron's volume
       + dumpAs("end"));

  const json before = dump("before");
  EXPECT_EQ(pref(before, "boneCount"), 3);
  EXPECT_EQ(object(before, "RopeEnd")["path"], "RopeStand/RopeEnd");
  EXPECT_LT(glm::distance(position(before, "RopeEnd"), position(before, "RopeStand/RestingPlace")), 1e-4f);

  const json carried = dump("carried");
  EXPECT_EQ(object(carried, "RopeEnd")["path"], "Player/Model/LeftHand/RopeEnd");
  EXPECT_LT(glm::distance(position(carried, "RopeEnd"), position(carried, "Player/Model/LeftHand")), 1e-4f);

  const json dropped = dump("dropped");
  EXPECT_EQ(object(dropped, "RopeEnd")["path"], "RopeEnd");
  EXPECT_LT(glm::distance(position(dropped, "RopeEnd"), position(dropped, "RopeStand/RestingPlace")), 1e-4f);
  EXPECT_TRUE(object(dropped, "RopeStand/PickUp")["active"]);

  for (const char* name : {"plugged", "end"}) {
    SCOPED_TRACE(name);
    const json d = dump(name);
    EXPECT_EQ(object(d, "RopeEnd")["path"], "PlugPoint/Socket/RopeEnd");
    EXPECT_LT(glm::distance(position(d, "RopeEnd"), position(d, "PlugPoint/Socket")), 1e-4f);
    EXPECT_FALSE(object(d, "RopeStand/PickUp")["active"]);
  }
  // Both stations now react to the player: the grinder takes the bones, the cauldron's volume the flowers.
  const json end = dump("end");
  EXPECT_EQ(pref(end, "boneCount"), 0);
  EXPECT_EQ(pref(end, "flowerCount"), 0);
}

TEST(CarriedRope, HangsFromItsAnchorWithLinksOfFixedLengthAndItsEndInTheHand) {
  Engine engine;
  GameObject* anchor = engine.create("Anchor");
  anchor->setPosition({0.0f, 1.45f, 0.0f});
  GameObject* hand = engine.create("Hand");
  hand->setPosition({1.3f, 0.35f, 0.0f});
  auto* line = anchor->add<LineRenderer>();
  line->width = 0.09f;
  auto* rope = anchor->add<Rope>();
  rope->handle = hand;
  rope->length = 10.0f;
  rope->segments = 16;
  const float link = rope->length / 16.0f;
  auto worstStretch = [&] {
    float worst = 0.0f;
    const auto& p = rope->points();
    for (std::size_t i = 0; i + 1 < p.size(); ++i) worst = std::max(worst, std::abs(glm::length(p[i + 1] - p[i]) - link) / link);
    return worst;
  };
  for (int f = 0; f < 60; ++f) engine.runFrame(1.0f / 60.0f);

  // Carried at walking speed (5 m/s) out to 7 m and round the anchor, within the rope's reach.
  float worst = 0.0f;
  for (int f = 0; f < 300; ++f) {
    const float t = static_cast<float>(f) / 60.0f;
    const float r = std::min(1.3f + 5.0f * t, 7.0f);
    hand->setPosition({r * std::cos(t * 0.7f), 1.2f, r * std::sin(t * 0.7f)});
    engine.runFrame(1.0f / 60.0f);
    ASSERT_EQ(line->points.size(), 17u);
    EXPECT_EQ(line->points.back(), hand->position());
    EXPECT_EQ(line->points.front(), anchor->position());
    worst = std::max(worst, worstStretch());
  }
  EXPECT_LT(worst, 0.03f);

  // The hand stops: the slack swings on for a while, then comes to rest hanging below its ends,
  // lying on the ground where it sags that far.
  auto middle = [&] { return rope->points()[8]; };
  glm::vec3 before = middle();
  engine.runFrame(1.0f / 60.0f);
  EXPECT_GT(glm::distance(middle(), before), 1e-3f);
  for (int f = 0; f < 600; ++f) engine.runFrame(1.0f / 60.0f);
  before = middle();
  engine.runFrame(1.0f / 60.0f);
  EXPECT_LT(glm::distance(middle(), before), 1e-3f);
  EXPECT_LT(worstStretch(), 0.005f);
  float lowest = 10.0f;
  for (const glm::vec3& p : rope->points()) lowest = std::min(lowest, p.y);
  EXPECT_LT(lowest, 0.35f);
  EXPECT_GE(lowest, line->width * 0.5f - 1e-4f);
}

TEST(RangeLine, FollowsItsTwoEndsWithATilingSetByItsStartWidth) {
  Engine engine;
  GameObject* a = engine.create("A");
  GameObject* b = engine.create("B");
  GameObject* o = engine.create("Line");
  auto* line = o->add<LineRenderer>();
  line->width = 0.25f;
  auto* lp = o->add<LinePositions>();
  lp->line = Ref<LineRenderer>(line);
  lp->pos1 = a->ref();
  lp->pos2 = b->ref();
  engine.runFrame(1.0f / 60.0f);
  EXPECT_EQ(line->positionCount(), 2);
  EXPECT_FLOAT_EQ(lp->width, 0.25f);
  for (float x : {1.0f, 6.0f, 20.0f}) {
    a->setPosition({-x, 0.1f, 2.0f});
    b->setPosition({x, 0.1f, x});
    line->width = 1.0f;  // a later change of width does not change the tiling
    engine.runFrame(1.0f / 60.0f);
    EXPECT_EQ(line->position(0), a->position());
    EXPECT_EQ(line->position(1), b->position());
    EXPECT_EQ(line->textureScale, glm::vec2(4.0f, 1.0f));
  }
}

}  // namespace
}  // namespace bg
