// The gathering loop on the real levels, played by the program from a script: walking up to each kind
// of resource and waiting gives its yield, with its own sound, and once it has grown back it gives it
// again.
#include <gtest/gtest.h>


#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace bg {
namespace {

using nlohmann::json;

int runProgram(const std::string& args, std::string& output) {
  test::ProgramRun r = test::runProgram(args);
  output += r.output;
  return r.status;
}

json readJson(const std::filesystem::path& p) {
  std::ifstream in(p);
  return json::parse(in);
}

int pref(const json& dump, const std::string& key) {
  const auto& prefs = dump["prefs"];
  return prefs.contains(key) ? prefs[key]["value"].get<int>() : 0;
}

// The raw-material counters other than `key` that are above zero.
std::string othersGathered(const json& dump, const std::string& key) {
  std::string s;
  for (const char* k : {"woodCount", "flowerCount", "mushroomCount", "pumpkinCount", "beeCount", "parrotCount", "boneCount"})
    if (k != key && pref(dump, k) != 0) s += std::string(k) + " ";
  return s;
}

TEST(GatheringLoop, EveryResourceYieldsAndGrowsBackToYieldAgain) {
  struct Case {
    const char* what;
    int level;
    const char* approach;  // script lines that bring the character to the resource
    double gathered;       // s of play after which the first yield is in
    double regrown;        // s of play after which the second yield is in
    const char* key;
    int yield;
    const char* sound;  // the resource's own sound, besides the footsteps and the pieces arriving
  };
  const Case cases[] = {
      // Two hits of three logs; the tree grows back after 15 s and the swinging axe cuts it again.
      {"tree", 0, "teleport Player 8 0 10.5\nstick 0 1\nwait 0.4\nstick 0 0\n", 4.5, 21.0, "woodCount", 6, "treeFall"},
      // The flowers of the first level wait for their area to be bought; the third level's stand open.
      {"flower", 2, "teleport Player -13.1 0 1.3\nstick 0 1\nwait 0.2\nstick 0 0\n", 3.0, 12.0, "flowerCount", 2, "flowerPick"},
      // The mushroom field is the second level's first area: bought from the starting money first.
      {"mushroom", 1, "teleport Player -10 0 10.6\nwait 3.5\nteleport Player -12.2 0 11.3\nstick 0 1\nwait 0.2\nstick 0 0\n",
       3.0, 14.0, "mushroomCount", 2, "mushroomPick"},
      // 1.5 s beside the bee and 0.4 s of catching; it is back 10.15 s later, still beside the character.
      {"bee", 2, "teleport Player -14 0 14.5\nstick 0 1\nwait 0.2\nstick 0 0\n", 2.5, 15.0, "beeCount", 1, "beeCaught"},
      // Six hits of two bones, 0.45 s apart; the pile is back 6 s after it was used up.
      {"bone pile", 2, "teleport Player 14 0 -8.5\nstick 0 1\nwait 0.2\nstick 0 0\n", 5.0, 15.5, "boneCount", 12, "boneHit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    std::ofstream(dir / "play.txt") << c.approach << "wait " << c.gathered << "\ndump " << (dir / "first.json").string()
                                    << "\nwait " << c.regrown - c.gathered << "\n";
    std::string out;
    const int status = runProgram("--headless --level " + std::to_string(c.level) + " --save-dir " +
                                      (dir / "save").string() + " --script " + (dir / "play.txt").string() +
                                      " --dump-state " + (dir / "last.json").string(),
                                  out);
    ASSERT_EQ(status, 0) << out;
    const json first = readJson(dir / "first.json");
    const json last = readJson(dir / "last.json");
    EXPECT_EQ(pref(first, c.key), c.yield);
    EXPECT_EQ(othersGathered(first, c.key), "");
    const json& heard = first["sounds"];
    EXPECT_NE(std::find(heard.begin(), heard.end(), c.sound), heard.end()) << heard;
    // A bee goes straight into the inventory; everything else sends pieces that arrive audibly.
    EXPECT_EQ(std::find(heard.begin(), heard.end(), "pieceArrive") != heard.end(), c.key != std::string("beeCount")) << heard;
    EXPECT_EQ(pref(last, c.key), 2 * c.yield);
    EXPECT_EQ(othersGathered(last, c.key), "");
  }
}

}  // namespace
}  // namespace bg
