// The debug menu through the pointer event system, on the game's own debug templates: a tap opens
// one button per scene, a drag opens nothing, a level button loads its scene, and the list is rebuilt
// on every opening.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "frame/DebugController.h"
#include "frame/DebugSceneManagement.h"
#include "frame/UIManager.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "support/GameFixture.h"

namespace bg {
namespace {

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class DebugMenuFixture : public test::GameFixture {
 protected:
  // Four scenes, each with a UIManager that carries the debug menu and is wired to it.
  DebugMenuFixture() {
    const std::filesystem::path real = std::filesystem::path(BREWGROVE_SOURCE_DIR) / "levels/templates/debug";
    for (const char* f : {"Debug.json", "LevelButton.json"})
      writeLevelFile(std::string("templates/debug/") + f, slurp(real / f));
    std::string build = R"({"scenes": [)";
    for (int i = 0; i < 4; ++i) {
      const std::string name = "scenes/S" + std::to_string(i) + ".json";
      writeLevelFile(name, R"({"name": "S)" + std::to_string(i) + R"(", "objects": [
        {"name": "UIManager", "components": [{"type": "UIManager", "levelText": "UIManager/Caption",
          "_debugController": "UIManager/Debug", "closeDebugButtonPanel": "UIManager/Debug/Menu/Close"}],
         "children": [{"name": "Caption", "components": [{"type": "Text", "text": "Level 1"}]},
                      {"template": "templates/debug/Debug.json"}]}]})");
      build += (i ? ", \"" : "\"") + name + "\"";
    }
    writeLevelFile("build.json", build + "]}");
    useBuild(0);
    frames(2);
    events = EventSystem::of(*engine);
  }
  GameObject* obj(const std::string& rel) { return find("UIManager/Debug/" + rel); }
  GameObject* content() { return obj("Menu/List/Content"); }
  DebugController& controller() { return *obj("")->get<DebugController>(); }
  glm::vec2 centreOf(GameObject* o) { return *o->get<UIRect>()->screenCenter(); }
  EventSystem* events = nullptr;
};

TEST_F(DebugMenuFixture, TapListsEveryLevelAndALevelButtonLoadsItsScene) {
  GameObject* menu = obj("Menu");
  GameObject* button = obj("DebugButton");
  EXPECT_FALSE(menu->activeSelf());
  ASSERT_TRUE(events->tap(*button));
  EXPECT_TRUE(menu->activeSelf());
  EXPECT_FALSE(button->activeSelf());
  ASSERT_EQ(content()->childCount(), 4u);
  for (int i = 0; i < 4; ++i) {
    GameObject* row = content()->child(static_cast<std::size_t>(i));
    EXPECT_EQ(row->name(), "LevelButton" + std::to_string(i + 1));
    EXPECT_EQ(row->getInChildren<Text>(true)->text, "Level " + std::to_string(i + 1));
  }
  EXPECT_LT(content()->child(1)->position().y, content()->child(0)->position().y);  // a column, not a pile

  frames(1);  // the rows are hit-tested where they are drawn
  ASSERT_TRUE(events->tap(*content()->child(2)));
  frames(1);
  EXPECT_EQ(engine->activeSceneIndex(), 2);
  EXPECT_EQ(UIManager::Instance->currentLevel, 2);
  EXPECT_EQ(prefs->getInt("Level"), 0);              // the saved counter is left alone
  EXPECT_EQ(find("UIManager/Caption")->get<Text>()->text, "Level 1");  // and so is the caption
  // The load closed the menu and cleared its list.
  EXPECT_FALSE(obj("Menu")->activeSelf());
  EXPECT_TRUE(obj("DebugButton")->activeSelf());
  EXPECT_EQ(content()->childCount(), 0u);
}

TEST_F(DebugMenuFixture, PressThatMovesTheButtonFarEnoughIsADragNotATap) {
  GameObject* button = obj("DebugButton");
  struct Case {
    float movePixels;  // 2 canvas units per pixel on the headless 540 x 960 screen
    bool opens;
  };
  for (const Case& c : {Case{40.0f, false}, Case{4.0f, true}, Case{-12.0f, false}}) {
    controller().CloseDebug();
    frames(1);
    const glm::vec3 before = button->position();
    const glm::vec2 at = centreOf(button);
    events->pointerDown(at);
    events->pointerMove(at + glm::vec2(c.movePixels, 0.0f));
    events->pointerUp(at + glm::vec2(c.movePixels, 0.0f));
    EXPECT_EQ(obj("Menu")->activeSelf(), c.opens) << c.movePixels << " px";
    if (!c.opens) {
      EXPECT_NEAR(button->position().x - before.x, 2.0f * c.movePixels, 1e-3f);  // it followed the finger
    }
  }
}

TEST_F(DebugMenuFixture, ReopeningShowsTheLevelsOnceAndTheCloseButtonIsWired) {
  ASSERT_TRUE(events->tap(*obj("DebugButton")));
  frames(1);
  ASSERT_TRUE(events->tap(*obj("Menu/Close")));  // bound by UIManager at its first frame
  EXPECT_FALSE(obj("Menu")->activeSelf());
  EXPECT_TRUE(obj("DebugButton")->activeSelf());
  ASSERT_TRUE(events->tap(*obj("DebugButton")));
  frames(1);
  EXPECT_EQ(content()->childCount(), 4u);
  EXPECT_EQ(controller().items.size(), 8u);  // the list keeps what it was given

  controller().ClearList();
  frames(1);
  EXPECT_EQ(content()->childCount(), 0u);
}

TEST_F(DebugMenuFixture, LoadingALevelOutsideTheBuildDoesNothing) {
  auto* scenes = obj("DebugButton")->get<DebugSceneManagement>();
  for (int bad : {-1, 4, 99}) scenes->ItemLoadScene(bad);
  frames(1);
  EXPECT_EQ(engine->activeSceneIndex(), 0);
  EXPECT_EQ(UIManager::Instance->currentLevel, 0);
}

}  // namespace
}  // namespace bg
