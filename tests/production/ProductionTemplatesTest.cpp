// The production templates as the levels place them: a one-ingredient cauldron that lights, shows its
// fire and icons and brews potion 1 onto its pile, and the second section that comes with the cauldron
// whose logs it burns.
#include <gtest/gtest.h>

#include <filesystem>

#include "production/ProductionWorld.h"

namespace bg {
namespace {

// Copies the real templates into the test's own directory, loads them through a one-scene build
// and then plays them with the gathering world's player and inventory. Each test calls
// loadStations first, because the path lookups need the loaded scene. Progress comes from stepping
// the engine, so the waits are game time.
class ProductionTemplates : public test::ProductionWorld {
 protected:
  void loadStations() {
    namespace fs = std::filesystem;
    fs::create_directories(dir / "levels");
    fs::copy(fs::path(BREWGROVE_SOURCE_DIR) / "levels/templates", dir / "levels/templates", fs::copy_options::recursive);
    // The names given here are the roots of the paths the tests look up, and the stations stand 20
    // units apart so the player is at one at a time.
    writeOneScene(R"([
      {"name": "GM", "components": [{"type": "GM", "odunSprite": "log",
                                     "woodObject": "templates/gathering/flight/LogFlight.json"}]},
      {"template": "templates/production/OneIngredientCauldron.json", "name": "Kazan", "position": [10, 0, 0]},
      {"template": "templates/production/SecondSection.json", "name": "Pair", "position": [-10, 0, 0]}])");
    useBuild(0);
    frames(1);
    buildWorld(kAway);
  }
  // Just in front of a station's pot or grinder, inside its volume.
  void stepUpTo(const std::string& path) { player->setPosition(find(path)->position() + glm::vec3(0, 0, -1.8f)); }
  template <class T>
  T* on(const std::string& path) {
    // Null stands for a missing object as well as a missing component, so one ASSERT_TRUE covers
    // both.
    GameObject* o = find(path);
    return o ? o->get<T>() : nullptr;
  }
};

TEST_F(ProductionTemplates, TheCauldronLightsBrewsAndFillsItsPile) {
  loadStations();
  auto* kazan = on<KazanFireController>("Kazan");
  ASSERT_TRUE(kazan);
  EXPECT_EQ(on<Text>("Kazan/Counter/Label")->text, "10");
  EXPECT_EQ(on<SpriteRenderer>("Kazan/Sign")->sprite.name, "log");
  EXPECT_FALSE(find("Kazan/Fire")->activeSelf());

  carry(MaterialType::woodenLog, 10);
  carry(SingleMaterialType::singleFlower, 3);
  stepUpTo("Kazan");
  seconds(1.5);
  EXPECT_TRUE(kazan->isKazanWorking);
  EXPECT_TRUE(find("Kazan/Fire")->activeSelf());
  EXPECT_EQ(on<Text>("Kazan/Counter/Label")->text, "");
  // Once lit, the sign changes from the log wanted for the fire to the ingredient wanted for the
  // brew.
  EXPECT_EQ(on<SpriteRenderer>("Kazan/Sign")->sprite.name, "flower");
  seconds(5.0);
  EXPECT_EQ(countNamed("Potion1"), 3);
  EXPECT_EQ(inventory->singleFlower, 0);

  // The potions are counted in the inventory within three frames, while their objects may take up
  // to a second more to disappear.
  stepUpTo("Kazan/Pile");
  frames(3);
  EXPECT_EQ(inventory->potion_1, 3);
  seconds(1.0);
  EXPECT_EQ(countNamed("Potion1"), 0);
}

TEST_F(ProductionTemplates, TheSectionBurnsTheLogsOfTheCauldronItComesWith) {
  loadStations();
  auto* kazan = on<KazanFireController>("Pair/Cauldron");
  auto* section = on<MaterialDropperSecondSection>("Pair/Section");
  ASSERT_TRUE(kazan && section);
  // The scene also holds the separate "Kazan", so this checks that the template links the section
  // to its own cauldron.
  EXPECT_EQ(section->_kazanFireController.get(), kazan);

  carry(MaterialType::woodenLog, 10);
  stepUpTo("Pair/Cauldron");
  seconds(1.5);
  // The section starts only at a lit cauldron, so the rest means nothing without the fire.
  ASSERT_TRUE(kazan->isKazanWorking);
  walkAway();
  frames(2);

  carry(MaterialType::flower, 3);
  carry(MaterialType::pumpkin, 3);
  stepUpTo("Pair/Section");
  frames(3);
  EXPECT_TRUE(on<RotateArounZ>("Pair/Section/Model/BladesA")->enabled());
  seconds(6.0);
  EXPECT_EQ(countNamed("Potion3"), 3);
  // Each potion uses one flower, one pumpkin and one log: three potions leave 10 - 3 = 7 logs.
  EXPECT_EQ(kazan->currentWood, 7);
  stepUpTo("Pair/Section/Pile");
  frames(3);
  EXPECT_EQ(inventory->potion_3, 3);
}

}  // namespace
}  // namespace bg
