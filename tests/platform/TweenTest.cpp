// Tweens: the easing curves against their formulas, frame-exact timing, loops, callbacks, death with
// the target, the shortest-way rotation and the shake that comes home.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace bg {
namespace {

// Steps an engine by hand, one fixed time step per frame, and checks what tweens have written to
// objects and UI components at exact frame counts. Tests begin tweens through the Tween functions,
// chain their settings, advance with frames(), then read the target or ask the tweener about a
// handle. At the default step 30 frames are half a second, and most expected numbers follow from
// that. The curve test needs no engine and calls evaluateEase directly. Callbacks capture locals
// of the test by reference, so those locals have to outlive the frames in which the tween can
// still call back.
class TweenTest : public ::testing::Test {
 protected:
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.runFrame(dt);
  }
  Tweener& tweener() { return Tweener::of(engine); }
  Engine engine;
  float dt = 1.0f / 60.0f;
};

// ---------------------------------------------------------------------------------------------------
// Curves

struct EasePoint {
  // A row gives the curve, the progress from 0 to 1 and the eased value expected there. Empty
  // params take the defaults; otherwise the two numbers are overshoot and period, so {3, 1} means
  // three flashes with a period of 1.
  Ease ease;
  float t;
  float expected;
  EaseParams params;
};

TEST(TweenEasing, CurvesMatchTheirFormulas) {
  // Values worked out by hand from the published equations (Penner) and, for the flash curves, from
  // their documented meaning: overshoot = number of flashes, period = their power.
  const EasePoint points[] = {
      {Ease::Linear, 0.3f, 0.3f, {}},
      {Ease::OutQuad, 0.25f, 0.4375f, {}},
      {Ease::OutQuad, 0.5f, 0.75f, {}},
      {Ease::InOutQuart, 0.25f, 0.03125f, {}},
      {Ease::InOutQuart, 0.5f, 0.5f, {}},
      {Ease::InOutQuart, 0.75f, 0.96875f, {}},
      {Ease::InOutCirc, 0.25f, 0.0669873f, {}},   // (1 - sqrt(0.75)) / 2
      {Ease::InOutCirc, 0.75f, 0.9330127f, {}},
      {Ease::OutBounce, 0.2f, 0.3025f, {}},        // 7.5625 * 0.04
      {Ease::OutBounce, 0.5f, 0.765625f, {}},      // second parabola
      {Ease::InBounce, 0.1f, 0.011875f, {}},       // 1 - OutBounce(0.9), on its third parabola
      {Ease::InBounce, 0.5f, 0.234375f, {}},
      {Ease::InBounce, 0.8f, 0.6975f, {}},         // 1 - 7.5625 * 0.04
      {Ease::Flash, 0.5f, 0.5f, {}},               // one flash by default: a straight run
      {Ease::Flash, 1.0f / 6.0f, 0.5f, {3, 0}},
      {Ease::Flash, 1.0f / 3.0f, 1.0f, {3, 0}},    // end of the first flash
      {Ease::Flash, 2.0f / 3.0f, 0.0f, {3, 0}},    // back on the start
      {Ease::Flash, 1.0f, 1.0f, {3, 0}},           // odd: ends on the end value
      {Ease::Flash, 1.0f, 0.0f, {2, 0}},           // even: ends on the start value
      {Ease::Flash, 2.0f / 3.0f, 2.0f / 3.0f, {3, 1}},   // weakening: 1 + (0 - 1)(1 - 2/3)
      {Ease::Flash, 0.5f, 0.5f, {2, -1}},          // growing: 1 * (1 - (1 - 0.5))
      {Ease::InOutFlash, 0.125f, 0.125f, {2, 0}},  // 2 u^2 with u = 0.25
      {Ease::InOutFlash, 0.25f, 0.5f, {2, 0}},
      {Ease::InOutFlash, 0.625f, 0.875f, {2, 0}},  // second flash, coming back
      {Ease::InOutFlash, 0.5f, 0.5f, {}},          // one flash: the in-out quadratic
  };
  for (const auto& p : points) {
    // The null pointer only selects the enumNames overload for Ease. The result is indexed by the
    // enumerator's number, so the names have to stay in the order of the enum.
    EXPECT_NEAR(evaluateEase(p.ease, p.t, p.params), p.expected, 1e-5f)
        << enumNames(static_cast<Ease*>(nullptr))[static_cast<int>(p.ease)] << " at " << p.t;
  }
  // Both ends are compared exactly, because a tween has to land on its end value without rounding.
  // Flash belongs here only with its default of one flash; with two it ends on 0, as a row above
  // shows.
  for (Ease e : {Ease::Linear, Ease::OutQuad, Ease::InOutQuart, Ease::InOutCirc, Ease::InBounce, Ease::OutBounce,
                 Ease::Flash, Ease::InOutFlash}) {
    EXPECT_EQ(evaluateEase(e, 0.0f), 0.0f);
    EXPECT_EQ(evaluateEase(e, 1.0f), 1.0f);
    EXPECT_EQ(evaluateEase(e, 2.0f), 1.0f) << "progress is clamped";
  }
}

