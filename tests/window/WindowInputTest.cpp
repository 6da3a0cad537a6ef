// The window's pointer as the game receives it: window coordinates become pixels of the game's
// letterboxed picture, presses in the bars are not presses, and mouse and fingers reach the widgets
// through the event system exactly once.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UIRect.h"
#include "render/WindowInput.h"

namespace bg {
namespace {

// A window of 330 x 480 coordinates on a screen with two pixels per coordinate: the drawable is
// 660 x 960 and the 540 x 960 picture sits 60 pixels in from the left.
class WindowInputTest : public ::testing::Test {
 protected:
  WindowInputTest() : input(engine) {
    engine.input().screenSize = {540.0f, 960.0f};
    input.setViewport({60, 0}, {540, 960}, {330, 480}, {660, 960});
    GameObject* hud = engine.create("HUD");
    hud->add<Canvas>();
    GameObject* b = engine.create("Button", hud);
    b->add<UIRect>()->size = {400.0f, 400.0f};
    b->add<Image>();
    b->add<Button>()->onClick.addListener([this] { ++clicks; });
  }

  static SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
      e.motion.which = which;
    } else {
      e.button.x = x;
      e.button.y = y;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.which = which;
    }
    return e;
  }
  static SDL_Event finger(Uint32 type, float x, float y, SDL_FingerID id) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.fingerId = id;
    return e;
  }

  Engine engine;
  WindowInput input;
  int clicks = 0;
};

TEST_F(WindowInputTest, WindowPointsBecomePixelsOfThePicture) {
  struct Case {
    int x, y;            // window coordinates
    glm::vec2 picture;   // game pixels, top-left origin
  };
  for (const Case c : {Case{165, 240, {270.0f, 480.0f}}, Case{30, 0, {0.0f, 0.0f}}, Case{299, 470, {538.0f, 940.0f}}}) {
    input.handle(mouse(SDL_MOUSEMOTION, c.x, c.y));
    EXPECT_EQ(engine.input().pointerPosition, c.picture) << c.x << ", " << c.y;
  }
}

TEST_F(WindowInputTest, PressInTheLetterboxIsNotAPress) {
  input.handle(mouse(SDL_MOUSEBUTTONDOWN, 10, 240));  // 20 drawable pixels: left of the picture
  EXPECT_FALSE(engine.input().pointerDown);
  input.handle(mouse(SDL_MOUSEBUTTONUP, 165, 240));
  EXPECT_EQ(clicks, 0);
}

TEST_F(WindowInputTest, MouseAndFingerEachClickOnce) {
  input.handle(mouse(SDL_MOUSEBUTTONDOWN, 165, 240));
  EXPECT_TRUE(engine.input().pointerDown);
  input.handle(mouse(SDL_MOUSEBUTTONUP, 166, 241));
  EXPECT_FALSE(engine.input().pointerDown);
  EXPECT_EQ(clicks, 1);

  // A touch, with the mouse events SDL may make up for it: only the finger counts.
  input.handle(finger(SDL_FINGERDOWN, 0.5f, 0.5f, 42));
  input.handle(mouse(SDL_MOUSEBUTTONDOWN, 165, 240, SDL_TOUCH_MOUSEID));
  input.handle(mouse(SDL_MOUSEBUTTONUP, 165, 240, SDL_TOUCH_MOUSEID));
  input.handle(finger(SDL_FINGERUP, 0.5f, 0.5f, 42));
  EXPECT_EQ(clicks, 2);
}

TEST_F(WindowInputTest, ReleasingAllCancelsAPressWithoutAClick) {
  input.handle(finger(SDL_FINGERDOWN, 0.5f, 0.5f, 7));
  input.releaseAll();
  EXPECT_FALSE(engine.input().pointerDown);
  input.handle(finger(SDL_FINGERUP, 0.5f, 0.5f, 7));
  EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace bg
