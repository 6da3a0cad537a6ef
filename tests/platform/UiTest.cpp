// The UI model as the game leans on it: what a touch lands on, what blocks it, when a button clicks,
// what a drag reports, how screen pixels map to canvas units, and the stick's axes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"

namespace bg {
namespace {

// Writes down every notification it gets, as the game's draggable debug button would see them.
struct Recorder : Component, PointerHandler {
  struct Entry {
    std::string kind;
    PointerEvent e;
  };
  unsigned interests = kDown | kDrag | kUp;
  std::vector<Entry> log;
  unsigned pointerInterests() const override { return interests; }
  void onPointerDown(const PointerEvent& e) override { log.push_back({"down", e}); }
  void onDrag(const PointerEvent& e) override { log.push_back({"drag", e}); }
  void onPointerUp(const PointerEvent& e) override { log.push_back({"up", e}); }
  void onPointerClick(const PointerEvent& e) override { log.push_back({"click", e}); }
};

class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    engine.input().screenSize = {1080.0f, 1920.0f};
    root = engine.create("Canvas");
    canvas = root->add<Canvas>();
  }

  // A rectangle at canvas position `pos` (its centre), with a raycast image unless told otherwise.
  GameObject* box(const std::string& name, GameObject* parent, glm::vec2 pos, glm::vec2 size, bool image = true) {
    GameObject* o = engine.create(name, parent ? parent : root);
    o->setLocalPosition({pos, 0.0f});
    o->add<UIRect>()->size = size;
    if (image) o->add<Image>();
    return o;
  }
  // A button that counts its clicks in `clicks[name]`.
  Button* button(const std::string& name, GameObject* parent, glm::vec2 pos, glm::vec2 size) {
    Button* b = box(name, parent, pos, size)->add<Button>();
    b->onClick.addListener([this, name] { clicks.push_back(name); });
    return b;
  }
  // Screen pixels of a canvas point on the test's 1080 x 1920 screen.
  static glm::vec2 px(glm::vec2 canvasPoint) { return {540.0f + canvasPoint.x, 960.0f - canvasPoint.y}; }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.runFrame(1.0f / 60.0f);
  }

  Engine engine;
  EventSystem& events = *EventSystem::of(engine);
  GameObject* root = nullptr;
  Canvas* canvas = nullptr;
  std::vector<std::string> clicks;
};