// ---------------------------------------------------------------------------------------------------
// Timing

TEST_F(TweenTest, EndsOnTheFrameItsDurationIsReached) {
  struct Case {
    float fps, duration, delay;
    int frame;  // frame (1 = the first after the tween began) on which it completes
  };
  // The frame is (delay + duration) * fps, for example (0.25 + 0.5) * 60 = 45. Adding 1/60
  // repeatedly in float need not hit 0.5 exactly, so these cases catch a tween that ends a frame
  // early or late. A zero duration completes on the first frame, not inside the call that begins
  // it.
  for (const Case c : {Case{60, 0.5f, 0, 30}, Case{50, 0.5f, 0, 25}, Case{60, 1.0f, 0, 60}, Case{50, 0.2f, 0, 10},
                       Case{60, 0.5f, 0.25f, 45}, Case{60, 0.0f, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << c.fps << " fps, " << c.duration << " s, delay " << c.delay);
    dt = 1.0f / c.fps;
    GameObject* o = engine.create("Coin");
    o->setPosition({0, 0, 0});
    int completions = 0;
    int frame = 0;
    int doneAt = -1;
    // The callback reads frame by reference, so doneAt receives the loop's count at the moment of
    // completion.
    Tween::move(*o, {2, 0, 0}, c.duration).setDelay(c.delay).onComplete([&] {
      ++completions;
      doneAt = frame;
    });
    // The 20 frames past the expected end would expose a second completion. With a zero duration
    // c.frame - 1 is 0, which the loop does not reach, so the check for being unfinished is
    // skipped.
    for (frame = 1; frame <= c.frame + 20; ++frame) {
      engine.runFrame(dt);
      if (frame == c.frame - 1) {
        EXPECT_LT(o->position().x, 2.0f);
      }
    }
    EXPECT_EQ(doneAt, c.frame);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(o->position(), glm::vec3(2, 0, 0)) << "exactly on the end value";
    engine.destroy(o);
    frames(1);
  }
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndTheDelayReadsTheStartLate) {
  GameObject* a = engine.create("A");
  Tween::move(*a, {4, 0, 0}, 1.0f);
  GameObject* b = engine.create("B");
  Tween::moveY(*b, 10.0f, 1.0f).setEase(Ease::Linear).setDelay(0.5f);
  frames(20);
  b->setPosition({0, 4, 0});  // moved while the tween waits: the tween starts from here
  frames(10);                 // 0.5 s: a is half way in time
  // No ease was set on a, and at half time OutQuad gives 0.75, so x is 3; a linear default would
  // give 2.
  EXPECT_NEAR(a->position().x, 4 * 0.75f, 1e-4f);
  EXPECT_NEAR(b->position().y, 4.0f, 1e-4f);
  frames(30);
  // Half of the second after the delay has passed: 4 + (10 - 4) * 0.5 = 7. Had the start been read
  // when the tween was created, at y = 0, this would be 5.
  EXPECT_NEAR(b->position().y, 7.0f, 1e-4f);
}

// A tween and a routine wait of the same length, begun in the same hook, end in the same frame.
struct Starter : Component {
  // Has to be set before the first frame runs, since both callbacks write through it unchecked. An
  // entry is the frame number times 10, plus 1 for the routine or 2 for the tween, so 311 is the
  // routine in frame 31.
  std::vector<int>* log = nullptr;
  Routine wait() {
    co_await seconds(0.5f);
    log->push_back(static_cast<int>(engine().time().frameCount) * 10 + 1);
  }
  void atFirstFrame() override {
    begin(wait());
    Tween::scale(gameObject(), 2.0f, 0.5f).onComplete(
        [this] { log->push_back(static_cast<int>(engine().time().frameCount) * 10 + 2); });
  }
};

TEST_F(TweenTest, EndsTogetherWithARoutineWaitOfTheSameLength) {
  std::vector<int> log;
  engine.create("S")->add<Starter>()->log = &log;
  frames(40);
  // The order counts as well: within the shared frame the routine resumes before the tween's
  // callback runs.
  EXPECT_EQ(log, (std::vector<int>{311, 312}));  // begun in frame 1, both done in frame 31
}

TEST_F(TweenTest, TimeScaleStopsItUnlessItCountsRealTime) {
  GameObject* a = engine.create("A");
  GameObject* b = engine.create("B");
  Tween::moveY(*a, 1.0f, 0.5f);
  Tween::moveY(*b, 1.0f, 0.5f).setIgnoreTimeScale();
  // Set after both tweens have begun, so it has to act on running tweens. The 30 frames still pass
  // 0.5 s of real time, which is the whole duration of b.
  engine.setTimeScale(0.0f);
  frames(30);
  EXPECT_EQ(a->position().y, 0.0f);
  EXPECT_EQ(b->position().y, 1.0f);
}

// ---------------------------------------------------------------------------------------------------
// Loops

TEST_F(TweenTest, RestartAndYoyoLoops) {
  GameObject* o = engine.create("R");
  int steps = 0;
  int done = 0;
  Tween::localMove(*o, {1, 0, 0}, 0.5f)
      .setEase(Ease::Linear)
      .setLoops(3, LoopType::Restart)
      .onStepComplete([&] { ++steps; })
      .onComplete([&] { ++done; });
  frames(31);  // one frame into the second loop: back near the start, not past the end
  // A loop lasts 30 frames, so frame 31 is 1/30 of the way through the second pass. Time left over
  // at a loop's end has to carry into the next one.
  EXPECT_NEAR(o->localPosition().x, 1.0f / 30.0f, 1e-4f);
  frames(14);  // middle of the second loop
  EXPECT_NEAR(o->localPosition().x, 0.5f, 1e-4f);
  frames(45);
  // Three passes report two steps, because the last pass ends in onComplete alone.
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(o->localPosition().x, 1.0f);

  GameObject* y = engine.create("Y");
  // Two yoyo loops are one trip out and one back, so the tween completes on its start value, at
  // frame 60.
  Tween::localMove(*y, {1, 0, 0}, 0.5f).setEase(Ease::Linear).setLoops(2, LoopType::Yoyo);
  frames(45);
  EXPECT_NEAR(y->localPosition().x, 0.5f, 1e-4f);  // on its way back
  frames(15);
  EXPECT_EQ(y->localPosition().x, 0.0f);
  EXPECT_EQ(tweener().activeCount(), 0u);
}

TEST_F(TweenTest, EndlessRestartRotationKeepsItsRhythmAndNeverCompletes) {
  GameObject* light = engine.create("Light");
  bool completed = false;
  // Beyond360 is needed here: in Fast mode a turn from 0 to 360 is no motion at all. A loop count
  // of -1 repeats without end, so the test has to kill the tween itself.
  TweenHandle h = Tween::rotate(*light, {0, 0, 360}, 1.0f, RotateMode::Beyond360)
                      .setEase(Ease::Linear)
                      .setLoops(-1)
                      .onComplete([&] { completed = true; });
  frames(60 * 10 + 30);  // ten whole turns and a half
  // A frame turns the light by 6 degrees. Losing one frame at each restart would put it 60 degrees
  // behind after ten turns, far outside the tolerance.
  EXPECT_NEAR(light->eulerAngles().z, 180.0f, 0.05f);
  EXPECT_FALSE(completed);
  EXPECT_TRUE(tweener().alive(h));
  tweener().kill(h);
  EXPECT_FALSE(tweener().alive(h));
  frames(5);
  EXPECT_NEAR(light->eulerAngles().z, 180.0f, 0.05f) << "a killed tween stops where it is";
  EXPECT_FALSE(completed);
}

// ---------------------------------------------------------------------------------------------------
// Rotation

TEST_F(TweenTest, RotationTakesTheShortestWayOrTheWrittenOne) {
  struct Case {
    float from, to;
    RotateMode mode;
    float middle;  // z at half time (linear)
  };
  // From 350 to 10 the Fast mode goes up 20 degrees and passes 0 at half time, while Beyond360
  // goes down 340 degrees and passes 180.
  for (const Case c : {Case{350, 10, RotateMode::Fast, 0}, Case{10, 350, RotateMode::Fast, 0},
                       Case{0, 360, RotateMode::Fast, 0} /* already there: no motion */,
                       Case{0, 360, RotateMode::Beyond360, 180}, Case{350, 10, RotateMode::Beyond360, 180}}) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << (c.mode == RotateMode::Fast ? " fast" : " beyond"));
    GameObject* o = engine.create("Dial");
    o->setEulerAngles({0, 0, c.from});
    Tween::rotate(*o, {0, 0, c.to}, 1.0f, c.mode).setEase(Ease::Linear);
    float furthest = 0;  // largest distance from the start angle seen on the way
    for (int f = 1; f <= 60; ++f) {
      frames(1);
      const float z = o->eulerAngles().z;
      // std::remainder folds the difference into -180 to 180, so angles either side of 0 compare
      // as neighbours: 5 - 350 = -345 becomes 15.
      furthest = std::max(furthest, std::abs(std::remainder(z - c.from, 360.0f)));
      if (f == 30) {
        EXPECT_NEAR(std::remainder(z - c.middle, 360.0f), 0.0f, 0.05f);
      }
    }
    if (c.mode == RotateMode::Fast) {
      EXPECT_LE(furthest, 20.01f) << "never the long way round";
    }
    EXPECT_NEAR(std::remainder(o->eulerAngles().z - c.to, 360.0f), 0.0f, 1e-3f);
    engine.destroy(o);
    frames(1);
  }
}

