// Damaged level files and scripts are refused with a clear error, never a crash or a stray exception:
// the shipped files are cut short, have bytes flipped or values swapped for other types, many times over.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "app/Script.h"
#include "platform/data/LoadContext.h"
#include "support/GameFixture.h"

namespace bg {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class LoaderRobustness : public test::GameFixture {
 protected:
  void SetUp() override {
    fs::copy(fs::path(BREWGROVE_SOURCE_DIR) / "levels", dir / "levels", fs::copy_options::recursive);
  }
  // Loads the build and plays a few frames; true when accepted, false when refused as a LoadError.
  bool loads() {
    try {
      useBuild(0);
      frames(3);
      return true;
    } catch (const LoadError&) {
      return false;
    }
  }
};

nlohmann::json anotherType(std::mt19937& rng) {
  switch (rng() % 5) {
    case 0: return "text";
    case 1: return 7;
    case 2: return 2.5;
    case 3: return nlohmann::json::array({1, 2});
    default: return nullptr;
  }
}

// Replaces one randomly chosen value somewhere in the tree.
void mutate(nlohmann::json& j, std::mt19937& rng, int depth = 0) {
  if ((j.is_object() || j.is_array()) && !j.empty() && depth < 12 && rng() % 6 != 0) {
    auto it = j.begin();
    std::advance(it, static_cast<long>(rng() % j.size()));
    mutate(*it, rng, depth + 1);
    return;
  }
  j = anotherType(rng);
}

TEST_F(LoaderRobustness, DamagedSceneFilesAreRefusedNotCrashedOn) {
  const fs::path scene = dir / "levels/scenes/Meadow.json";
  const std::string original = slurp(scene);
  ASSERT_TRUE(loads());
  std::mt19937 rng(12345);
  int refused = 0;
  for (int i = 0; i < 60; ++i) {
    std::string text = original;
    switch (i % 3) {
      case 0: text.resize(rng() % text.size()); break;
      case 1:
        for (int k = 0; k < 4; ++k) text[rng() % text.size()] = static_cast<char>(rng() % 128);
        break;
      default: {
        auto j = nlohmann::json::parse(original);
        mutate(j, rng);
        text = j.dump();
      }
    }
    std::ofstream(scene, std::ios::binary | std::ios::trunc) << text;
    reopen();
    refused += !loads();
  }
  EXPECT_GT(refused, 30);  // most damage is caught by the loader itself
}

TEST(ScriptRobustness, GarbledLinesAreRefusedWithTheirLineNumber) {
  std::mt19937 rng(99);
  const std::string words[] = {"wait", "frames", "stick", "teleport", "call", "tap", "load", "dump", "1", "-3",
                               "0.5", "nan", "1e99", "\"", "Player", "UIManager.ScoreAdd", "x", "#", "\"a b\""};
  for (int i = 0; i < 300; ++i) {
    std::string line;
    for (unsigned n = 1 + rng() % 5; n > 0; --n) line += words[rng() % std::size(words)] + " ";
    try {
      Script::parse("wait 1\n" + line + "\n", "s.txt");
    } catch (const ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find("s.txt:2"), std::string::npos) << line << " -> " << e.what();
    }
  }
}

}  // namespace
}  // namespace bg