TEST_F(UiTest, UiHitOrderFollowsDrawOrder) {
  GameObject* back = box("Back", nullptr, {0, 0}, {600, 600});
  GameObject* child = box("Child", back, {0, 0}, {200, 200});
  GameObject* front = box("Front", nullptr, {150, 0}, {200, 200});  // later sibling: over Back's child
  box("Label", nullptr, {-250, 0}, {100, 100}, false)->add<Text>()->raycastTarget = false;
  GameObject* hidden = box("Hidden", nullptr, {0, 250}, {100, 100});
  hidden->setActive(false);
  GameObject* shrunk = box("Shrunk", nullptr, {0, -250}, {100, 100});
  shrunk->setLocalScale(glm::vec3(0.0f));  // a panel faded out by scaling it to nothing

  // A second canvas, later in the scene but ordered below: it only gets what the first lets through.
  GameObject* other = engine.create("Other");
  Canvas* otherCanvas = other->add<Canvas>();
  otherCanvas->sortOrder = -1;
  GameObject* popup = box("Popup", other, {200, -200}, {50, 50});
  GameObject* corner = box("Corner", other, {450, 450}, {50, 50});

  const struct {
    glm::vec2 at;
    GameObject* expected;
  } cases[] = {
      {{0, 0}, child},      {{80, 0}, front},    {{240, 0}, front},   {{-250, 0}, back},  // the label lets it through
      {{0, 250}, back},     {{0, -250}, back},   {{200, -200}, back}, {{450, 450}, corner},
      {{-300, -300}, back},  // edges count as inside
      {{-450, 450}, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(events.raycast(px(c.at)), c.expected) << "at " << c.at.x << "," << c.at.y;
  }
  otherCanvas->sortOrder = 1;
  EXPECT_EQ(events.raycast(px({200, -200})), popup);
}

TEST_F(UiTest, UiFullScreenPanelBlocksTapsUntilDeactivated) {
  button("Play", nullptr, {0, -500}, {300, 150});
  GameObject* protect = box("Protect", nullptr, {0, 0}, {1080, 1920});
  protect->get<Image>()->color = {0, 0, 0, 0};  // invisible, still blocking

  GameObject* play = engine.find("Canvas/Play");
  EXPECT_FALSE(events.tap(*play));
  events.pointerDown(px({0, -500}));
  EXPECT_TRUE(events.isPointerOverUI());
  events.pointerUp(px({0, -500}));
  EXPECT_TRUE(clicks.empty());

  protect->setActive(false);
  EXPECT_TRUE(events.tap(*play));
  EXPECT_EQ(clicks, std::vector<std::string>{"Play"});

  // A canvas switched off takes its blocker with it.
  protect->setActive(true);
  protect->setParent(nullptr);
  Canvas* overlay = protect->add<Canvas>();
  overlay->sortOrder = 5;
  EXPECT_FALSE(events.tap(*play));
  overlay->setEnabled(false);
  EXPECT_TRUE(events.tap(*play));
  EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(UiTest, UiClickNeedsReleaseOverTheSameButton) {
  button("A", nullptr, {-200, 0}, {200, 200});
  button("B", nullptr, {200, 0}, {200, 200});
  GameObject* label = box("Label", engine.find("Canvas/A"), {0, 0}, {100, 50}, false);
  label->add<Text>()->text = "Go";

  events.pointerDown(px({-200, 0}));
  events.pointerMove(px({200, 0}));
  events.pointerUp(px({200, 0}));
  EXPECT_TRUE(clicks.empty()) << "down on A, up on B";

  events.pointerDown(px({0, 500}));
  events.pointerUp(px({-200, 0}));
  EXPECT_TRUE(clicks.empty()) << "down outside, up on A";

  events.pointerDown(px({-260, 60}));
  events.pointerUp(px({-200, 0}));  // over A's label: bubbles to the same button
  EXPECT_EQ(clicks, std::vector<std::string>{"A"});

  events.pointerDown(px({200, 0}));
  events.pointerCancel();
  events.pointerUp(px({200, 0}));
  EXPECT_EQ(clicks.size(), 1u) << "a cancelled press does not click";
}

TEST_F(UiTest, UiNonInteractableButtonTakesTheTapAndIgnoresIt) {
  button("Below", nullptr, {0, 0}, {400, 400});
  Button* sold = button("Sold", nullptr, {0, 0}, {200, 200});
  sold->setInteractable(false);
  GameObject* o = &sold->gameObject();

  events.pointerDown(px({0, 0}));
  EXPECT_FALSE(sold->pressed());
  events.pointerUp(px({0, 0}));
  EXPECT_TRUE(clicks.empty()) << "neither the button nor the one below it clicks";

  sold->setInteractable(true);
  EXPECT_TRUE(events.tap(*o));
  EXPECT_EQ(clicks, std::vector<std::string>{"Sold"});
}

TEST_F(UiTest, UiDragReportsPositionsAndDeltas) {
  engine.input().screenSize = {540.0f, 960.0f};  // half scale: one pixel is two canvas units
  GameObject* handle = box("Handle", nullptr, {0, 0}, {200, 200});
  auto* rec = handle->add<Recorder>();

  events.pointerDown({270, 480});
  events.pointerMove({274, 480});  // under the 10 px threshold: not a drag yet
  events.pointerMove({290, 470});
  events.pointerMove({300, 470});
  events.pointerUp({300, 470});

  ASSERT_EQ(rec->log.size(), 4u);
  EXPECT_EQ(rec->log[0].kind, "down");
  EXPECT_EQ(rec->log[0].e.hit, handle);
  EXPECT_EQ(rec->log[0].e.canvasPosition, glm::vec2(0, 0));
  EXPECT_EQ(rec->log[1].kind, "drag");
  EXPECT_EQ(rec->log[1].e.delta, glm::vec2(20, -10)) << "the first drag carries the way from the press";
  EXPECT_EQ(rec->log[1].e.canvasPosition, glm::vec2(40, 20));
  EXPECT_EQ(rec->log[1].e.canvasDelta, glm::vec2(40, 20));
  EXPECT_EQ(rec->log[2].kind, "drag");
  EXPECT_EQ(rec->log[2].e.delta, glm::vec2(10, 0));
  EXPECT_EQ(rec->log[2].e.canvasPressPosition, glm::vec2(0, 0));
  EXPECT_EQ(rec->log[3].kind, "up");
  EXPECT_EQ(rec->log[3].e.position, glm::vec2(300, 470));
  EXPECT_FALSE(engine.input().pointerDown);
  EXPECT_EQ(engine.input().pointerPosition, glm::vec2(300, 470));

  // Drags keep going to the handler after the finger leaves it, and a disabled handler hears nothing.
  rec->log.clear();
  events.pointerDown({270, 480});
  events.pointerMove({500, 100});
  rec->setEnabled(false);
  events.pointerMove({510, 100});
  events.pointerUp({510, 100});
  ASSERT_EQ(rec->log.size(), 2u);
  EXPECT_EQ(rec->log[1].kind, "drag");
}

TEST_F(UiTest, UiDebugButtonStillClicksAfterItsOwnDrag) {
  // The debug button takes both its own drag and the click, and decides by distance itself.
  Button* b = button("Debug", nullptr, {0, 0}, {200, 200});
  auto* rec = b->gameObject().add<Recorder>();
  events.pointerDown(px({0, 0}));
  events.pointerMove(px({40, 0}));
  events.pointerUp(px({40, 0}));
  EXPECT_EQ(clicks.size(), 1u);
  EXPECT_EQ(rec->log.back().kind, "up");
}

TEST_F(UiTest, UiScrollViewDragsClampsAndTakesThePressFromRows) {
  GameObject* view = box("List", nullptr, {0, 0}, {600, 400});
  auto* scroll = view->add<ScrollView>();
  GameObject* content = box("Content", view, {0, -800}, {600, 1000}, false);
  content->get<UIRect>()->pivot = {0.5f, 0.0f};  // bottom at -800, top at the viewport's top
  scroll->content = Ref<UIRect>(content->get<UIRect>());
  scroll->inertia = false;
  button("Row0", content, {0, 950}, {600, 100});
  button("Row9", content, {0, 50}, {600, 100});  // far below the viewport

  EXPECT_FLOAT_EQ(scroll->scrollRange(), 600.0f);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);

  // A drag that starts on a row scrolls the list and does not click the row.
  events.pointerDown(px({0, 150}));
  events.pointerMove(px({0, 250}));
  events.pointerMove(px({0, 450}));
  events.pointerUp(px({0, 450}));
  EXPECT_TRUE(clicks.empty());
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.5f);

  // Dragging past the end stops at the bottom.
  events.pointerDown(px({0, 0}));
  events.pointerMove(px({0, 2000}));
  events.pointerUp(px({0, 2000}));
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.0f);
  EXPECT_TRUE(engine.find("Canvas/List/Content/Row9")->get<UIRect>()->contains({0, -150}));

  // Rows outside the viewport are clipped: Row0 is now above it, drawn over nothing the finger can reach.
  scroll->setVerticalNormalizedPosition(0.0f);
  GameObject* row0 = engine.find("Canvas/List/Content/Row0");
  EXPECT_FALSE(events.tap(*row0));
  scroll->setVerticalNormalizedPosition(1.0f);
  EXPECT_TRUE(events.tap(*row0));
  EXPECT_EQ(clicks, std::vector<std::string>{"Row0"});
}