// ---------------------------------------------------------------------------------------------------
// Shapes of motion

TEST_F(TweenTest, ShakeOfScaleComesHomeAndFadesOut) {
  // Runs one whole shake and returns how far the scale was from 1 after each frame. The seed has
  // to be set before the shake begins for a run to repeat. Only onComplete ends the loop, so a
  // shake that did not complete would hang the test.
  auto run = [&](std::uint64_t seed) {
    engine.random().reseed(seed);
    GameObject* tree = engine.create("Tree");
    tree->setLocalScale({1, 1, 1});
    bool done = false;
    Tween::shakeScale(*tree, 0.5f, 1.2f, 20, 90.0f, true).onComplete([&] { done = true; });
    std::vector<float> offsets;
    while (!done) {
      frames(1);
      offsets.push_back(glm::length(tree->localScale() - glm::vec3(1)));
    }
    EXPECT_EQ(tree->localScale(), glm::vec3(1, 1, 1)) << "back on the scale it had";
    engine.destroy(tree);
    frames(1);
    return offsets;
  };
  const std::vector<float> a = run(7);
  // Half a second is 30 frames. This has to be an ASSERT, because the ranges below reach into the
  // vector at 10 and 20.
  ASSERT_EQ(a.size(), 30u);
  const float early = *std::max_element(a.begin(), a.begin() + 10);
  const float late = *std::max_element(a.begin() + 20, a.end());
  EXPECT_GT(early, 0.5f);
  EXPECT_LT(late, early * 0.5f) << "fading out";
  // The second run starts later on the engine's clock, so the exact match also shows that the
  // shake does not depend on the time it begins.
  EXPECT_EQ(run(7), a) << "the same seed shakes the same way";
  EXPECT_NE(run(8), a);
}

