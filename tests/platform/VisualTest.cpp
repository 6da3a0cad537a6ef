// The visual components that the game drives headless: particle effects that hand their object back
// when done, their independence from the game's random source, the camera's screen mapping, and the
// lists the renderer draws from.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/visual/Camera.h"
#include "platform/visual/MeshRenderer.h"
#include "platform/visual/LineRenderer.h"
#include "platform/visual/ParticleEffect.h"
#include "platform/visual/Rope.h"
#include "platform/visual/VisualRegistry.h"

namespace bg {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

void frames(Engine& e, int n) {
  for (int i = 0; i < n; ++i) e.runFrame(kFrame);
}

ParticleEffect* addBurst(GameObject& o, ParticleStopAction action) {
  auto* fx = o.add<ParticleEffect>();
  fx->duration = 0.2f;
  fx->burstCount = 12;
  fx->emissionRate = 30.0f;
  fx->lifetime = 0.5f;
  fx->spreadAngle = 180.0f;
  fx->gravity = 1.0f;
  fx->stopAction = action;
  fx->play();
  return fx;
}

TEST(VisualParticleEffect, FinishedEffectDisablesItsObjectOnlyWithTheDisableAction) {
  struct Case {
    ParticleStopAction action;
    bool activeAfter;
  };
  for (const Case c : {Case{ParticleStopAction::Disable, false}, Case{ParticleStopAction::None, true}}) {
    Engine engine;
    GameObject* o = engine.create("Splash");
    ParticleEffect* fx = addBurst(*o, c.action);
    frames(engine, 10);  // a sixth of a second: still emitting, particles alive
    EXPECT_TRUE(fx->isPlaying());
    EXPECT_TRUE(o->activeSelf());
    EXPECT_FALSE(fx->particles().empty());
    frames(engine, 60);  // cycle (0.2 s) and the last particle's life (0.5 s) are over
    EXPECT_FALSE(fx->isPlaying());
    EXPECT_EQ(o->activeSelf(), c.activeAfter) << "stop action " << static_cast<int>(c.action);
  }
}

TEST(VisualParticleEffect, LoopingEffectNeverFinishesUntilStopped) {
  Engine engine;
  GameObject* o = engine.create("Fire");
  ParticleEffect* fx = addBurst(*o, ParticleStopAction::Disable);
  fx->looping = true;
  frames(engine, 180);
  EXPECT_TRUE(o->activeSelf());
  EXPECT_TRUE(fx->isPlaying());
  fx->stop();
  frames(engine, 60);
  EXPECT_FALSE(o->activeSelf());
}

TEST(VisualParticleEffect, ReactivatedEffectPlaysAgainOnAwake) {
  Engine engine;
  GameObject* o = engine.create("Pooled");
  ParticleEffect* fx = addBurst(*o, ParticleStopAction::Disable);
  frames(engine, 60);
  ASSERT_FALSE(o->activeSelf());
  o->setActive(true);
  EXPECT_TRUE(fx->isPlaying());
  EXPECT_EQ(fx->particles().size(), 12u);  // the burst of the new play
}

// The particle offsets after some frames, and the game's next random draw.
std::pair<std::vector<glm::vec3>, float> runEffect(bool withEffect) {
  Engine engine;
  engine.random().reseed(7);
  GameObject* o = engine.create("Sparks");
  o->setEulerAngles({30.0f, 0.0f, 0.0f});
  std::vector<glm::vec3> offsets;
  if (withEffect) {
    ParticleEffect* fx = addBurst(*o, ParticleStopAction::None);
    fx->radius = 0.3f;
    frames(engine, 15);
    for (const Particle& p : fx->particles()) offsets.push_back(p.offset);
  } else {
    frames(engine, 15);
  }
  return {offsets, engine.random().value()};
}

TEST(VisualParticleEffect, IsRepeatableAndLeavesTheGameRandomSourceAlone) {
  const auto a = runEffect(true);
  const auto b = runEffect(true);
  ASSERT_FALSE(a.first.empty());
  EXPECT_EQ(a.first, b.first);
  EXPECT_EQ(a.second, runEffect(false).second);
}

class VisualCamera : public ::testing::Test {
 protected:
  VisualCamera() {
    engine.input().screenSize = {540.0f, 960.0f};
    camObject = engine.create("Main Camera");
    camObject->setTag("MainCamera");
    camObject->setPosition({2.0f, 9.0f, -7.0f});
    camObject->setEulerAngles({50.0f, 20.0f, 0.0f});
    cam = camObject->add<Camera>();
  }
  Engine engine;
  GameObject* camObject;
  Camera* cam;
};

TEST_F(VisualCamera, PointStraightAheadIsTheScreenCentre) {
  const glm::vec3 ahead = camObject->position() + camObject->forward() * 12.0f;
  const glm::vec3 s = cam->worldToScreenPoint(ahead);
  EXPECT_NEAR(s.x, 270.0f, 1e-3f);
  EXPECT_NEAR(s.y, 480.0f, 1e-3f);
  EXPECT_NEAR(s.z, 12.0f, 1e-3f);
}

TEST_F(VisualCamera, ScreenAxesFollowTheCameraAndRaysInvertTheMapping) {
  // Right of the view is right on screen; above it is higher up (smaller y, origin top-left).
  const glm::vec3 ahead = camObject->position() + camObject->forward() * 10.0f;
  EXPECT_GT(cam->worldToScreenPoint(ahead + camObject->right()).x, 270.0f);
  EXPECT_LT(cam->worldToScreenPoint(ahead + camObject->up()).y, 480.0f);

  const glm::vec3 p = ahead + camObject->right() * 1.5f - camObject->up() * 2.0f;
  const glm::vec3 s = cam->worldToScreenPoint(p);
  const Ray r = cam->screenPointToRay({s.x, s.y});
  const glm::vec3 toP = p - r.origin;
  EXPECT_NEAR(glm::length(glm::cross(r.direction, glm::normalize(toP))), 0.0f, 1e-4f);
  EXPECT_GT(glm::dot(r.direction, toP), 0.0f);
}

TEST_F(VisualCamera, MainIsTheTaggedLiveCamera) {
  GameObject* other = engine.create("Other");
  other->add<Camera>();
  EXPECT_EQ(Camera::main(), cam);
  camObject->setActive(false);
  EXPECT_EQ(Camera::main(), other->get<Camera>());
  other->setActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST(VisualRegistry, ListsOnlyEnabledRenderersOnActiveObjects) {
  Engine engine;
  const auto& meshes = VisualRegistry::of(engine).meshes();
  GameObject* a = engine.create("A");
  GameObject* b = engine.create("B", a);
  auto* ma = a->add<MeshRenderer>();
  auto* mb = b->add<MeshRenderer>();
  EXPECT_EQ(meshes.size(), 2u);
  ma->setEnabled(false);
  EXPECT_EQ(meshes, std::vector<MeshRenderer*>{mb});
  a->setActive(false);  // takes the child with it
  EXPECT_TRUE(meshes.empty());
  ma->setEnabled(true);
  a->setActive(true);
  EXPECT_EQ(meshes.size(), 2u);
  engine.destroy(b);
  frames(engine, 1);
  EXPECT_EQ(meshes, std::vector<MeshRenderer*>{ma});
}

TEST(VisualRope, HangsBetweenItsAnchorAndAHandleThatMoves) {
  Engine engine;
  GameObject* anchor = engine.create("Plug");
  anchor->setPosition({0.0f, 1.0f, 0.0f});
  GameObject* hand = engine.create("Hand");
  hand->setPosition({2.0f, 1.0f, 0.0f});
  auto* line = anchor->add<LineRenderer>();
  auto* rope = anchor->add<Rope>();
  rope->handle = hand;
  rope->length = 3.0f;  // longer than the gap: it sags
  rope->floorHeight = -10.0f;
  frames(engine, 120);
  ASSERT_EQ(line->points.size(), 13u);
  EXPECT_EQ(line->points.front(), anchor->position());
  EXPECT_EQ(line->points.back(), hand->position());
  EXPECT_LT(line->points[6].y, 0.5f);

  rope->floorHeight = 0.5f;  // slack rope lies on the ground rather than sinking through it
  frames(engine, 60);
  for (const glm::vec3& p : line->points) EXPECT_GE(p.y, 0.5f);

  hand->setPosition({-1.0f, 2.0f, 1.0f});  // the loose end is carried away
  frames(engine, 1);
  EXPECT_EQ(line->points.back(), hand->position());
  frames(engine, 120);
  for (std::size_t i = 0; i + 1 < line->points.size(); ++i)
    EXPECT_NEAR(glm::length(line->points[i + 1] - line->points[i]), 0.25f, 0.02f) << "link " << i;
}

TEST(VisualRope, SleepsOnceAtRestAndWakesWhenAnEndOrASettingChanges) {
  struct Case {
    const char* what;
    float length, floorHeight;
  };
  // Ropes that come to rest to the last bit; a rope whose points keep trembling in their last bits
  // (many slack ones do) keeps simulating, since skipping its steps would change what it draws.
  for (const Case c : {Case{"stretched", 1.0f, -10.0f}, Case{"lying slack", 2.5f, 0.5f}}) {
    SCOPED_TRACE(c.what);
    Engine engine;
    GameObject* anchor = engine.create("Plug");
    anchor->setPosition({0.0f, 1.0f, 0.0f});
    GameObject* hand = engine.create("Hand");
    hand->setPosition({2.0f, 1.0f, 0.0f});
    anchor->add<LineRenderer>();
    auto* rope = anchor->add<Rope>();
    rope->handle = hand;
    rope->length = c.length;
    rope->floorHeight = c.floorHeight;
    int frame = 0;
    while (!rope->asleep() && frame < 6000) {
      engine.runFrame(kFrame);
      ++frame;
    }
    ASSERT_TRUE(rope->asleep()) << "still moving after " << frame << " frames";
    const std::vector<glm::vec3> rest = rope->points();
    frames(engine, 30);
    EXPECT_EQ(rope->points(), rest);

    rope->gravity = 3.0f;  // a setting changes
    frames(engine, 1);
    EXPECT_FALSE(rope->asleep());
    rope->gravity = 1.0f;

    hand->setPosition({2.0f, 1.0f, 0.5f});  // the hand moves: the loose end follows at once
    frames(engine, 1);
    EXPECT_FALSE(rope->asleep());
    EXPECT_EQ(rope->points().back(), hand->position());
  }
}

}  // namespace
}  // namespace bg
