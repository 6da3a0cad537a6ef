// The character's movement: the stick steers along the fixed world axes at the base speed plus the
// bought bonus, the move vector is rebuilt each frame with its downward term, the character turns
// toward where it walks and stops at solid things.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/anim/Animator.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterMover.h"
#include "platform/visual/Camera.h"
#include "player/CameraController.h"
#include "player/PlayerMovement.h"
#include "support/GameFixture.h"

namespace bg {
namespace {

class PlayerMovementTest : public test::GameFixture {
 protected:
  /// A character standing at `at` with its capsule's feet at the object's origin, as in the levels.
  PlayerMovement* spawn(glm::vec3 at = {0, 0, 0}, float speed = 5.0f) {
    GameObject* p = engine->createStaged("Player");
    p->setTag("Player");
    p->setPosition(at);
    auto* mover = p->add<CharacterMover>();
    mover->center = {0, 1, 0};
    auto* pm = p->add<PlayerMovement>();
    pm->speed = speed;
    engine->place(p);
    player = p;
    return pm;
  }
  GameObject* box(const char* name, glm::vec3 at, glm::vec3 size) {
    GameObject* o = engine->create(name);
    o->setPosition(at);
    o->add<BoxCollider>()->size = size;
    return o;
  }
  void ground() { box("Ground", {0, -0.5f, 0}, {80, 1, 80}); }
  void stick(float h, float v) { engine->input().setAxes(AxisSource::Script, {h, v}); }
  float dt() const { return frameTime; }

  GameObject* player = nullptr;
};

TEST_F(PlayerMovementTest, TheStickMovesAlongFixedWorldAxesAtSpeedPlusBonus) {
  struct Case {
    glm::vec2 axes;
    float bonus;
    glm::vec3 velocity;  // m/s expected
  };
  const Case cases[] = {
      {{0, 1}, 0, {0, 0, 5}},           // stick up is world +Z
      {{1, 0}, 2, {7, 0, 0}},           // stick right is world +X, two upgrades add 2 m/s
      {{-0.5f, 0}, 0, {-2.5f, 0, 0}},   // half deflection, half speed
      {{0.6f, -0.8f}, 1, {3.6f, 0, -4.8f}},
  };
  ground();
  // A camera looking along world +X: the stick must not care where the camera looks.
  GameObject* cam = engine->create("MainCamera");
  cam->setTag("MainCamera");
  cam->setPosition({-10, 10, 0});
  cam->setEulerAngles({45, 90, 0});
  cam->add<Camera>();
  for (const Case& c : cases) {
    prefs->setFloat("upgradeSpeed", c.bonus);
    PlayerMovement* pm = spawn();
    frames(2);  // settle on the ground
    const glm::vec3 start = player->position();
    stick(c.axes.x, c.axes.y);
    frames(30);
    stick(0, 0);
    const glm::vec3 v = (player->position() - start) / (30 * dt());
    EXPECT_NEAR(v.x, c.velocity.x, 1e-3f) << c.axes.x << "," << c.axes.y;
    EXPECT_NEAR(v.z, c.velocity.z, 1e-3f) << c.axes.x << "," << c.axes.y;
    EXPECT_NEAR(player->position().y, 0.0f, 0.1f) << "stays on the ground";
    EXPECT_TRUE(pm->isWalking());
    engine->destroy(player);
    frames(1);
  }
}

TEST_F(PlayerMovementTest, AtRestItKeepsItsFacingAndIsPressedDownByTheSameStepEveryFrame) {
  // No ground: the downward step shows as it is. It must not grow from frame to frame.
  PlayerMovement* pm = spawn({0, 50, 0}, 4.0f);
  prefs->setFloat("upgradeSpeed", 2.0f);
  pm->SpeedUpdated();
  player->setRotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)));
  const glm::quat facing = player->rotation();
  const float expectedStep = pm->gravity * 6.0f * dt() * dt();
  frames(1);
  float y = player->position().y;
  for (int i = 0; i < 3; ++i) {
    frames(1);
    EXPECT_NEAR(y - player->position().y, expectedStep, 1e-4f);
    y = player->position().y;
  }
  EXPECT_FALSE(pm->isWalking());
  EXPECT_NEAR(std::abs(glm::dot(player->rotation(), facing)), 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(pm->_direction.x, 0.0f);
  EXPECT_FLOAT_EQ(pm->_direction.z, 0.0f);
  EXPECT_NEAR(pm->_direction.y, -pm->gravity * dt(), 1e-5f);
}