TEST_F(TweenTest, JumpHopsAndLandsOnItsEnd) {
  GameObject* one = engine.create("Potion");
  // The fourth argument is the number of hops, which share the duration equally: two hops in one
  // second touch down at frame 30 and peak at frames 15 and 45.
  Tween::localJump(*one, {2, 0, 0}, 1.0f, 1, 1.0f).setEase(Ease::Linear);
  GameObject* two = engine.create("Frog");
  Tween::localJump(*two, {2, 0, 0}, 1.0f, 2, 1.0f).setEase(Ease::Linear);
  frames(30);
  EXPECT_NEAR(one->localPosition().y, 1.0f, 1e-4f);  // the top of its only hop
  EXPECT_NEAR(one->localPosition().x, 1.0f, 1e-4f);
  EXPECT_NEAR(two->localPosition().y, 0.0f, 1e-4f);  // between its two hops
  frames(15);
  EXPECT_NEAR(two->localPosition().y, 1.0f, 1e-4f);
  frames(15);
  EXPECT_EQ(one->localPosition(), glm::vec3(2, 0, 0));
  EXPECT_EQ(two->localPosition(), glm::vec3(2, 0, 0));
}

TEST_F(TweenTest, HeightTweenLeavesTheOtherCoordinatesFree) {
  GameObject* sign = engine.create("Sign");
  Tween::moveY(*sign, 5.0f, 0.5f);
  for (int f = 0; f < 30; ++f) {
    sign->setPosition(sign->position() + glm::vec3(0.1f, 0, 0));  // someone else moves it sideways
    frames(1);
  }
  // 30 steps of 0.1 add up to 3. A tween that wrote back the whole position it started from would
  // pull x to 0 on each frame.
  EXPECT_NEAR(sign->position().x, 3.0f, 1e-4f);
  EXPECT_EQ(sign->position().y, 5.0f);
}

