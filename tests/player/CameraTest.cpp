// The camera: the rig's critically damped follow, the three timed shows, the director that shows the
// view of highest priority and blends between views, and the small facing helpers (labels that face
// the camera, an element that follows the finger, a constant spin, the confetti).
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "frame/Events.h"
#include "platform/services/CameraDirector.h"
#include "platform/services/VirtualCamera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIRect.h"
#include "platform/visual/Camera.h"
#include "player/CameraController.h"
#include "player/CursorFollower.h"
#include "player/LookatCamera.h"
#include "player/RotateArounZ.h"
#include "player/UICameraController.h"
#include "support/GameFixture.h"

namespace bg {
namespace {

// Steps the camera code through fixed frames of a sixtieth of a second and compares the resulting
// positions, rotations and priorities with values worked out by hand. The damping tests call the
// static function directly and pass the same velocity variable back in on every step. The fixture
// tests build a scene, change an input, run frames and read what came out. For a show, control
// passes from the controller call to the view's priority, then to the director's choice of live
// view and finally to the camera's position, so a frame must run between a priority change and a
// look at the live view.
constexpr float kDt = 1.0f / 60.0f;

// ---------------------------------------------------------------------------------------------------
// The follow

TEST(SmoothDamp, ArrivesWithoutEverPassingTheTargetForEverySmoothTime) {
  struct Case {
    float smoothTime;
    glm::vec3 startVelocity;  // m/s: chasing a character that has just stopped
    int framesToRest;         // within 1 mm by then
  };
  // The fourth row is the hard one. With smooth time 0.25 the damping rate is 2 / 0.25 = 8, and
  // from 2 m away at 40 m/s the plain curve (-2 + 24t)e^(-8t) crosses the target at t = 1/12 s,
  // the fifth frame. The function has to stop there for the gap to stay non-negative. A smooth
  // time of 0 must arrive in a single step.
  for (const Case& c : {Case{0.0f, {0, 0, 0}, 1}, Case{0.1f, {0, 0, 0}, 60}, Case{0.25f, {0, 0, 0}, 120},
                        Case{0.25f, {40, 0, 0}, 120}, Case{1.0f, {3, 0, 0}, 480}}) {
    glm::vec3 pos(0.0f), vel = c.startVelocity;
    const glm::vec3 target(2, 0, 0);
    // Equals the starting distance, so the very first step is already checked for moving
    // backwards.
    float lastGap = 2.0f;
    for (int i = 0; i < c.framesToRest; ++i) {
      pos = CameraController::SmoothDamp(pos, target, vel, c.smoothTime, kDt);
      const float gap = target.x - pos.x;
      ASSERT_GE(gap, 0.0f) << "passed the target, smooth time " << c.smoothTime << " frame " << i;
      ASSERT_LE(gap, lastGap + 1e-6f) << "moved back, smooth time " << c.smoothTime;
      lastGap = gap;
    }
    EXPECT_LT(lastGap, 1e-3f) << "smooth time " << c.smoothTime;
  }
}

TEST(SmoothDamp, EasesInAndReachesTheTargetInAboutTheSmoothTime) {
  glm::vec3 pos(0.0f), vel(0.0f);
  const glm::vec3 target(10, 0, 0);
  std::vector<float> steps;
  // Thirty steps make exactly one smooth time, which the expected fraction below relies on: 1 -
  // 3e^-2 is about 0.594, so x ends near 5.94 of 10.
  for (int i = 0; i < 30; ++i) {  // 0.5 s
    const float before = pos.x;
    pos = CameraController::SmoothDamp(pos, target, vel, 0.5f, kDt);
    steps.push_back(pos.x - before);
  }
  // The curve's speed peaks at half the smooth time, around step 15, so step 5 still lies in the
  // accelerating part.
  EXPECT_LT(steps[0], steps[5]) << "accelerates from rest";
  // The critically damped curve covers 1 - (1 + 2) e^-2 of the way in one smooth time.
  EXPECT_NEAR(pos.x / 10.0f, 1.0f - 3.0f * std::exp(-2.0f), 0.01f);
  const glm::vec3 held = pos;
  // The velocity is still non-zero here, so an unchanged position shows that the elapsed time, not
  // a lack of speed, keeps it still.
  EXPECT_EQ(CameraController::SmoothDamp(pos, target, vel, 0.5f, 0.0f), held) << "no time, no move";
}

// The three pointers stay null until rig() fills them; a test that builds its own camera must set
// camera before it calls eye().
class CameraFixture : public test::GameFixture {
 protected:
  /// A rig with its main camera and follow view under it, and three show views.
  void rig(glm::vec3 at = {0, 0, 0}) {
    // The whole tree is staged and placed once at the end, after its fields, tag and views are
    // set.
    GameObject* r = engine->createStaged("CameraRig");
    r->setPosition(at);
    controller = r->add<CameraController>();
    controller->smoothing = 0.25f;
    GameObject* cam = engine->createStaged("MainCamera", r);
    cam->setTag("MainCamera");
    cam->setLocalPosition({0, 13, -10});
    cam->setLocalEulerAngles({52, 0, 0});
    camera = cam->add<Camera>();
    // Has the same local pose as the camera, so the picture does not shift while this view is
    // live. Its priority of 10 beats the 1 that the show views start with.
    follow = view("FollowView", r, {0, 13, -10}, 10);
    follow->gameObject().setLocalEulerAngles({52, 0, 0});
    controller->traning1Show = Ref<VirtualCamera>(view("Show1", r, {0, 30, -5}, 1));
    controller->traning2Show = Ref<VirtualCamera>(view("Show2", r, {15, 8, 0}, 1));
    controller->traning3Show = Ref<VirtualCamera>(view("Show3", r, {0, 6, 12}, 1));
    engine->place(r);
  }
  VirtualCamera* view(const char* name, GameObject* parent, glm::vec3 local, int priority, float blend = 1.0f) {
    GameObject* o = parent ? engine->createStaged(name, parent) : engine->createStaged(name);
    o->setLocalPosition(local);
    auto* v = o->add<VirtualCamera>();
    v->priority = priority;
    v->blendTime = blend;
    // A view with a parent is left staged, because placing the parent's tree is the caller's job.
    if (!parent) engine->place(o);
    return v;
  }
  glm::vec3 eye() const { return camera->gameObject().position(); }
  CameraDirector& director() { return *CameraDirector::of(*engine); }

