// Input a hostile tester would try, as the program meets it: each case is refused at once with a clear
// message and exit status 2, never crashes, never hangs, and leaves the save exactly as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "platform/services/PreferenceStore.h"
#include "support/FolderSnapshot.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace bg {
namespace {

namespace fs = std::filesystem;

// Every run is bounded: a hang shows as a failed case, not as a stuck suite.
test::ProgramRun run(const std::string& args, const std::string& env = "") {
  // The prefix comes first, so for the windowed case `env -u ...` starts `timeout`, which starts
  // the program. A run cut off after 60 s ends with the status 124 of `timeout`, which matches
  // neither the 0 nor the 2 that the tests expect.
  return test::runProgram(args, env + "timeout 60 ");
}

// Missing parent folders are made first, because an ofstream creates none. The stream is a
// temporary, so it is flushed and closed at the end of its statement and the program started next
// reads a complete file.
void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// One row of the table below. It stays an aggregate so that rows can be brace-initialised and
// leave out `windowed`. `args` runs inside the test, once the temporary folder exists, and every
// string in `mentions` must appear in the program's output.
struct Hostile {
  const char* name;
  std::function<std::string(const fs::path& dir)> args;  ///< sets up files, returns the flags
  std::vector<std::string> mentions;
  bool windowed = false;  ///< --screenshot needs the window: that case runs without a display instead
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `Hostile`. Without it a failing case would print the raw bytes of the struct.
void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

// The fixed name `s.txt` is what rows match as "s.txt:1" or "s.txt:2", the number being the line
// in `text`. The sizes overshoot clearly: 50 << 20 is 52428800 bytes against a limit of 1048576,
// and the long stick line has 6 + 5000 + 2 = 5008 bytes against 4096.
std::string script(const fs::path& dir, const std::string& text) {
  put(dir / "s.txt", text);
  return "--script " + (dir / "s.txt").string();
}

const Hostile kCases[] = {
    {"FrameRateNaN", [](const fs::path&) { return "--frame-rate nan"; }, {"--frame-rate", "from 1 to 1000"}},
    {"SecondsHuge", [](const fs::path&) { return "--seconds 1e300"; }, {"--seconds", "from 0 to 10000000"}},
    {"SecondsNaN", [](const fs::path&) { return "--seconds nan"; }, {"--seconds"}},
    {"FramesOfTwentyDigits", [](const fs::path&) { return "--frames 12345678901234567890"; }, {"--frames"}},
    {"NegativeSeed", [](const fs::path&) { return "--seed -1"; }, {"--seed", "\"-1\""}},
    {"LevelFileNestedTenThousandDeep",
     [](const fs::path& dir) {
       // Each opening has its matching "]}", so the text is well-formed JSON and only its depth
       // can be the reason for the refusal.
       std::string s;
       for (int i = 0; i < 10000; ++i) s += R"({"name": "N", "children": [)";
       for (int i = 0; i < 10000; ++i) s += "]}";
       put(dir / "lv/build.json", R"({"scenes": ["scenes/A.json"]})");
       put(dir / "lv/scenes/A.json", R"({"name": "A", "objects": [)" + s + "]}");
       return "--build " + (dir / "lv/build.json").string();
     },
     {"scenes/A.json", "/objects/0/children/0", "no deeper than 64"}},
    {"LevelFileWithANumberBeyondADouble",
     [](const fs::path& dir) {
       put(dir / "lv/build.json", R"({"scenes": ["scenes/A.json"]})");
       put(dir / "lv/scenes/A.json", "{\"name\": \"A\",\n \"objects\": [{\"name\": \"X\", \"position\": [1e400, 0, 0]}]}");
       return "--build " + (dir / "lv/build.json").string();
     },
     {"scenes/A.json", "/objects/0/position/0", "line 2"}},
    {"BuildListThatIsAFifo",
     [](const fs::path& dir) {
       // mkfifo makes no parent folders, so `lv` must exist first. Nothing ever writes to the
       // pipe: a plain blocking open for reading would wait until the 60 s limit.
       fs::create_directories(dir / "lv");
       ::mkfifo((dir / "lv/build.json").c_str(), 0600);
       return "--build " + (dir / "lv/build.json").string();
     },
     {"build.json"}},
    {"SceneFileThatIsAFifo",
     [](const fs::path& dir) {
       // The build list is an ordinary, readable file here, so the run gets past it and meets the
       // pipe only at the scene.
       put(dir / "lv/build.json", R"({"scenes": ["scenes/A.json"]})");
       fs::create_directories(dir / "lv/scenes");
       ::mkfifo((dir / "lv/scenes/A.json").c_str(), 0600);
       return "--build " + (dir / "lv/build.json").string();
     },
     {"scenes/A.json", "not a regular file"}},
    {"DumpIntoAMissingFolder", [](const fs::path& dir) { return "--dump-state " + (dir / "no/such/d.json").string(); },
     {"--dump-state", "does not exist"}},
    {"DumpOntoAFolder",
     [](const fs::path& dir) {
       fs::create_directories(dir / "out");
       return "--dump-state " + (dir / "out").string();
     },
     {"--dump-state", "it is a folder"}},
    {"ScreenshotIntoAMissingFolder",
     [](const fs::path& dir) { return "--screenshot " + (dir / "no/such/s.png").string(); },
     {"--screenshot", "does not exist"}, true},
    {"ScriptDumpIntoAMissingFolder",
     [](const fs::path& dir) { return script(dir, "wait 0.1\ndump " + (dir / "no/such/d.json").string() + "\n"); },
     {"s.txt:2", "does not exist"}},
    {"ScriptThatIsAFolder",
     [](const fs::path& dir) {
       fs::create_directories(dir / "scripts");
       return "--script " + (dir / "scripts").string();
     },
     {"a folder, not a file"}},
    {"ScriptThatNeverEnds", [](const fs::path&) { return "--script /dev/zero"; }, {"/dev/zero", "not a regular file"}},
    {"ScriptWithAHugeToken",
     [](const fs::path& dir) { return script(dir, "wait 0.1\n" + std::string(50 << 20, 'x') + "\n"); },
     {"larger than the limit of 1048576 bytes"}},
    {"ScriptWithALongLine",
     [](const fs::path& dir) { return script(dir, "wait 0.1\nstick " + std::string(5000, '9') + " 0\n"); },
     {"s.txt:2", "at most 4096 bytes"}},
    {"ScriptWaitingForEver", [](const fs::path& dir) { return script(dir, "wait 1e300\n"); },
     {"s.txt:1", "SECONDS"}},
    {"ScriptTeleportingBeyondAFloat", [](const fs::path& dir) { return script(dir, "teleport Player 1e300 0 0\n"); },
     {"s.txt:1", "X"}},
};

class HostileInput : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileInput, IsRefusedAtOnceAndTheSaveIsUntouched) {
  test::TempDir dir;
  const fs::path save = dir / "save";
  // A short normal run creates the save, so the later comparison has real content to compare. It
  // is an ASSERT because the rest means nothing without that save.
  ASSERT_EQ(run("--headless --seconds 0.2 --save-dir " + save.string()).status, 0);
  const auto before = test::snapshot(save);
  // The rows write beside `save`, not into it, so their own files cannot disturb the snapshot
  // taken just before.
  const std::string args = GetParam().args(dir.path());
  // The windowed case drops --headless and both display variables, so no window can open on the
  // tester's desktop. Its `mentions` still ask for the message about the folder, not one about the
  // display.
  const test::ProgramRun r = GetParam().windowed
                                 ? run(args + " --save-dir " + save.string(), "env -u DISPLAY -u WAYLAND_DISPLAY ")
                                 : run("--headless " + args + " --save-dir " + save.string());
  EXPECT_EQ(r.status, 2) << r.output;
  for (const auto& m : GetParam().mentions) EXPECT_NE(r.output.find(m), std::string::npos) << m << "\n" << r.output;
  // Rows with 5000 digits or 50 MiB of text would break this bound if the message echoed them
  // whole.
  EXPECT_LT(r.output.size(), 2000u) << "the message repeats too much of the input";
  EXPECT_EQ(test::snapshot(save), before);
  // The walk covers the save and the row's own files, so a temporary file left anywhere by a
  // broken-off write is found. It only lists entries and never opens the pipes.
  for (const auto& e : fs::recursive_directory_iterator(dir.path()))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A plain TEST may share the name, because the parameterised cases are registered as
// "Cases/HostileInput" and so form a separate suite.
TEST(HostileInput, ASecondGameOnTheSameSaveIsRefused) {
  test::TempDir dir;
  const fs::path save = dir / "save";
  // This store stays open in the test's own process until the test ends, so the save is in use
  // during the whole child run. The snapshot follows setInt so that it includes that write.
  PreferenceStore running(save);  // the first game
  running.setInt("Score", 77);
  const auto before = test::snapshot(save);
  const test::ProgramRun r = run("--headless --seconds 0.2 --save-dir " + save.string() + " --dump-state " +
                                 (dir / "d.json").string());
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("already playing"), std::string::npos) << r.output;
  EXPECT_EQ(test::snapshot(save), before);
  EXPECT_FALSE(fs::exists(dir / "d.json"));
}

// Saved values the game could never have written: the run says which key it did not trust, plays with
// the default, and keeps the rest of the save.
TEST(HostileSave, ASpeedBonusOfInfinityOrNaNIsReadAsNone) {
  // 3e38f is still finite, as a float reaches about 3.4e38; it turns infinite only in later
  // arithmetic. NaN makes every ordered comparison false, and -50 is an ordinary number below
  // zero.
  for (const float bonus : {3e38f, std::numeric_limits<float>::quiet_NaN(), -50.0f}) {
    test::TempDir dir;
    const fs::path save = dir / "save";
    {
      // The inner block closes the store before the program starts; left open, it would get the
      // run refused as in the test above.
      PreferenceStore store(save);
      store.setFloat("upgradeSpeed", bonus);
      store.setInt("Score", 321);
      store.setInt("baslangicParasi", 10);
    }
    // The stick is held for 1 s, long enough for an accepted bonus of 3e38 to carry the player far
    // past the bound of 100 checked below.
    put(dir / "walk.txt", "wait 0.6\nstick 1 0\nwait 1\n");
    const test::ProgramRun r = run("--headless --script " + (dir / "walk.txt").string() + " --save-dir " +
                                   save.string() + " --dump-state " + (dir / "d.json").string());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\"upgradeSpeed\""), std::string::npos) << r.output;
    std::ifstream in(dir / "d.json");
    const auto d = nlohmann::json::parse(in);
    EXPECT_EQ(d["prefs"]["Score"]["value"], 321) << bonus;
    for (const auto& o : d["objects"]) {
      if (o["path"] != "Player") continue;
      const double x = o["position"][0].get<double>();
      EXPECT_TRUE(std::isfinite(x)) << bonus;
      EXPECT_LT(std::abs(x), 100.0) << "the character flew off at a bonus of " << bonus;
    }
  }
}

