// The character, its upgrade and its camera as a player meets them in the real levels, driven by play
// scripts through the headless program: speed along the world axes, a rock that stops it, a speed
// upgrade bought at the stand with a tap that applies at once and after a restart, and a camera that
// settles on the character and hands back after a show.
#include <gtest/gtest.h>


#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace bg {
namespace {

using nlohmann::json;

constexpr int kMushroomHollow = 1;  // the build index of the scene with the upgrade stand

class PlayerScript : public ::testing::Test {
 protected:
  /// Runs the program on `script` (one command a line) with the test's save folder; fails the test
  /// when the program does not end well.
  void play(const std::string& script, int level = kMushroomHollow) {
    const auto file = dir / "play.txt";
    std::ofstream(file) << script;
    const test::ProgramRun r = test::runProgram("--headless --level " + std::to_string(level) + " --save-dir " +
                                                (dir / "save").string() + " --script " + file.string());
    ASSERT_EQ(r.status, 0) << r.output;
  }
  std::string dumpPath(const std::string& name) const { return (dir / (name + ".json")).string(); }
  json dump(const std::string& name) const {
    std::ifstream in(dumpPath(name));
    return json::parse(in);
  }
  static const json& object(const json& d, const std::string& path) {
    for (auto& o : d["objects"])
      if (o["path"] == path) return o;
    ADD_FAILURE() << "no object " << path;
    static const json none = {{"position", {0, 0, 0}}, {"active", false}, {"text", ""}};
    return none;
  }
  static glm::vec3 position(const json& d, const std::string& path) {
    const json& p = object(d, path)["position"];
    return {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
  }
  static std::string at(glm::vec3 p) {
    std::ostringstream s;
    s << p.x << " " << p.y << " " << p.z;
    return s.str();
  }
  /// A level-design value of the character's template, so the test follows tuning of the template.
  static json templateComponent(const std::string& file, const std::string& type) {
    std::ifstream in(std::string(BREWGROVE_SOURCE_DIR) + "/levels/templates/" + file);
    const json t = json::parse(in);
    for (auto& c : t["object"]["components"])
      if (c["type"] == type) return c;
    ADD_FAILURE() << file << " has no " << type;
    return json::object();
  }

  test::TempDir dir;
};

TEST_F(PlayerScript, TheStickMovesTheCharacterARockStopsItAndABoughtSpeedUpgradeAppliesAtOnceAndAfterARestart) {
  const float speed = templateComponent("player/Player.json", "PlayerMovement")["speed"].get<float>();
  const json rockBox = templateComponent("world/Rock.json", "BoxCollider");
  const float rockHalfWidth = rockBox["size"][0].get<float>() / 2;
  const float radius = templateComponent("player/Player.json", "CharacterMover")["radius"].get<float>();

  // Where things stand in the level.
  play("frames 1\ndump " + dumpPath("layout") + "\n");
  const json layout = dump("layout");
  const glm::vec3 rock = position(layout, "Rock1");
  const glm::vec3 stand = position(layout, "UpgradeStand");
  // Open meadow west of the rock, on its line: a clear second of walking toward it, then the rock.
  const glm::vec3 start(rock.x - rockHalfWidth - radius - speed - 2.0f, 0.0f, rock.z);
  const int money = layout["prefs"]["Score"]["value"].get<int>();

  play("teleport Player " + at(start) + "\nwait 1\ndump " + dumpPath("rest") +
       "\nstick 1 0\nwait 1\ndump " + dumpPath("walked") +
       "\nwait 2\ndump " + dumpPath("blocked") +
       "\nstick 0 0\nwait 3\ndump " + dumpPath("settled") +
       "\nteleport Player " + at(stand) + "\nwait 0.2\ncall UIManager UIManager.ScoreAdd 20"
       "\ntap UpgradeStand/Panel/Window/Speed\ndump " + dumpPath("bought") +
       "\nteleport Player " + at(start) + "\nwait 0.5\ndump " + dumpPath("back") +
       "\nstick 1 0\nwait 1\ndump " + dumpPath("faster") + "\n");

  const glm::vec3 rest = position(dump("rest"), "Player");
  const glm::vec3 walked = position(dump("walked"), "Player");
  EXPECT_NEAR(walked.x - rest.x, speed, 0.01f) << "speed units in one second along world +X";
  EXPECT_NEAR(walked.z, rest.z, 1e-3f);
  EXPECT_NEAR(walked.y, 0.0f, 0.05f) << "on the ground";

  const float face = rock.x - rockHalfWidth - radius;
  const float blocked = position(dump("blocked"), "Player").x;
  EXPECT_LE(blocked, face);
  EXPECT_GT(blocked, face - 0.1f) << "pressed against the rock";

  const json settled = dump("settled");
  EXPECT_LT(glm::distance(position(settled, "CameraRig"), position(settled, "Player")), 1e-3f)
      << "the camera rig comes to rest on the character";
  const glm::vec3 eye = position(settled, "CameraRig/MainCamera") - position(settled, "Player");
  EXPECT_GT(eye.y, 5.0f) << "above";
  EXPECT_LT(eye.z, -5.0f) << "and behind";

  const json bought = dump("bought");
  EXPECT_TRUE(object(bought, "UpgradeStand/Panel/Window")["active"].get<bool>()) << "the panel is open in the stand";
  EXPECT_EQ(bought["prefs"]["Score"]["value"], money + 100 - 100) << "the price, 100, is taken";
  EXPECT_EQ(bought["prefs"]["upgradeSpeed"]["type"], "float");
  EXPECT_EQ(bought["prefs"]["upgradeSpeed"]["value"], 1.0);
  EXPECT_EQ(object(bought, "UpgradeStand/Panel/Window/Speed/Price")["text"], "200");
  EXPECT_FALSE(object(dump("back"), "UpgradeStand/Panel/Window")["active"].get<bool>()) << "closed on leaving";

  const float faster = position(dump("faster"), "Player").x - position(dump("back"), "Player").x;
  EXPECT_NEAR(faster, speed + 1.0f, 0.01f) << "one unit per second faster at once";

  // A restart of the game on the same save.
  play("teleport Player " + at(start) + "\nwait 1\ndump " + dumpPath("again") + "\nstick 1 0\nwait 1\ndump " + dumpPath("againWalked") + "\n");
  const float afterRestart = position(dump("againWalked"), "Player").x - position(dump("again"), "Player").x;
  EXPECT_NEAR(afterRestart, speed + 1.0f, 0.01f) << "and still after a restart";
  EXPECT_EQ(object(dump("again"), "UpgradeStand/Panel/Window/Speed/Price")["text"], "200");
}

TEST_F(PlayerScript, AShowTakesTheCameraAwayForItsTimeAndHandsItBackToTheFollowView) {
  play("wait 1\ncall CameraRig CameraController.Traning1Kamera\nwait 2\ndump " + dumpPath("showing") +
           "\nwait 2.5\ndump " + dumpPath("back") + "\n",
       0);
  const json showing = dump("showing");
  EXPECT_LT(glm::distance(position(showing, "CameraRig/MainCamera"), position(showing, "CameraRig/Show1")), 1e-3f);
  const json back = dump("back");
  EXPECT_LT(glm::distance(position(back, "CameraRig/MainCamera"), position(back, "CameraRig/FollowView")), 1e-3f);
}

}  // namespace
}  // namespace bg