  CameraController* controller = nullptr;
  Camera* camera = nullptr;
  VirtualCamera* follow = nullptr;
};

TEST_F(CameraFixture, TheRigGlidesAfterTheCharacterAndComesToRestOnItWithoutPassingIt) {
  rig();
  GameObject* hero = engine->create("Player");
  controller->player = ObjRef(hero);
  // The character walks 5 m/s along +X for a second, then stops.
  for (int i = 0; i < 60; ++i) {
    hero->setPosition(hero->position() + glm::vec3(5.0f * kDt, 0, 0));
    frames(1);
    EXPECT_LE(controller->gameObject().position().x, hero->position().x);
  }
  // A critically damped follow lags a steady walker by about speed times smooth time, here 5 *
  // 0.25 = 1.25, well above the 0.5 asked for.
  EXPECT_GT(hero->position().x - controller->gameObject().position().x, 0.5f) << "it trails while walking";
  for (int i = 0; i < 90; ++i) {
    frames(1);
    ASSERT_LE(controller->gameObject().position().x, hero->position().x + 1e-5f) << "frame " << i;
  }
  EXPECT_NEAR(glm::distance(controller->gameObject().position(), hero->position()), 0.0f, 1e-3f);
  EXPECT_NEAR(glm::distance(eye(), hero->position() + glm::vec3(0, 13, -10)), 0.0f, 1e-3f)
      << "the camera keeps its place behind and above";
}

// ---------------------------------------------------------------------------------------------------
// The shows

TEST_F(CameraFixture, EachShowTakesTheViewForItsTimeAndHandsItBack) {
  // The start functions are lambdas without captures, so they convert to plain function pointers.
  struct Case {
    void (*start)(CameraController&);
    const char* view;
    double seconds;
  };
  const Case cases[] = {{[](CameraController& c) { c.Traning1Kamera(); }, "Show1", 3.0},
                        {[](CameraController& c) { c.Traning2Kamera(); }, "Show2", 4.5},
                        {[](CameraController& c) { c.Traning3Kamera(); }, "Show3", 3.0}};
  rig();
  frames(1);
  for (const Case& c : cases) {
    auto* v = find(std::string("CameraRig/") + c.view)->get<VirtualCamera>();
    c.start(*controller);
    // The priority must change inside the call itself, before a frame has run; the director's
    // choice is checked one frame later.
    EXPECT_EQ(v->priority, CameraController::kShowPriority) << c.view;
    frames(1);
    EXPECT_EQ(director().liveView(), v) << c.view;
    // Adding 0.5 rounds to the nearest frame: 4.5 s gives 270. One frame has already run, so total
    // - 2 more stops one short of the end, and the single frame after that must drop the priority.
    const int total = static_cast<int>(c.seconds * 60 + 0.5);
    frames(total - 2);
    EXPECT_EQ(v->priority, CameraController::kShowPriority) << c.view << " still on just before its time";
    EXPECT_NEAR(glm::distance(eye(), v->viewPosition()), 0.0f, 1e-3f) << c.view << " is what the camera shows";
    frames(1);
    EXPECT_EQ(v->priority, CameraController::kRestPriority) << c.view;
    frames(1);
    EXPECT_EQ(director().liveView(), follow) << c.view;
    // Outlasts the follow view's blend of one second, so the next show starts from a settled
    // camera.
    seconds(1.5);  // the blend back
    EXPECT_NEAR(glm::distance(eye(), follow->viewPosition()), 0.0f, 1e-3f) << c.view;
  }
}

TEST_F(CameraFixture, ASecondCallOfARunningShowEndsWithTheFirstOnesTime) {
  rig();
  frames(1);
  controller->Traning1Kamera();
  seconds(2.0);
  controller->Traning1Kamera();
  // Now 3.1 s after the first call but 1.1 s after the second. A restarted timer would hold the
  // show until 5 s, so the rest priority shows that the first one counts.
  seconds(1.1);
  EXPECT_EQ(controller->traning1Show->priority, CameraController::kRestPriority);
  frames(1);
  EXPECT_EQ(director().liveView(), follow);
}

TEST_F(CameraFixture, AShowOfAMissingViewJustWaits) {
  rig();
  controller->traning2Show = nullptr;
  controller->Traning2Kamera();
  // Longer than this show's 4.5 s, so both its start and its end run with no view set.
  seconds(5);
  EXPECT_EQ(director().liveView(), follow);
}

// ---------------------------------------------------------------------------------------------------
// The director

TEST_F(CameraFixture, TheHighestPriorityIsShownATieGoesToTheLatestAndADisabledViewHandsBack) {
  rig();
  VirtualCamera* a = view("A", nullptr, {5, 5, 5}, 12, 0.0f);
  frames(1);
  EXPECT_EQ(director().liveView(), a);
  EXPECT_EQ(eye(), glm::vec3(5, 5, 5)) << "a blend time of 0 cuts";
  VirtualCamera* b = view("B", nullptr, {-5, 5, 5}, 12, 0.0f);
  frames(1);
  EXPECT_EQ(director().liveView(), b);
  // Its priority stays at 12, so being inactive is what takes it out of the choice.
  b->gameObject().setActive(false);
  frames(1);
  EXPECT_EQ(director().liveView(), a);
  // One below the follow view's 10, which makes the follow view the highest again.
  a->priority = 9;
  frames(1);
  EXPECT_EQ(director().liveView(), follow);
}

TEST_F(CameraFixture, AChangeOfViewBlendsOverTheNewViewsTimeEasingInAndOut) {
  rig();
  frames(1);
  const glm::vec3 from = eye();
  VirtualCamera* target = view("Target", nullptr, from + glm::vec3(12, 0, 0), 20, 1.0f);
  // Matching the rotation leaves the move along x as the difference between the two views.
  target->gameObject().setRotation(follow->viewRotation());
  std::vector<float> xs;
  for (int i = 0; i < 60; ++i) {
    frames(1);
    xs.push_back(eye().x - from.x);
  }
  EXPECT_TRUE(director().liveView() == target && !director().blending());
  // Index 29 is the state after 30 of 60 frames. An ease that is symmetric about its middle has
  // covered half of the 12 units there.
  EXPECT_NEAR(xs[29], 6.0f, 0.1f) << "halfway at half the time";
  EXPECT_LT(xs[1] - xs[0], xs[30] - xs[29]) << "sets off gently";
  EXPECT_LT(xs[59] - xs[58], xs[30] - xs[29]) << "arrives gently";
  for (std::size_t i = 1; i < xs.size(); ++i) ASSERT_GE(xs[i], xs[i - 1]);
  EXPECT_NEAR(xs.back(), 12.0f, 1e-4f);
}

TEST_F(CameraFixture, AViewWithATargetKeepsFacingItAndTheFirstViewOfASceneIsCutTo) {
  GameObject* cam = engine->create("MainCamera");
  cam->setTag("MainCamera");
  camera = cam->add<Camera>();
  GameObject* thing = engine->create("Thing");
  thing->setPosition({0, 0, 10});
  // The blend time of 2 s would leave the camera partway after one frame, so finding it exactly at
  // the view's position proves the cut.
  VirtualCamera* v = view("Look", nullptr, {0, 10, 0}, 10, 2.0f);
  v->lookAt = ObjRef(thing);
  frames(1);
  EXPECT_EQ(eye(), glm::vec3(0, 10, 0));
  const glm::vec3 toThing = glm::normalize(glm::vec3(0, -10, 10));
  EXPECT_NEAR(glm::dot(cam->forward(), toThing), 1.0f, 1e-5f);
}

// ---------------------------------------------------------------------------------------------------
// Helpers

TEST_F(CameraFixture, ALabelFacesBackAlongTheCameraWithTheCamerasUp) {
  GameObject* cam = engine->create("MainCamera");
  cam->setTag("MainCamera");
  cam->setEulerAngles({40, 25, 10});
  cam->add<Camera>();
  GameObject* label = engine->create("Label");
  // Off the camera's line of sight, so facing against the view direction differs from turning
  // towards the camera's position.
  label->setPosition({3, 1, 4});
  label->add<LookatCamera>();
  frames(2);
  EXPECT_NEAR(glm::dot(label->forward(), -cam->forward()), 1.0f, 1e-5f);
  EXPECT_NEAR(glm::dot(label->up(), cam->up()), 1.0f, 1e-5f);
  cam->setEulerAngles({10, -60, 0});
  frames(1);
  EXPECT_NEAR(glm::dot(label->forward(), -cam->forward()), 1.0f, 1e-5f);
}

TEST_F(CameraFixture, TheFollowerSitsSixtyRightAndEightyBelowTheFingerInCanvasUnits) {
  GameObject* canvasObject = engine->create("Canvas");
  auto* canvas = canvasObject->add<Canvas>();
  canvasObject->add<UIRect>()->size = {1080, 1920};
  GameObject* hand = engine->create("Hand", canvasObject);
  hand->add<UIRect>();
  hand->add<CursorFollower>()->parentCanvas = Ref<Canvas>(canvas);
  engine->input().screenSize = {540, 960};  // half a canvas unit per pixel
  struct Case {
    glm::vec2 pixel;
    glm::vec2 canvasPoint;
  };
  // One pixel spans two canvas units, the canvas origin is the centre and y points up. Pixel (0,
  // 0) is therefore (-540, 960), and adding the offset (60, -80) gives (-480, 880).
  for (const Case& c : {Case{{270, 480}, {60, -80}}, Case{{0, 0}, {-480, 880}}, Case{{540, 960}, {600, -1040}}}) {
    engine->input().pointerPosition = c.pixel;
    frames(1);
    const glm::vec2 at = canvas->worldToCanvas(hand->position());
    EXPECT_NEAR(at.x, c.canvasPoint.x, 1e-3f) << c.pixel.x << "," << c.pixel.y;
    EXPECT_NEAR(at.y, c.canvasPoint.y, 1e-3f) << c.pixel.x << "," << c.pixel.y;
  }
}

TEST_F(CameraFixture, TheSpinTurnsThirtyDegreesPerSecondTimesItsSpeedAboutItsOwnAxis) {
  struct Case {
    RotateAxis axis;
    float speed;
    glm::vec3 axisVector;
  };
  for (const Case& c : {Case{RotateAxis::X, 1.0f, {1, 0, 0}}, Case{RotateAxis::Y, 2.0f, {0, 1, 0}},
                        Case{RotateAxis::Z, -1.5f, {0, 0, 1}}}) {
    GameObject* o = engine->create("Blades");
    // The starting tilt makes a turn about the object's own axis end differently from one about
    // the world axis.
    const glm::quat tilt = glm::angleAxis(glm::radians(35.0f), glm::normalize(glm::vec3(1, 1, 0)));
    o->setRotation(tilt);
    auto* spin = o->add<RotateArounZ>();
    spin->rotateAxis = c.axis;
    spin->rotateSpeed = c.speed;
    frames(60);  // 50 physics steps: one second
    // Multiplying the spin on the right applies it in the object's own frame; the other order
    // would turn it about the world axis. The speeds give 30, 60 and -45 degrees.
    const glm::quat expected = tilt * glm::angleAxis(glm::radians(30.0f * c.speed), c.axisVector);
    // A quaternion and its negative are the same rotation, hence the absolute value.
    EXPECT_NEAR(std::abs(glm::dot(o->rotation(), expected)), 1.0f, 1e-5f) << static_cast<int>(c.axis);
    spin->setEnabled(false);
    const glm::quat held = o->rotation();
    frames(30);
    EXPECT_NEAR(std::abs(glm::dot(o->rotation(), held)), 1.0f, 1e-6f) << "a disabled spin stays put";
    engine->destroy(o);
  }
}

TEST_F(CameraFixture, ConfettiShowsOnAWonLevelOnlyWhileItsControllerListens) {
  GameObject* owner = engine->create("UICamera");
  GameObject* confetti = engine->create("Confetti");
  confetti->setActive(false);
  auto* ui = owner->add<UICameraController>();
  ui->_particleConfetiEffect = ObjRef(confetti);

  // Disabling must detach the handler, so the raise that follows has to leave the confetti hidden.
  ui->setEnabled(false);
  Events::LevelCompletedEvent.raise();
  EXPECT_FALSE(confetti->activeSelf());

  ui->setEnabled(true);
  Events::LevelCompletedEvent.raise();
  EXPECT_TRUE(confetti->activeSelf());
  Events::StopConfettiesEvent.raise();
  EXPECT_FALSE(confetti->activeSelf());

  engine->destroy(owner);
  // The count is read after a frame has run, which gives the destruction time to take effect. The
  // events are shared beyond this engine, so a leftover handler could be called after its
  // controller is gone.
  frames(1);
  EXPECT_EQ(Events::LevelCompletedEvent.count(), 0u) << "no handler outlives its controller";
}

}  // namespace
}  // namespace bg