TEST_F(PlayerMovementTest, WithNoSpeedItNeitherMovesNorSinksButStillTurnsAndWalks) {
  PlayerMovement* pm = spawn({0, 50, 0}, 0.0f);
  pm->_rotationFactorPerFrame = 10.0f;
  stick(1, 0);
  frames(60);
  EXPECT_EQ(player->position(), glm::vec3(0, 50, 0));
  EXPECT_TRUE(pm->isWalking());
  EXPECT_GT(player->forward().x, 0.99f) << "turned to face world +X";
}

TEST_F(PlayerMovementTest, TheWalkingTurnClosesAFrameTimeFractionOfTheAngleAndEasesOut) {
  ground();
  PlayerMovement* pm = spawn();
  pm->_rotationFactorPerFrame = 6.0f;
  frames(1);
  auto heading = [&] { return glm::degrees(std::atan2(player->forward().x, player->forward().z)); };
  stick(1, 0);  // 90 degrees to the right of the current facing (+Z)
  frames(1);
  const float first = heading();
  EXPECT_NEAR(first, 90.0f * 6.0f * dt(), 0.05f);
  frames(1);
  EXPECT_LT(heading() - first, first) << "each frame turns less than the one before";
  frames(120);
  EXPECT_NEAR(heading(), 90.0f, 0.5f);
}

TEST_F(PlayerMovementTest, AimingTurnsFastTowardATargetAndIgnoresOneStraightAbove) {
  PlayerMovement* pm = spawn({0, 50, 0});
  frames(1);
  pm->ShootingRotationHandler({0, 50, -5});  // behind: 105 x dt is past 1, so it turns all the way
  EXPECT_LT(player->forward().z, -0.999f);
  const glm::quat before = player->rotation();
  pm->ShootingRotationHandler({0, 60, 0});
  pm->ShootingRotationHandler(player->position());
  EXPECT_NEAR(std::abs(glm::dot(player->rotation(), before)), 1.0f, 1e-6f);
}

TEST_F(PlayerMovementTest, ItStopsAgainstASolidColliderAndSlidesAlongIt) {
  ground();
  box("Wall", {4, 1, 0}, {1, 2, 20});  // face at x = 3.5
  spawn();
  stick(1, 0.5f);
  frames(120);
  EXPECT_LE(player->position().x, 3.5f - 0.5f);
  EXPECT_GT(player->position().x, 3.5f - 0.5f - 0.1f);
  EXPECT_NEAR(player->position().z, 0.5f * 5.0f * 2.0f, 0.05f) << "the part along the wall goes on";
}

TEST_F(PlayerMovementTest, AFreshInstallStoresNoBonusAndABoughtOneAppliesAtOnceAndAfterARestart) {
  ground();
  PlayerMovement* pm = spawn();
  ASSERT_TRUE(prefs->hasKey("upgradeSpeed"));
  EXPECT_TRUE(std::holds_alternative<float>(prefs->all().find("upgradeSpeed")->second));
  EXPECT_EQ(pm->upgrade_speed, 0.0f);

  frames(2);
  prefs->setFloat("upgradeSpeed", 1.0f);
  pm->SpeedUpdated();
  float x = player->position().x;
  stick(1, 0);
  frames(1);
  EXPECT_NEAR((player->position().x - x) / dt(), 6.0f, 1e-3f) << "the very next frame is faster";

  reopen();
  ground();
  pm = spawn();
  EXPECT_EQ(pm->upgrade_speed, 1.0f);
  frames(2);
  x = player->position().x;
  stick(1, 0);
  frames(60);
  EXPECT_NEAR(player->position().x - x, 6.0f, 1e-3f);
}

TEST_F(PlayerMovementTest, TheWalkingAnimationOfTheModelFollowsTheStick) {
  // The animator sits on the model, a child of the character, as in the levels.
  GameObject* p = engine->createStaged("Player");
  p->add<CharacterMover>()->center = {0, 1, 0};
  auto* pm = p->add<PlayerMovement>();
  auto* anim = engine->createStaged("Model", p)->add<Animator>();
  AnimatorController c;
  c.parameters.push_back({"isWalking", ParameterKind::Bool});
  c.states.push_back({"Idle"});
  anim->setController(std::move(c));
  engine->place(p);
  ASSERT_EQ(pm->anim.get(), anim);
  stick(0, -1);
  frames(1);
  EXPECT_TRUE(anim->getBool("isWalking"));
  stick(0, 0);
  frames(1);
  EXPECT_FALSE(anim->getBool("isWalking"));
}

TEST_F(PlayerMovementTest, TheCharacterHandsItselfToTheCameraRigAtItsFirstFrame) {
  GameObject* rig = engine->create("CameraRig");
  auto* cc = rig->add<CameraController>();
  spawn({3, 0, 3});
  EXPECT_FALSE(cc->player);
  frames(1);
  EXPECT_EQ(cc->player.get(), player);
}

}  // namespace
}  // namespace bg