TEST_F(UiTest, UiScrollViewAtRestFollowsContentResizedAndTheCanvasMoved) {
  GameObject* view = box("List", nullptr, {0, 0}, {600, 400}, false);
  auto* scroll = view->add<ScrollView>();
  GameObject* content = box("Content", view, {0, -800}, {600, 1000}, false);
  UIRect* rect = content->get<UIRect>();
  rect->pivot = {0.5f, 0.0f};
  scroll->content = Ref<UIRect>(rect);
  scroll->setVerticalNormalizedPosition(0.0f);  // the bottom row in view
  frames(1);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.0f);

  // Rows go: the content shrinks under a list scrolled to its end, which pulls it back within reach.
  rect->size.y = 700.0f;
  frames(1);
  EXPECT_FLOAT_EQ(scroll->scrollRange(), 300.0f);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.0f);
  EXPECT_FLOAT_EQ(rect->canvasRect().min.y, -200.0f);  // the bottom at the viewport's bottom

  // Under a canvas of twice the scale, the same list measures in that canvas's units.
  GameObject* big = engine.create("Big");
  big->add<Canvas>();
  big->setLocalScale(glm::vec3(2.0f));
  view->setParent(big, false);
  rect->size.y = 300.0f;  // now shorter than the viewport: pinned to its top
  frames(1);
  EXPECT_FLOAT_EQ(scroll->scrollRange(), 0.0f);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);
  EXPECT_FLOAT_EQ(rect->canvasRect().max.y, 200.0f);
  EXPECT_FLOAT_EQ(content->position().y, 2.0f * (200.0f - 300.0f));
}

