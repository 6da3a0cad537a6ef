// The third level's rope, played through the program: the bone grinder and its cauldron stand dead
// until the rope's end is carried from its stand to the plug; walking out of the rope's reach while
// carrying it sends it back to its stand.
#include <cmath>
#include <string>

#include "levels/LevelPlay.h"

namespace bg {
namespace {

class BeeGlade : public test::LevelPlay {
 protected:
  // Finds the rope's end by the last part of its path, since its parent changes as it is carried.
  // The result refers into d, so d must outlive it. If there is no such object, the static empty
  // string is returned. The length check keeps the start of the comparison from going below zero.
  static const std::string& ropeEnd(const json& d) {
    static const std::string none;
    for (const auto& o : d["objects"]) {
      const std::string& p = o["path"].get_ref<const std::string&>();
      if (p == "RopeEnd" || (p.size() > 8 && p.compare(p.size() - 8, 8, "/RopeEnd") == 0)) return p;
    }
    return none;
  }
  // Both plays start with the score to open the level's areas and the same round of the first ones.
  static std::string openingWalk(int score) {
    // The score is added in units worth 5 money, so 60 gives 300 and 200 gives 1000. The text ends
    // with a line break, so a caller can append its next command directly.
    return "wait 0.5\ncall UIManager UIManager.ScoreAdd " + std::to_string(score) + R"(
teleport Player -9.5 0 10.4
wait 1.5
teleport Player 1 0 12.4
wait 1.5
teleport Player 5 0 5.4
wait 1.5
teleport Player -3 0 -4.2
wait 1.5
teleport Player -8 0 0.4
wait 3
teleport Player 9 0 -11.6
wait 4
)";
  }
  // Straight-line distance between two objects of the same dump, named by their full paths.
  static double distance(const json& d, const std::string& a, const std::string& b) {
    const json pa = object(d, a)["position"], pb = object(d, b)["position"];
    double s = 0;
    for (int i = 0; i < 3; ++i) s += std::pow(pa[i].get<double>() - pb[i].get<double>(), 2);
    return std::sqrt(s);
  }
};

TEST_F(BeeGlade, PluggedRopeSwitchesOnTheBoneGrinderAndItsCauldron) {
  const std::string kYard = "Stations/RopeArea/Pieces/";
  // The grinder and cauldron spots, (8, -8) and (0, -14), are visited once before the rope is
  // plugged and again after. Only the plug differs between the two visits, so the dumps can be
  // compared directly.
  const json end = play(openingWalk(60) + R"(teleport Player 14 0 -8.5
wait 5
teleport Player -5 0 -20.4
wait 4
teleport Player -9 0 -19.4
wait 4
dump $DIR/gathered.json
teleport Player 8 0 -8
wait 1.5
teleport Player 0 0 -14
wait 1.5
dump $DIR/unplugged.json
teleport Player 14.3 0 -16
wait 0.5
dump $DIR/carried.json
teleport Player 0 0 0
wait 0.5
dump $DIR/lost.json
teleport Player 14.3 0 -16
wait 0.5
teleport Player 8 0 -14.1
wait 0.5
dump $DIR/plugged.json
teleport Player 8 0 -8
wait 2
teleport Player 0 0 -14
wait 2
)",
                        2);
  const json gathered = dumpAt("gathered");
  // The player must hold some of both, or the comparisons below would prove nothing.
  ASSERT_GT(pref(gathered, "boneCount"), 0);
  ASSERT_GT(pref(gathered, "woodCount"), 0);

  const json unplugged = dumpAt("unplugged");
  EXPECT_EQ(pref(unplugged, "boneCount"), pref(gathered, "boneCount")) << "the grinder takes nothing unplugged";
  EXPECT_EQ(pref(unplugged, "woodCount"), pref(gathered, "woodCount")) << "nor does its cauldron";

  const json carried = dumpAt("carried");
  EXPECT_EQ(ropeEnd(carried), "Player/Model/LeftHand/RopeEnd");
  const json lost = dumpAt("lost");
  // Searching backwards from position 0 finds the text only at the very start, so any other result
  // means the end no longer hangs under the player.
  EXPECT_NE(ropeEnd(lost).rfind("Player/", 0), 0u) << "out of reach, the end is dropped";
  EXPECT_LT(distance(lost, ropeEnd(lost), kYard + "RopeStand/RestingPlace"), 1e-3);

  const json plugged = dumpAt("plugged");
  EXPECT_EQ(ropeEnd(plugged), kYard + "PlugPoint/Socket/RopeEnd");
  EXPECT_LT(pref(end, "boneCount"), pref(gathered, "boneCount")) << "bones went into the grinder";
  EXPECT_LT(pref(end, "woodCount"), pref(gathered, "woodCount")) << "logs went into the cauldron";
}

TEST_F(BeeGlade, SpecialOrderBehindTheLastFlowerAreaTakesThreeOfEachAndPays) {
  const std::string kSpecial = "Stations/SpecialArea/Pieces/SpecialKazan";
  const json end = play(openingWalk(200) + R"(teleport Player -9 0 -14.2
wait 5
teleport Player -14 0 16
wait 2.5
teleport Player -10 0 17
wait 2.5
teleport Player -12 0 21
wait 2.5
teleport Player 14 0 -8.5
wait 5
teleport Player -13.1 0 1.3
wait 3
teleport Player -10.9 0 1.3
wait 3
dump $DIR/gathered.json
teleport Player -16 0 -7.4
wait 6
dump $DIR/opened.json
teleport Player -14 0 -4.5
wait 8
)",
                        2);
  // The order takes three of each kind, so fewer than that in hand would make the rest of the test
  // meaningless.
  const json gathered = dumpAt("gathered");
  ASSERT_GE(pref(gathered, "beeCount"), 3);
  ASSERT_GE(pref(gathered, "boneCount"), 3);
  ASSERT_GE(pref(gathered, "flowerCount"), 3);
  const json opened = dumpAt("opened");
  EXPECT_EQ(pref(opened, "fourthAreaflower"), 1);
  EXPECT_TRUE(shown(opened, kSpecial + "/Hint")) << "the order is open";
  // An exact difference: between the two dumps nothing but the order may take or add any of these
  // three.
  for (const char* key : {"beeCount", "boneCount", "flowerCount"})
    EXPECT_EQ(pref(end, key), pref(gathered, key) - 3) << key;
  // The pay is read from the order's own Money object, not from the player's score.
  EXPECT_EQ(state(end, kSpecial + "/Money", "moneyCount"), 20);
}

}  // namespace
}  // namespace bg