TEST_F(TweenTest, SliderValueAndAlphaTweens) {
  GameObject* bar = engine.create("Bar");
  auto* slider = bar->add<Slider>();
  // The range is raised first because setValue clamps to it.
  slider->setMaxValue(100);
  slider->setValue(50);
  std::vector<float> seen;
  Tween::sliderValue(*slider, 75, 1.0f).setEase(Ease::Linear).onUpdate([&] { seen.push_back(slider->value); });
  auto* image = engine.create("Light")->add<Image>();
  image->color.w = 0.0f;
  Tween::fade(*image, 1.0f, 0.5f);
  auto* label = engine.create("Label")->add<Text>();
  Tween::fade(*label, 0.0f, 0.5f);
  frames(30);
  EXPECT_NEAR(slider->value, 62.5f, 1e-3f) << "no snapping to whole values";
  EXPECT_EQ(image->color.w, 1.0f);
  EXPECT_EQ(label->color.w, 0.0f);
  EXPECT_EQ(label->color.x, 0.2f) << "only the alpha changes";
  frames(30);
  EXPECT_EQ(slider->value, 75.0f);
  // One update per frame, the completing frame included.
  EXPECT_EQ(seen.size(), 60u);

  // The end value is held to the slider's maximum of 100 instead of leaving the value at 250.
  Tween::sliderValue(*slider, 250, 0.1f);  // beyond the slider's range
  frames(10);
  EXPECT_EQ(slider->value, 100.0f);
}

// ---------------------------------------------------------------------------------------------------
// Killing and callbacks

TEST_F(TweenTest, KillStopsSilentlyOrCompletesOnRequest) {
  GameObject* o = engine.create("O");
  int done = 0;
  TweenHandle quiet = Tween::moveY(*o, 3.0f, 1.0f).onComplete([&] { ++done; });
  frames(10);
  tweener().kill(quiet);
  tweener().kill(quiet);  // a second kill of a dead handle is ignored
  EXPECT_EQ(done, 0);

  TweenHandle loud = Tween::scale(*o, 4.0f, 1.0f).setDelay(5.0f).onComplete([&] { ++done; });
  // Completing on request works even during the 5 s delay: the end value is written and the
  // callback runs inside this call, with no frame in between.
  tweener().kill(loud, true);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(o->localScale(), glm::vec3(4.0f));

  Tween::scale(*o, 1.0f, 1.0f).onComplete([&] { ++done; });
  Tween::moveY(*o, 0.0f, 1.0f).onComplete([&] { ++done; });
  EXPECT_EQ(tweener().countOn(*o), 2);
  // Returns how many tweens it ended, and both callbacks run before it returns, taking done from 1
  // to 3. The height is a real change too, since the killed first tween left the object part of
  // the way up.
  EXPECT_EQ(tweener().killAll(*o, true), 2);
  EXPECT_EQ(done, 3);
  EXPECT_EQ(o->position().y, 0.0f);
  EXPECT_EQ(tweener().activeCount(), 0u);
}