// Money, the level counter, the loop counter and the rank stop at the edge of the int range.
TEST(HostileSave, CountersAtTheEdgeSaturate) {
  test::TempDir dir;
  const fs::path save = dir / "save";
  {
    PreferenceStore store(save);
    // The script adds 2147483647 to 2147483637. The true sum is 4294967284, which would wrap to
    // -12 in 32 bits, so a missing clamp shows clearly.
    store.setInt("Score", INT_MAX - 10);
    store.setInt("Level", INT_MAX);
    store.setInt("LoopCount", INT_MAX);
    // Only 3 above the lowest int, so the rank has to fall by at least 3 and then stop to meet the
    // last check.
    store.setInt("currentLevelRank", INT_MIN + 3);
    store.setInt("baslangicParasi", 10);
  }
  put(dir / "s.txt",
      "wait 0.2\ncall UIManager UIManager.ScoreAdd 2147483647\ncall UIManager UIManager.LevelCompleted\n"
      "call UIManager UIManager.LeaderBoardCount\ncall UIManager UIManager.NextLevel\nwait 0.2\n");
  const test::ProgramRun r = run("--headless --level 2 --script " + (dir / "s.txt").string() + " --save-dir " +
                                 save.string());
  ASSERT_EQ(r.status, 0) << r.output;
  // Opened only after the child has ended, so the values come from what it left on disk.
  PreferenceStore store(save);
  EXPECT_EQ(store.getInt("Score"), INT_MAX);
  EXPECT_EQ(store.getInt("Level"), INT_MAX);
  EXPECT_EQ(store.getInt("LoopCount"), INT_MAX);
  EXPECT_EQ(store.getInt("currentLevelRank"), INT_MIN);
}

}  // namespace
}  // namespace bg