TEST_F(UiTest, UiSliderKeepsItsValueInRange) {
  const struct {
    float min, max;
    bool whole;
    float set, expected;
  } cases[] = {
      {0, 1, false, 0.25f, 0.25f}, {0, 1, false, 2.0f, 1.0f},      {0, 1, false, -1.0f, 0.0f},
      {0, 100, true, 42.6f, 43.0f}, {0, 100, true, 101.0f, 100.0f}, {5, 5, false, 9.0f, 5.0f},
      {0, 10, false, NAN, 0.0f},
  };
  GameObject* o = box("Bar", nullptr, {0, 0}, {400, 40}, false);
  auto* s = o->add<Slider>();
  for (const auto& c : cases) {
    s->minValue = c.min;
    s->maxValue = c.max;
    s->wholeNumbers = c.whole;
    s->setValue(c.set);
    EXPECT_FLOAT_EQ(s->value, c.expected) << c.min << ".." << c.max << " set " << c.set;
  }
}

TEST_F(UiTest, UiSliderAnnouncesChangesAndDrivesItsFill) {
  GameObject* o = box("Bar", nullptr, {0, 0}, {400, 40}, false);
  GameObject* fill = box("Fill", o, {0, 0}, {400, 40});
  auto* s = o->add<Slider>();
  s->fillRect = Ref<UIRect>(fill->get<UIRect>());
  int changes = 0;
  s->onValueChanged.addListener([&] { ++changes; });

  s->setMaxValue(10.0f);
  s->setValue(2.5f);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(fill->get<Image>()->fillMethod, FillMethod::Horizontal);
  EXPECT_FLOAT_EQ(fill->get<Image>()->fillAmount, 0.25f);
  s->setValue(2.5f);
  EXPECT_EQ(changes, 1) << "the same value again is no change";

  s->setMaxValue(2.0f);  // the range shrinks under the value
  EXPECT_FLOAT_EQ(s->value, 2.0f);
  EXPECT_EQ(changes, 2);

  s->value = 7.0f;  // written straight into the field, as a tween might
  frames(1);
  EXPECT_FLOAT_EQ(s->value, 2.0f);
  EXPECT_FLOAT_EQ(fill->get<Image>()->fillAmount, 1.0f);

  // A progress bar does not move under the finger; an interactable one follows it.
  events.tap(*o);
  EXPECT_FLOAT_EQ(s->value, 2.0f);
  s->interactable = true;
  events.pointerDown(px({-100, 0}));
  EXPECT_FLOAT_EQ(s->normalizedValue(), 0.25f);
  events.pointerMove(px({100, 0}));
  events.pointerUp(px({100, 0}));
  EXPECT_FLOAT_EQ(s->normalizedValue(), 0.75f);
}

