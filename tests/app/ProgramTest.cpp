// The program as a player or a tool meets it: headless runs on the real levels, the saved state they
// leave, repeatability, and the refusal of bad input without touching the save.
#include <gtest/gtest.h>


#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace bg {
namespace {

using nlohmann::json;
using test::TempDir;

using RunResult = test::ProgramRun;

RunResult run(const std::string& args, const std::string& env = "") { return test::runProgram(args, env); }

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

json dumpOf(const std::filesystem::path& p) { return json::parse(slurp(p)); }

const json* object(const json& dump, const std::string& path) {
  for (auto& o : dump["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}

TEST(Program, OneSecondOnAFreshSaveLeavesExactlyTheFreshInstallKeys) {
  TempDir dir;
  const auto dump = dir / "state.json";
  RunResult r = run("--headless --seconds 1 --save-dir " + (dir / "save").string() + " --dump-state " + dump.string());
  ASSERT_EQ(r.status, 0) << r.output;
  const json d = dumpOf(dump);
  EXPECT_EQ(d["scene"]["index"], 0);
  EXPECT_EQ(d["frame"], 60);

  // What the first scene's components write on a fresh install, with their types: the level flow
  // (UIManager), the inventory (UISecondManager), the character (PlayerMovement) and the prize picture
  // (PrizeSpritesManager). The set is fixed, so a component that fails to load shows as missing keys.
  std::map<std::string, std::pair<std::string, double>> expected = {
      {"currentLevelRank", {"int", 600}}, {"Level", {"int", 0}},   {"LoopCount", {"int", 0}},
      {"Vibration", {"int", 1}},          {"Sound", {"int", 1}},   {"Score", {"int", 50}},
      {"baslangicParasi", {"int", 10}},   {"upgradeSpeed", {"float", 0}},
      {"PrizeSpriteOrder", {"int", 0}},   {"PrizeSpritePercentage", {"float", 0}}};
  for (const char* k : {"woodCount", "flowerCount", "mushroomCount", "pumpkinCount", "beeCount", "parrotCount",
                        "boneCount", "singleFlower", "singleMushroom", "singlePumpkin", "singleHoney", "singleWing",
                        "singleBone", "potion_1", "potion_2", "potion_3", "potion_4", "potion_5", "potion_6"})
    expected[k] = {"int", 0};

  std::set<std::string> seen;
  for (auto& [key, v] : d["prefs"].items()) {
    seen.insert(key);
    auto it = expected.find(key);
    ASSERT_NE(it, expected.end()) << "unexpected key " << key;
    EXPECT_EQ(v["type"], it->second.first) << key;
    EXPECT_EQ(v["value"].get<double>(), it->second.second) << key;
  }
  for (const auto& [key, v] : expected) EXPECT_TRUE(seen.count(key)) << "missing key " << key;

  const json* money = object(d, "UIManager/HUD/Money/Label");
  ASSERT_NE(money, nullptr);
  EXPECT_EQ((*money)["text"], "50");
  const json* caption = object(d, "UIManager/HUD/LevelCaption");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ((*caption)["text"], "Level 1");
}

TEST(Program, SameSeedAndFrameRateGiveIdenticalDumps) {
  TempDir dir;
  std::ofstream(dir / "play.txt") << "wait 0.5\ncall UIManager UIManager.LevelCompleted\nwait 0.5\n"
                                     "call UIManager UIManager.NextLevel\nwait 1\n";
  auto once = [&](const std::string& name) {
    RunResult r = run("--headless --seed 7 --frame-rate 50 --script " + (dir / "play.txt").string() + " --save-dir " +
                (dir / ("save-" + name)).string() + " --dump-state " + (dir / (name + ".json")).string());
    EXPECT_EQ(r.status, 0) << r.output;
    return slurp(dir / (name + ".json"));
  };
  const std::string a = once("a");
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, once("b"));
}

TEST(Program, PlayerResumesWhereTheyLeftOff) {
  TempDir dir;
  const std::string save = " --save-dir " + (dir / "save").string();
  std::ofstream(dir / "finish.txt") << "wait 0.2\ncall UIManager UIManager.LevelCompleted\n"
                                       "call UIManager UIManager.NextLevel\nwait 0.2\n";
  ASSERT_EQ(run("--headless --script " + (dir / "finish.txt").string() + save).status, 0);
  ASSERT_EQ(run("--headless --script " + (dir / "finish.txt").string() + save).status, 0);
  RunResult r = run("--headless --seconds 0.5" + save + " --dump-state " + (dir / "s.json").string());
  ASSERT_EQ(r.status, 0) << r.output;
  const json d = dumpOf(dir / "s.json");
  EXPECT_EQ(d["scene"]["index"], 2);  // two levels done: the third scene, not level 1 again
  EXPECT_EQ((*object(d, "UIManager/HUD/LevelCaption"))["text"], "Level 3");
  RunResult forced = run("--headless --seconds 0.2 --level 1" + save + " --dump-state " + (dir / "f.json").string());
  ASSERT_EQ(forced.status, 0) << forced.output;
  EXPECT_EQ(dumpOf(dir / "f.json")["scene"]["index"], 1);
}

TEST(Program, BadInputIsRefusedWithStatusTwoAndTheSaveUntouched) {
  TempDir dir;
  const auto save = dir / "save";
  // A save to protect: one run writes it, then each bad run must leave its bytes as they were.
  ASSERT_EQ(run("--headless --seconds 0.2 --save-dir " + save.string()).status, 0);
  const std::string before = slurp(save / "prefs.sqlite3");

  std::filesystem::create_directories(dir / "bad/scenes");
  std::ofstream(dir / "bad/build.json") << R"({"scenes": ["scenes/A.json"]})";
  std::ofstream(dir / "bad/scenes/A.json") << R"({"name": "A", "objects": [{"name": "X", "components": [{"type": "UIManager", "fadeInOutDuration": "slow"}]}]})";
  std::ofstream(dir / "script.txt") << "wait 0.1\njump 3\n";
  // A level whose only ground lies under a rock: nowhere for a customer to walk.
  std::filesystem::create_directories(dir / "rocky/scenes");
  std::ofstream(dir / "rocky/build.json") << R"({"scenes": ["scenes/Rocky.json"]})";
  std::ofstream(dir / "rocky/scenes/Rocky.json")
      << R"({"name": "Rocky", "objects": [{"name": "Ground", "components": [{"type": "NavMeshSurface"}, {"type": "BoxCollider", "size": [4, 1, 4]}]}, {"name": "Rock", "components": [{"type": "BoxCollider", "size": [6, 6, 6]}]}]})";

  struct Case {
    std::string args, mentions, env = "";
  } cases[] = {
      {"--headless --bogus", "bogus"},
      {"--headless --build " + (dir / "bad/build.json").string(), "/objects/0/components/0/fadeInOutDuration"},
      {"--headless --build " + (dir / "rocky/build.json").string(), "scenes/Rocky.json"},
      {"--headless --script " + (dir / "script.txt").string(), "script.txt:2"},
      {"--headless --level 99", "--level 99"},
      {"--headless --gles", "--gles"},
      {"--headless", "BREWGROVE_READY_FD", "BREWGROVE_READY_FD=x "},
      {"--headless", "BREWGROVE_READY_FD", "BREWGROVE_READY_FD=1 "},
      {"--headless", "BREWGROVE_READY_FD", "BREWGROVE_READY_FD=97 "},
      {"--headless 7</dev/null", "BREWGROVE_READY_FD", "BREWGROVE_READY_FD=7 "},
  };
  for (const auto& c : cases) {
    RunResult r = run(c.args + " --save-dir " + save.string(), c.env);
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.mentions), std::string::npos) << c.args << "\n" << r.output;
    EXPECT_EQ(slurp(save / "prefs.sqlite3"), before) << c.args;
  }
  // A save folder that cannot be made (its parent is a file).
  std::ofstream(dir / "plainfile") << "x";
  RunResult r = run("--headless --seconds 0.1 --save-dir " + (dir / "plainfile/save").string());
  EXPECT_EQ(r.status, 2) << r.output;
}

TEST(Program, AScriptedTreeFellingListsItsSoundsInOrderAndTheSoundSettingSilencesThem) {
  TempDir dir;
  const std::string fell = std::string(BREWGROVE_SOURCE_DIR) + "/tests/window/fell-tree.txt";
  std::ofstream(dir / "mute.txt") << "wait 1\ncall UIManager UIManager.DisableOrEnableSound\n";
  struct Case {
    std::string name, script;
    json sounds;
  } cases[] = {
      // One pace to the tree, two swings of the axe, the fall, then the logs flying in (several in
      // one frame ring once).
      {"on", fell, {"footstep", "axeHit", "axeHit", "treeFall", "pieceArrive", "pieceArrive"}},
      {"muted", (dir / "mute.txt").string(), json::array()},
      {"after restart", fell, json::array()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string save = (dir / (c.name == "on" ? "fresh" : "muted")).string();
    RunResult r = run("--headless --level 0 --script " + c.script + " --save-dir " + save + " --dump-state " +
                      (dir / "d.json").string());
    ASSERT_EQ(r.status, 0) << r.output;
    const auto d = nlohmann::ordered_json::parse(slurp(dir / "d.json"));
    EXPECT_EQ(json(d["sounds"]), c.sounds);
    if (c.script == fell) {
      EXPECT_GT(d["prefs"]["woodCount"]["value"], 0) << "silence proves nothing unless the tree fell";
    }
    // The list comes last, right after the vibrations, so the dump's older keys keep their places.
    auto key = d.end();
    EXPECT_EQ((--key).key(), "sounds");
    EXPECT_EQ((--key).key(), "vibrations");
  }
}

// A launcher learns from the ready pipe that the first frame has run; a run of no frames tells nothing.
TEST(Program, TheReadyDescriptorGetsOneByteOnceTheFirstFrameHasRun) {
  TempDir dir;
  for (const auto& [frames, expected] : {std::pair{"3", "1"}, std::pair{"0", ""}}) {
    const auto told = dir / (std::string("told-") + frames);
    RunResult r = run("--headless --frames " + std::string(frames) + " --save-dir " + (dir / "save").string() +
                          " 5>" + told.string(),
                      "BREWGROVE_READY_FD=5 ");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(slurp(told), expected) << frames << " frames";
  }
}

TEST(Program, WithoutADisplayTheWindowSaysHowToRunHeadless) {
  TempDir dir;
  RunResult r = run("--seconds 0.1 --save-dir " + (dir / "save").string() + " </dev/null",
              "env -u DISPLAY -u WAYLAND_DISPLAY ");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
  EXPECT_FALSE(std::filesystem::exists(dir / "save"));
}

}  // namespace
}  // namespace bg
