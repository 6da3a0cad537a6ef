// The debug menu as a tester drives it: a headless play script taps the debug button, taps a level
// button and finds the level loaded in the state dump, with the level counter set as the menu sets it
// (the saved "Level" and the caption left alone until the level is completed).
#include <gtest/gtest.h>


#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace bg {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

using test::ProgramRun;
using test::runProgram;

json readJson(const fs::path& p) {
  std::ifstream in(p);
  return json::parse(in);
}

const json* object(const json& dump, const std::string& path) {
  for (auto& o : dump["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}

// The game's levels, in a copy whose frame template carries the debug menu below UIManager (the menu
// must survive scene loads with it) wired to its two debug fields. A frame template that already
// carries it is used as it is.
fs::path levelsWithDebugMenu(const test::TempDir& dir) {
  const fs::path levels = dir / "levels";
  fs::copy(fs::path(BREWGROVE_SOURCE_DIR) / "levels", levels, fs::copy_options::recursive);
  const fs::path frame = levels / "templates/frame/UIManager.json";
  json t = readJson(frame);
  json& ui = t["object"]["components"][0];
  if (!ui.contains("_debugController")) {
    ui["_debugController"] = "Debug";
    ui["closeDebugButtonPanel"] = "Debug/Menu/Close";
    t["object"]["children"].push_back({{"template", "templates/debug/Debug.json"}});
    std::ofstream(frame) << t.dump(1);
  }
  return levels / "build.json";
}

TEST(DebugScript, TapOpensTheMenuAndALevelButtonLoadsThatLevel) {
  test::TempDir dir;
  const fs::path build = levelsWithDebugMenu(dir);
  const fs::path opened = dir / "opened.json", loaded = dir / "loaded.json", done = dir / "done.json";
  std::ofstream(dir / "debug.txt") << "frames 2\n"
                                      "tap DebugButton\n"
                                      "frames 1\n"
                                      "dump " << opened.string() << "\n"
                                      "tap LevelButton3\n"
                                      "frames 2\n"
                                      "dump " << loaded.string() << "\n"
                                      "call UIManager UIManager.LevelCompleted\n"
                                      "frames 1\n";
  const ProgramRun r = runProgram("--headless --build " + build.string() + " --save-dir " + (dir / "save").string() +
                                  " --script " + (dir / "debug.txt").string() + " --dump-state " + done.string());
  ASSERT_EQ(r.status, 0) << r.output;

  const json a = readJson(opened);
  const int scenes = a["scene"]["count"];
  ASSERT_GE(scenes, 3);
  ASSERT_NE(object(a, "UIManager/Debug/Menu"), nullptr);
  EXPECT_TRUE((*object(a, "UIManager/Debug/Menu"))["active"]);
  EXPECT_FALSE((*object(a, "UIManager/Debug/DebugButton"))["active"]);
  for (int i = 1; i <= scenes; ++i) {
    const json* label = object(a, "UIManager/Debug/Menu/List/Content/LevelButton" + std::to_string(i) + "/Label");
    ASSERT_NE(label, nullptr) << i;
    EXPECT_EQ((*label)["text"], "Level " + std::to_string(i));
  }

  const json b = readJson(loaded);
  EXPECT_EQ(b["scene"]["index"], 2);
  EXPECT_EQ(b["prefs"]["Level"]["value"], 0);
  EXPECT_EQ((*object(b, "UIManager/HUD/LevelCaption"))["text"], "Level 1");
  EXPECT_FALSE((*object(b, "UIManager/Debug/Menu"))["active"]);  // closed by the scene load
  EXPECT_EQ(object(b, "UIManager/Debug/Menu/List/Content/LevelButton1"), nullptr);

  // The counter stood at 2: completing the level saves 3.
  const json c = readJson(done);
  EXPECT_EQ(c["prefs"]["Level"]["value"], 3);
}

}  // namespace
}  // namespace bg
