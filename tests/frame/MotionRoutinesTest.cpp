// The timed routines: how many steps they take at a fixed frame rate, where they end, the rising arc,
// moving and vanishing targets, vector slerp, and the transform setters.
#include <gtest/gtest.h>

#include <cmath>

#include "frame/Helper.h"
#include "frame/TransformExtension.h"
#include "support/GameFixture.h"

namespace bg {
namespace {

// An empty component, needed because routines are begun on a component and end up in the engine's
// care.
struct Owner : Component {};

class MotionRoutines : public test::GameFixture {
 protected:
  MotionRoutines() {
    owner = engine->create("Owner")->add<Owner>();
    item = engine->create("Item");
  }
  // Runs frames at `fps` until the routine has ended; returns how many frames that took.
  int runOut(RoutineHandle h, int limit = 1000) {
    // The limit keeps a routine that never ends from hanging the test. A routine that is already
    // over gives 0.
    int n = 0;
    while (engine->routineRunning(h) && n < limit) {
      engine->runFrame(frameTime);
      ++n;
    }
    return n;
  }
  // Begins `r` the way a component does in the middle of play: the frame time is that of the frame.
  RoutineHandle start(Routine r, float fps) {
    // The chosen rate stays in the fixture, so later frames() calls in the same test run at it
    // too.
    frameTime = 1.0f / fps;
    frames(1);
    // begin() carries out the routine's first step at once, before any further frame. Step counts
    // in these tests therefore include one step made here, and frames(14) after start() means step
    // 15.
    return owner->begin(std::move(r));
  }
  Owner* owner;
  GameObject* item;
};

TEST_F(MotionRoutines, StepCountsAtAFixedFrameRate) {
  struct Case {
    float duration, fps;
    // The count is duration times rate, rounded up: 0.25 s at 50 frames is 12.5 and takes 13
    // steps, while 0.2 s is exactly 10. The exact cases catch float error that would add or drop a
    // step.
    int steps;
  };
  for (const Case& c : {Case{0.25f, 50, 13}, Case{0.2f, 50, 10}, Case{0.5f, 60, 30}, Case{0.1f, 60, 6},
                        Case{0.05f, 60, 3}, Case{1.0f, 30, 30}}) {
    // A scale outside the range from 1 to 1.35, so a routine that failed to write its first step
    // would be noticed.
    item->setLocalScale(glm::vec3(7.0f));
    std::vector<float> applied;
    RoutineHandle h = start(Helper::ScaleChanger(item, glm::vec3(1.0f), glm::vec3(1.35f), c.duration), c.fps);
    applied.push_back(item->localScale().x);
    while (engine->routineRunning(h)) {
      frames(1);
      // Only frames after which the routine still runs are recorded, since the frame that ends it
      // writes nothing.
      if (engine->routineRunning(h)) applied.push_back(item->localScale().x);
    }
    // The step after the last applied one ends the routine without writing; the last applied is exact.
    ASSERT_EQ(static_cast<int>(applied.size()), c.steps) << c.duration << " s at " << c.fps;
    EXPECT_EQ(applied.back(), 1.35f);
    // The end value must be reached on the last step and not before. Reading the last but one
    // needs at least two steps, and the shortest case has three.
    EXPECT_LT(applied[applied.size() - 2], 1.35f);
    EXPECT_GT(applied.front(), 1.0f);  // the first step has already moved on by one frame
    EXPECT_EQ(item->localScale().x, 1.35f);
  }
}

TEST_F(MotionRoutines, NoDurationChangesNothing) {
  item->setPosition({1, 2, 3});
  item->setLocalScale(glm::vec3(2.0f));
  // Zero and negative durations must end inside begin() without dividing by the duration and
  // without jumping to the end value. The item keeps its position, scale and identity rotation
  // through all eight calls.
  for (float d : {0.0f, -1.0f}) {
    EXPECT_FALSE(engine->routineRunning(start(Helper::ScaleChanger(item, glm::vec3(0), glm::vec3(5), d), 60)));
    EXPECT_FALSE(engine->routineRunning(start(Helper::MovetoPoint(item, {9, 9, 9}, d), 60)));
    EXPECT_FALSE(engine->routineRunning(start(Helper::MovetoPointWithRising(item, {9, 9, 9}, d), 60)));
    EXPECT_FALSE(engine->routineRunning(start(Helper::RotationChanger(item, {0, 0, 0}, {0, 90, 0}, d), 60)));
  }
  EXPECT_EQ(item->position(), glm::vec3(1, 2, 3));
  EXPECT_EQ(item->localScale(), glm::vec3(2.0f));
  EXPECT_EQ(item->rotation(), glm::quat(1, 0, 0, 0));
}

TEST_F(MotionRoutines, RisingArcPeaksAtMidMotionAndLandsOnThePoint) {
  item->setPosition({0, 0, 0});
  float peak = -1.0f, xAtPeak = 0.0f;
  // The arc turns about a centre one unit below the midpoint, here (2, -1, 0). The offsets to both
  // ends, (-2, 1, 0) and (2, 1, 0), have length sqrt(5), so the top is at sqrt(5) - 1 above x = 2.
  // Sixty steps put step 30 exactly there.
  RoutineHandle h = start(Helper::MovetoPointWithRising(item, {4, 0, 0}, 1.0f), 60);
  while (engine->routineRunning(h)) {
    if (item->position().y > peak) {
      peak = item->position().y;
      xAtPeak = item->position().x;
    }
    frames(1);
  }
  EXPECT_NEAR(peak, std::sqrt(5.0f) - 1.0f, 1e-4f);  // about 1.236
  EXPECT_NEAR(xAtPeak, 2.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(item->position(), glm::vec3(4, 0, 0)), 0.0f, 1e-5f);
}

TEST_F(MotionRoutines, StraightUpArcSwingsOutSidewaysAndStillLands) {
  // Centre (0, 1, 0); the offsets (0, -1, 0) and (0, 3, 0) point opposite ways.
  item->setPosition({0, 0, 0});
  RoutineHandle h = start(Helper::MovetoPointWithRising(item, {0, 4, 0}, 0.5f), 60);
  frames(14);  // step 15 of 30: halfway round, at radius 2
  // The radius goes from 1 to 3, so it is 2 halfway, and the turn leads through world X: the
  // centre (0, 1, 0) plus (2, 0, 0) gives (2, 1, 0).
  EXPECT_NEAR(glm::distance(item->position(), glm::vec3(2, 1, 0)), 0.0f, 1e-4f);
  while (engine->routineRunning(h)) {
    // The path bulges to the positive X side only and stays in the XY plane.
    EXPECT_GE(item->position().x, -1e-5f);
    EXPECT_NEAR(item->position().z, 0.0f, 1e-5f);
    frames(1);
  }
  EXPECT_NEAR(glm::distance(item->position(), glm::vec3(0, 4, 0)), 0.0f, 1e-5f);
}

TEST_F(MotionRoutines, MovingTargetIsCaughtWhereItStoodAtTheLastStep) {
  GameObject* target = engine->create("Target");
  target->setPosition({5, 0, 0});
  item->setPosition({0, 0, 0});
  // The straight and the rising variant share one target, which keeps the place it drifted to in
  // the first round, so only the item is put back.
  for (bool rising : {false, true}) {
    item->setPosition({0, 0, 0});
    RoutineHandle h = start(rising ? Helper::MovetoMovingObjectWithRising(item, target, 0.3f)
                                   : Helper::MovetoMovingObject(item, target, 0.3f),
                            60);
    glm::vec3 lastSeen = target->position();
    while (engine->routineRunning(h)) {
      // Taken before the target moves, so when the loop ends it holds the place the last applied
      // step saw. Reading it after the move would be one shift too far.
      lastSeen = target->position();
      target->setPosition(target->position() + glm::vec3(0.1f, 0.0f, 0.05f));
      frames(1);
    }
    // The final frame moved the target once more, found the time up and left the item alone.
    EXPECT_NEAR(glm::distance(item->position(), lastSeen), 0.0f, 1e-4f)
        << (rising ? "rising" : "straight");
  }
}

TEST_F(MotionRoutines, DestroyedObjectOrTargetEndsTheRoutineUntouched) {
  GameObject* target = engine->create("Target");
  target->setPosition({5, 0, 0});
  item->setPosition({0, 0, 0});
  RoutineHandle h = start(Helper::MovetoMovingObject(item, target, 1.0f), 60);
  frames(5);
  ASSERT_TRUE(engine->routineRunning(h));
  // The item is partway to the target here. Losing the target must leave it at this point, neither
  // snapped to the end nor sent back.
  const glm::vec3 before = item->position();
  engine->destroy(target);
  frames(1);
  EXPECT_FALSE(engine->routineRunning(h));
  EXPECT_EQ(item->position(), before);

  GameObject* other = engine->create("Other");
  h = start(Helper::ScaleChanger(other, glm::vec3(0), glm::vec3(1), 1.0f), 60);
  // Here the object being scaled goes away instead of a target. The routine has to notice this on
  // its next step, before it writes to the object.
  engine->destroy(other);
  frames(1);
  EXPECT_FALSE(engine->routineRunning(h));
}

TEST_F(MotionRoutines, RotationGoesComponentByComponentWithoutShortcuts) {
  RoutineHandle h = start(Helper::RotationChanger(item, {0, 0, 0}, {0, 270, 0}, 0.5f), 60);
  frames(14);  // step 15 of 30: halfway
  // The angle is interpolated as a number, so halfway to 270 is 135. A turn by the shortest way
  // would go backwards through -45, which reads as 315.
  EXPECT_NEAR(item->eulerAngles().y, 135.0f, 1e-3f);
  runOut(h);
  EXPECT_NEAR(item->eulerAngles().y, 270.0f, 1e-3f);
}

TEST(Slerp, TurnsAtAConstantRateAndScalesTheLength) {
  struct Case {
    glm::vec3 a, b;
    float t;
    glm::vec3 expected;
  };
  // Sine and cosine of 45 degrees, the components of a unit vector halfway between two axes.
  const float h = std::sqrt(0.5f);
  for (const Case& c : {
           Case{{1, 0, 0}, {0, 1, 0}, 0.5f, {h, h, 0}},
           Case{{2, 0, 0}, {0, 4, 0}, 0.5f, {3 * h, 3 * h, 0}},
           Case{{1, 0, 0}, {0, 0, 1}, 1.0f / 3.0f, {std::cos(glm::radians(30.0f)), 0, 0.5f}},
           Case{{1, 0, 0}, {0, 1, 0}, 0.0f, {1, 0, 0}},
           Case{{1, 0, 0}, {0, 1, 0}, 1.0f, {0, 1, 0}},
           Case{{0, 0, 0}, {0, 2, 0}, 0.5f, {0, 1, 0}},       // no direction: straight lerp
           Case{{0, -1, 0}, {0, 3, 0}, 0.5f, {2, 0, 0}},      // opposite: through world X
           Case{{-1, 0, 0}, {3, 0, 0}, 0.5f, {0, 0, 2}},      // opposite along X: through world Z
           Case{{1, 1, 0}, {2, 2, 0}, 0.5f, {1.5f, 1.5f, 0}},  // same direction
       }) {
    // Direction and length are blended separately: lengths 2 and 4 give 3 at the middle, along the
    // 45 degree line. Opposite vectors span no plane of their own, so the turn needs a fixed side:
    // lengths 1 and 3 give 2 along world X, or along world Z when they already lie on X.
    const glm::vec3 r = Helper::slerp(c.a, c.b, c.t);
    EXPECT_NEAR(glm::distance(r, c.expected), 0.0f, 1e-5f)
        << "(" << r.x << ", " << r.y << ", " << r.z << ") at t " << c.t;
  }
}

TEST_F(MotionRoutines, TransformSettersKeepOrZeroTheOtherAxes) {
  GameObject* parent = engine->create("Parent");
  parent->setPosition({10, 0, 0});
  // The item's local position counts from the parent at x = 10, so local and world values differ
  // and a setter that mixes them up fails.
  item->setParent(parent, false);
  item->setLocalPosition({1, 2, 3});

  TransformExtension::SetGlobalPosY(*item, 7);
  EXPECT_EQ(item->position(), glm::vec3(11, 7, 3));
  TransformExtension::SetLocalPosZ(*item, -1);
  EXPECT_EQ(item->localPosition(), glm::vec3(1, 7, -1));
  // The "Only" setters zero the other two axes, unlike the plain ones above, which keep them.
  TransformExtension::SetOnlyLocalPosX(*item, 4);
  EXPECT_EQ(item->localPosition(), glm::vec3(4, 0, 0));
  // The world origin is meant, so the local position becomes (-10, 0, 0) and not zero.
  TransformExtension::ResetGlobalPos(*item);
  EXPECT_EQ(item->position(), glm::vec3(0));

  // Two axes set one after the other, to show that the second setter keeps what the first one
  // wrote.
  TransformExtension::SetLocalEulerY(*item, 90);
  TransformExtension::SetLocalEulerX(*item, 30);
  EXPECT_NEAR(glm::distance(item->localEulerAngles(), glm::vec3(30, 90, 0)), 0.0f, 1e-3f);
  TransformExtension::SetOnlyGlobalEulerZ(*item, 45);
  EXPECT_NEAR(glm::distance(item->eulerAngles(), glm::vec3(0, 0, 45)), 0.0f, 1e-3f);

  TransformExtension::SetScale(*item, 2, 3, 4);
  TransformExtension::SetLocalScaleY(*item, 9);
  EXPECT_EQ(item->localScale(), glm::vec3(2, 9, 4));
  TransformExtension::ResetScale(*item);
  EXPECT_EQ(item->localScale(), glm::vec3(1));
  TransformExtension::SetActive(*item, false);
  EXPECT_FALSE(item->activeSelf());
}

}  // namespace
}  // namespace bg
