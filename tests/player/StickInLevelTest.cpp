// The floating stick of the real levels: a press anywhere in the play area and a drag steer the
// character, lifting the finger stops it, and a press on a panel's button does not steer.
#include <gtest/gtest.h>

#include "platform/data/SceneLoader.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/UIRect.h"
#include "support/GameFixture.h"

namespace bg {
namespace {

class StickInLevel : public test::GameFixture {
 protected:
  void SetUp() override {
    const std::string levels = std::string(BREWGROVE_SOURCE_DIR) + "/levels";
    engine->setSceneSource(std::make_unique<JsonSceneSource>(levels, levels + "/build.json"));
    engine->loadScene(1);
    seconds(1.0);  // the start menu has faded away
    player = find("Player");
    ASSERT_NE(player, nullptr);
  }
  EventSystem& pointer() { return *EventSystem::of(*engine); }
  /// Pixels for a distance in canvas units of the screen canvases.
  float pixels(float units) const { return units * Canvas::scaleFactorFor(engine->input().screenSize); }

  GameObject* player = nullptr;
};

TEST_F(StickInLevel, APressAndADragAnywhereInThePlayAreaSteerAndLiftingStops) {
  const glm::vec2 press(engine->input().screenSize.x * 0.3f, engine->input().screenSize.y * 0.4f);
  const auto* stick = find("Stick")->get<Joystick>();
  pointer().pointerDown(press);
  pointer().pointerMove(press + glm::vec2(0, -pixels(stick->radius)));  // a full deflection upward
  frames(1);
  EXPECT_NEAR(engine->input().axes().y, 1.0f, 1e-4f);
  const glm::vec3 from = player->position();
  frames(30);
  EXPECT_NEAR(player->position().z - from.z, 5.0f * 0.5f, 0.01f) << "up on the screen is world +Z";
  EXPECT_NEAR(player->position().x, from.x, 1e-3f);

  pointer().pointerUp(press + glm::vec2(0, -pixels(stick->radius)));
  const glm::vec3 stopped = player->position();
  frames(10);
  EXPECT_LT(glm::distance(player->position(), stopped), 1e-4f);
}

TEST_F(StickInLevel, APressOnTheStandsButtonGoesToTheButtonAndNotToTheStick) {
  player->setPosition(find("UpgradeStand")->position());
  frames(2);
  GameObject* button = find("UpgradeStand/Panel/Window/Speed");
  ASSERT_TRUE(button->activeInHierarchy()) << "the panel is open while the character stands in the stand";
  const auto centre = button->get<UIRect>()->screenCenter();
  ASSERT_TRUE(centre);
  pointer().pointerDown(*centre);
  pointer().pointerMove(*centre + glm::vec2(pixels(40), 0));
  EXPECT_FALSE(find("Stick")->get<Joystick>()->pressed());
  EXPECT_EQ(engine->input().axes(), glm::vec2(0.0f));
  EXPECT_TRUE(pointer().isPointerOverUI());
  pointer().pointerUp(*centre);
}

}  // namespace
}  // namespace bg
