// The second level's second processing section, played through the program: it brews raw flowers and
// pumpkins straight into potions, burning the logs of the cauldron it is linked to.
#include <string>

#include "levels/LevelPlay.h"

namespace bg {
namespace {

class MushroomHollow : public test::LevelPlay {};

TEST_F(MushroomHollow, SecondSectionBrewsWithTheLogsOfItsCauldron) {
  const std::string kKazan = "Stations/KazanArea/Pieces/Kazan";
  const std::string kSection = "Stations/SectionArea/Pieces/Section";
  // The dumps split the run into stages: gathered.json has to be written before anything is
  // unloaded, and lit.json after the cauldron stop but before the section starts, since the sums
  // below use both as baselines.
  const json end = play(R"(wait 0.5
call UIManager UIManager.ScoreAdd 200
teleport Player -10 0 10.6
wait 1.5
teleport Player -2 0 11.4
wait 1.5
teleport Player -6 0 1.4
wait 1.5
teleport Player 5 0 4.4
wait 1.5
teleport Player -3 0 -7.2
wait 1.5
teleport Player 10 0 -6
wait 3
teleport Player 4.5 0 -2.6
wait 4
teleport Player 13 0 -10.2
wait 3
teleport Player 15 0 -10.2
wait 3
teleport Player -13.1 0 0.3
wait 3
teleport Player -10.9 0 0.3
wait 3
teleport Player 10 0 16.6
wait 4
teleport Player 14 0 16.6
wait 4
dump $DIR/gathered.json
teleport Player 5 0 6.9
wait 3
dump $DIR/lit.json
teleport Player 3 0 -0.9
wait 10
teleport Player 8 0 1
wait 2
)",
                        1);
  const json gathered = dumpAt("gathered");
  // pref gives -1 for a key that was never saved, which would skew the sums below by one.
  const int flowers = pref(gathered, "flowerCount"), pumpkins = pref(gathered, "pumpkinCount");
  ASSERT_GT(pumpkins, 0);
  ASSERT_GE(pref(gathered, "woodCount"), 10);
  const json lit = dumpAt("lit");
  ASSERT_TRUE(state(lit, kKazan, "isKazanWorking").get<bool>());
  const int logsIn = state(lit, kKazan, "currentWood").get<int>();

  // Counts the inventory only, so the last stop must pick up the whole pile.
  const int potions = pref(end, "potion_3");
  // A potion takes one flower and one pumpkin, so the scarcer runs out first: 12 flowers and 8
  // pumpkins make 8 potions, leaving 4 flowers in the inventory or the machine.
  EXPECT_EQ(potions, std::min(flowers, pumpkins));
  EXPECT_EQ(pref(end, "flowerCount") + state(end, kSection, "material_One_InMachine").get<int>() + potions, flowers);
  EXPECT_EQ(pref(end, "pumpkinCount") + state(end, kSection, "material_Two_InMachine").get<int>() + potions, pumpkins);
  EXPECT_EQ(state(end, kKazan, "currentWood").get<int>(), logsIn - potions) << "one of the cauldron's logs a potion";
}

}  // namespace
}  // namespace bg