TEST_F(UiTest, UiScreenAndCanvasPointsMapByScreenHeight) {
  const struct {
    glm::vec2 screenSize, screen, canvasPoint;
  } cases[] = {
      {{540, 960}, {270, 480}, {0, 0}},     {{540, 960}, {0, 0}, {-540, 960}},
      {{540, 960}, {540, 960}, {540, -960}}, {{540, 960}, {370, 380}, {200, 200}},
      {{1080, 1920}, {540, 960}, {0, 0}},   {{1080, 1920}, {0, 1920}, {-540, -960}},
      {{1080, 1920}, {740, 760}, {200, 200}}, {{1080, 2340}, {540, 1170}, {0, 0}},  // a taller phone
      {{1080, 2340}, {0, 0}, {-443.076923f, 960}},
  };
  for (const auto& c : cases) {
    engine.input().screenSize = c.screenSize;
    const glm::vec2 p = canvas->screenToCanvas(c.screen).value();
    EXPECT_NEAR(p.x, c.canvasPoint.x, 1e-3) << c.screenSize.x << "x" << c.screenSize.y;
    EXPECT_NEAR(p.y, c.canvasPoint.y, 1e-3) << c.screenSize.x << "x" << c.screenSize.y;
    const glm::vec2 back = canvas->canvasToScreen(c.canvasPoint).value();
    EXPECT_NEAR(back.x, c.screen.x, 1e-3);
    EXPECT_NEAR(back.y, c.screen.y, 1e-3);
  }
  engine.input().screenSize = {540, 960};
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
  EXPECT_EQ(canvas->size(), glm::vec2(1080, 1920));

  // The cursor follower's conversion: a screen point into an element's own rectangle, and back out to
  // the world through the canvas transform.
  root->setPosition({10, 20, 0});
  root->setLocalScale(glm::vec3(0.01f));
  GameObject* panel = box("Panel", nullptr, {100, 200}, {300, 300});
  panel->setLocalScale({2, 2, 1});
  const glm::vec2 local = UIRect::screenPointToLocalPoint(*panel->get<UIRect>(), {370, 380}).value();
  EXPECT_NEAR(local.x, 50.0f, 1e-3);
  EXPECT_NEAR(local.y, 0.0f, 1e-3);
  const glm::vec3 world = canvas->canvasToWorld(glm::vec2(200 + 60, 200 - 80));
  EXPECT_NEAR(world.x, 10 + 2.6f, 1e-4);
  EXPECT_NEAR(world.y, 20 + 1.2f, 1e-4);
  EXPECT_EQ(panel->get<UIRect>()->canvasRect().size(), glm::vec2(600, 600));
}

TEST_F(UiTest, UiWorldCanvasIsHitThroughTheCamera) {
  GameObject* sign = engine.create("Sign");
  sign->add<Canvas>()->worldSpace = true;
  sign->setPosition({0, 0, 10});
  sign->setLocalScale(glm::vec3(0.01f));  // 100 canvas units to a metre
  GameObject* b = engine.create("Buy", sign);
  b->setLocalPosition({100, 0, 0});
  b->add<UIRect>()->size = {100, 100};
  b->add<Image>();
  b->add<Button>()->onClick.addListener([&] { clicks.push_back("Buy"); });

  EXPECT_FALSE(events.tap(*b)) << "no camera: a world canvas cannot be pointed at";

  const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 0), glm::vec3(0, 0, 10), glm::vec3(0, 1, 0));
  events.setCamera(glm::perspective(glm::radians(60.0f), 1080.0f / 1920.0f, 0.1f, 100.0f) * view);
  const glm::vec2 s = b->get<UIRect>()->screenCenter().value();
  const glm::vec2 back = sign->get<Canvas>()->screenToCanvas(s).value();
  EXPECT_NEAR(back.x, 100.0f, 1e-2);
  EXPECT_NEAR(back.y, 0.0f, 1e-2);
  EXPECT_TRUE(events.tap(*b));
  EXPECT_EQ(clicks, std::vector<std::string>{"Buy"});

  // The screen canvas lies over the world one.
  box("Hud", nullptr, canvas->screenToCanvas(s).value(), {50, 50});
  EXPECT_FALSE(events.tap(*b));
}

class UiJoystickTest : public UiTest {
 protected:
  UiJoystickTest() {
    // Built switched off and then switched on, as a level file brings it in.
    GameObject* o = engine.create("Stick", root);
    o->setActive(false);
    stick = o->add<Joystick>();
    stick->radius = 100.0f;
    stick->base = engine.create("Base", o);
    stick->knob = engine.create("Knob", stick->base.get());
    o->setActive(true);
    frames(1);
  }
  glm::vec2 axes() { return engine.input().axes(AxisSource::Joystick); }
  Joystick* stick = nullptr;
};