TEST_F(TweenTest, DiesWithItsTargetWithoutCallingBack) {
  GameObject* parent = engine.create("Table");
  GameObject* child = engine.create("Potion", parent);
  auto* bar = engine.create("Bar")->add<Slider>();
  bool called = false;
  TweenHandle a = Tween::move(*child, {5, 5, 5}, 1.0f).onComplete([&] { called = true; });
  TweenHandle b = Tween::sliderValue(*bar, 1.0f, 1.0f).onComplete([&] { called = true; });
  // Icon itself is not destroyed here; only the linked parent is, so this tween can end early
  // through its link alone.
  TweenHandle c = Tween::moveY(*engine.create("Icon"), 3.0f, 1.0f).setLink(*parent).onComplete([&] { called = true; });
  frames(10);
  engine.destroy(parent);  // the child goes with it
  engine.destroy(bar);
  frames(1);
  EXPECT_FALSE(tweener().alive(a));
  EXPECT_FALSE(tweener().alive(b));
  // These frames run past the one second the tweens would have taken. A finished tween is not
  // alive either, so it is the unset called flag that proves none of them completed.
  frames(60);
  EXPECT_FALSE(tweener().alive(c)) << "a linked tween dies with its link";
  EXPECT_FALSE(called);
  EXPECT_EQ(tweener().activeCount(), 0u);
}

TEST_F(TweenTest, KeepsRunningOnAnInactiveObject) {
  GameObject* icon = engine.create("Icon");
  Tween::scale(*icon, 0.5f, 0.4f);
  icon->setActive(false);
  // 0.4 s at 60 frames per second is exactly 24 frames.
  frames(24);
  EXPECT_EQ(icon->localScale(), glm::vec3(0.5f));
}

TEST_F(TweenTest, CallbacksMayBeginAndKillTweens) {
  GameObject* o = engine.create("Chain");
  GameObject* other = engine.create("Other");
  TweenHandle victim = Tween::moveY(*other, 9.0f, 10.0f);
  std::vector<TweenHandle> spawned;
  int secondDone = 0;
  Tween::moveY(*o, 1.0f, 0.1f).onComplete([&] {
    tweener().kill(victim);
    // Many at once, so the pool grows while this callback runs from its own record.
    for (int i = 0; i < 300; ++i) spawned.push_back(Tween::scale(*engine.create("Spark"), 2.0f, 0.1f));
    Tween::moveY(*o, 2.0f, 0.1f).onComplete([&] { ++secondDone; });
  });
  TweenHandle selfKiller;
  // The handle is assigned once the whole chain has been evaluated, and updates come only with
  // later frames. The callback captures it by reference and therefore sees the filled handle.
  selfKiller = Tween::moveY(*engine.create("Self"), 1.0f, 1.0f).onUpdate([&] { tweener().kill(selfKiller); });
  frames(6);
  EXPECT_FALSE(tweener().alive(victim));
  EXPECT_FALSE(tweener().alive(selfKiller));
  EXPECT_EQ(spawned.size(), 300u);
  // These tweens were begun during frame 6, inside the completion callback, and must still be
  // running when that frame ends.
  EXPECT_TRUE(tweener().alive(spawned.front()));
  // 0.1 s is 6 frames, so the sparks and the second move, all begun in frame 6, are done by frame
  // 12.
  frames(6);
  EXPECT_EQ(secondDone, 1);
  EXPECT_EQ(o->position().y, 2.0f);
  EXPECT_EQ(tweener().activeCount(), 0u);
}

}  // namespace
}  // namespace bg
