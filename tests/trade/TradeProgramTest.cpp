// The trade loop through the program, as a script drives it: a drop called through the invokable
// registry, the pick-up, a purchase, and what the state dump and the save show afterwards.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/ProgramRun.h"
#include "trade/TradeWorld.h"

namespace bg {
namespace {

// Reuses the trade scene writer but never calls load(), so the game is played by the run started
// from the test and checked through its dump.
class TradeProgram : public test::TradeWorld {};

TEST_F(TradeProgram, ScriptedDropPickUpAndPurchaseShowInTheDump) {
  // A spot that isn't waiting has its trigger enabled from the start, so no earlier purchase is
  // needed to open it.
  writeScene(R"({"template": "templates/trade/MoneyPoint.json", "name": "Point", "position": [4, 0, 2]},
                {"name": "Areas", "children": [)" +
             test::spotJson({"S0", 25, "raf1", "", false, 0}) + "]}");
  // The first teleport lands 0.75 and 0.8 from Point along x and z, and the second on S0's own
  // position. Each wait lets game time pass before the next step.
  writeLevelFile("play.txt",
                 "call Point MoneyManager.MoneyCreaterRacing 4\n"
                 "wait 0.5\n"
                 "teleport Player 4.75 0 2.8\n"
                 "wait 0.5\n"
                 "teleport Player 0 0 0\n"
                 "wait 3.5\n");
  const auto levels = dir / "levels";
  const auto dump = dir / "dump.json";
  // "run-save" is separate from the fixture's "save" folder, so nothing the fixture stores reaches
  // this run.
  const test::ProgramRun r = test::runProgram("--headless --build " + (levels / "build.json").string() +
                                              " --save-dir " + (dir / "run-save").string() + " --script " +
                                              (levels / "play.txt").string() + " --dump-state " + dump.string());
  // Stops here on a failed run, before the dump is parsed, and prints the program's output.
  ASSERT_EQ(r.status, 0) << r.output;

  std::ifstream in(dump);
  std::stringstream text;
  text << in.rdbuf();
  const nlohmann::json j = nlohmann::json::parse(text.str());
  // 50 to start, 4 pieces of 5, the area's 25.
  EXPECT_EQ(j["prefs"]["Score"]["value"], 45);
  EXPECT_EQ(j["prefs"]["raf1"]["value"], 1);
  EXPECT_EQ(j["prefs"]["raf1mfb"]["value"], 0);
  // The whole array is compared, so an extra, missing or reordered event fails. Numbers compare by
  // value, so 1 equals 1.0.
  const nlohmann::json expected = nlohmann::json::parse(R"([
    {"event": "resource", "args": ["sink", "buying section...", 0.0, "buyed name : raf1", " : 0"]},
    {"event": "progression", "args": ["complete", "save_name : raf1", 1]},
    {"event": "design", "args": ["save_name : raf1", 1.0]}])");
  EXPECT_EQ(j["analytics"], expected);
  for (const auto& o : j["objects"]) {
    // The content is S0's sibling, not its child, so it can stay active when S0 is switched off.
    if (o["path"] == "Areas/S0Content") { EXPECT_TRUE(o["active"].get<bool>()); }
    if (o["path"] == "Areas/S0") { EXPECT_FALSE(o["active"].get<bool>()) << "the bought spot went"; }
    if (o["path"] == "UIManager/HUD/Money/Label") { EXPECT_EQ(o["text"], "45"); }
  }
}

}  // namespace
}  // namespace bg