TEST_F(UiJoystickTest, UiJoystickAxesFollowTheKnob) {
  EXPECT_FALSE(stick->base->activeSelf()) << "hidden until pressed";
  const glm::vec2 at{-200, -400};
  events.pointerDown(px(at));
  EXPECT_TRUE(stick->base->activeSelf());
  EXPECT_FALSE(events.isPointerOverUI());
  EXPECT_NEAR(stick->base->position().x, -200.0f, 1e-3);

  const struct {
    glm::vec2 offset, axes;
  } cases[] = {
      {{50, 0}, {0.5f, 0}},        {{0, -25}, {0, -0.25f}},        {{300, 0}, {1, 0}},
      {{300, 300}, {0.70710678f, 0.70710678f}}, {{-60, 80}, {-0.6f, 0.8f}},  {{0, 0}, {0, 0}},
  };
  for (const auto& c : cases) {
    events.pointerMove(px(at + c.offset));
    EXPECT_NEAR(axes().x, c.axes.x, 1e-4) << c.offset.x << "," << c.offset.y;
    EXPECT_NEAR(axes().y, c.axes.y, 1e-4) << c.offset.x << "," << c.offset.y;
  }
  events.pointerMove(px(at + glm::vec2(0, 500)));
  EXPECT_NEAR(stick->knob->position().y, -300.0f, 1e-3) << "the knob stops at the radius";

  events.pointerUp(px(at + glm::vec2(0, 500)));
  EXPECT_EQ(axes(), glm::vec2(0, 0));
  EXPECT_FALSE(stick->base->activeSelf());
}

TEST_F(UiJoystickTest, UiJoystickIgnoresPressesOnButtonsAndOtherFingers) {
  button("Upgrade", nullptr, {0, 0}, {200, 200});
  events.pointerDown(px({0, 0}));
  EXPECT_TRUE(events.isPointerOverUI());
  events.pointerMove(px({300, 0}));
  EXPECT_FALSE(stick->pressed());
  EXPECT_EQ(axes(), glm::vec2(0, 0));
  events.pointerUp(px({300, 0}));

  // One finger steers while another taps a button; the second finger never moves the stick.
  events.pointerDown(px({0, -600}), 1);
  events.pointerMove(px({0, -500}), 1);
  events.pointerDown(px({300, 600}), 2);
  events.pointerMove(px({400, 600}), 2);
  events.pointerUp(px({400, 600}), 2);
  EXPECT_NEAR(axes().y, 1.0f, 1e-4);
  EXPECT_TRUE(events.tap(*engine.find("Canvas/Upgrade")));
  EXPECT_EQ(clicks, std::vector<std::string>{"Upgrade"});
  EXPECT_NEAR(axes().y, 1.0f, 1e-4);

  // Switching the stick off mid-drag lets go of it.
  stick->gameObject().setActive(false);
  EXPECT_EQ(axes(), glm::vec2(0, 0));
  events.pointerMove(px({0, -400}), 1);
  EXPECT_EQ(axes(), glm::vec2(0, 0));
}

TEST_F(UiTest, UiImageNativeSizeAndFill) {
  GameObject* o = engine.create("Prize", root);
  auto* img = o->add<Image>();
  img->sprite = {"potion1", {120, 60}};
  img->setNativeSize();
  ASSERT_NE(o->get<UIRect>(), nullptr);
  EXPECT_EQ(o->get<UIRect>()->size, glm::vec2(120, 60));

  o->get<UIRect>()->size = {120, 120};
  img->preserveAspect = true;
  img->fillMethod = FillMethod::Vertical;
  img->setFillAmount(1.5f);
  EXPECT_FLOAT_EQ(img->fillAmount, 1.0f);
  img->setFillAmount(0.5f);
  EXPECT_EQ(img->drawnRect().min, glm::vec2(-60, -30));
  EXPECT_EQ(img->filledRect().max, glm::vec2(60, 0)) << "fills from the bottom up";
}

}  // namespace
}  // namespace bg
