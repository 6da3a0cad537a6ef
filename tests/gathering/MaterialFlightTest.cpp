// The three journeys of an item: into a machine (arc, spin to 80 %, sink, gone), onto a table (arc,
// stays), and from a pile into the player (rise, pause, dive after a moving player, gone).
#include <gtest/gtest.h>

#include "gathering/GatheringWorld.h"
#include "production/MaterialDroppedMovement.h"

namespace bg {
namespace {

using test::GatheringWorld;

class Flight : public GatheringWorld {
 protected:
  // An item as the templates make it: a rigid body, a box and a first child that tumbles.
  MaterialDroppedMovement* item(glm::vec3 at) {
    auto* o = engine->create("Item");
    o->setPosition(at);
    auto* rb = o->add<Rigidbody>();
    rb->isKinematic = true;
    o->add<BoxCollider>()->trigger = true;
    engine->create("Model", o);
    return o->add<MaterialDroppedMovement>();
  }
  static float angle(const glm::quat& a, const glm::quat& b) { return glm::degrees(glm::angle(glm::inverse(a) * b)); }
};

TEST_F(Flight, IntoAMachineArcsSpinsSinksAndIsGone) {
  struct Case {
    float frameTime;
    glm::vec3 from;
    int arcFrames;   // frames after the launch until it stands on the target
    int sinkFrames;  // frames of sinking and shrinking
    const char* what;
  };
  const glm::vec3 target{3, 1, 4};
  for (const Case& c : {Case{1.0f / 60.0f, {0, 1, 0}, 35, 6, "60 Hz: 0.6 s, its first step ran with the launch"},
                        Case{1.0f / 60.0f, target, 35, 6, "launched from the target itself"},
                        Case{1.0f, {0, 1, 0}, 0, 1, "a frame longer than the flight"}}) {
    SCOPED_TRACE(c.what);
    startOver();
    frameTime = c.frameTime;
    frames(1);
    MaterialDroppedMovement* m = item(c.from);
    const ObjRef o = m->gameObject().ref();
    m->MaterialGoestToMachine(target);
    const glm::vec3 spin = m->rotPos;
    EXPECT_EQ(spin.x, 0.0f);
    EXPECT_TRUE(spin.y >= -500 && spin.y < 500 && spin.z >= -1500 && spin.z < 1500);

    struct Pose {
      glm::vec3 position;
      glm::quat rotation;
      float scale;
    };
    std::vector<Pose> poses{{o->position(), o->rotation(), o->localScale().x}};
    while (o && poses.size() < 100) {
      frames(1);
      // It triggers nothing on its way: body and box went with the launch.
      if (poses.size() == 1) {
        EXPECT_TRUE(!o || (!o->get<Rigidbody>() && !o->get<BoxCollider>()));
      }
      if (o) poses.push_back({o->position(), o->rotation(), o->localScale().x});
    }
    ASSERT_EQ(poses.size(), static_cast<std::size_t>(c.arcFrames + c.sinkFrames + 1)) << "frames until it is gone";
    const Pose& landed = poses[c.arcFrames];
    EXPECT_NEAR(glm::distance(landed.position, target), 0.0f, 1e-4f);
    // The spin ends at 80 % of its angles.
    EXPECT_LT(angle(landed.rotation, eulerToQuat(spin * 0.8f)), 0.05f);
    const Pose& sunk = poses.back();
    EXPECT_NEAR(glm::distance(sunk.position, target - glm::vec3(0, 0.5f, 0)), 0.0f, 1e-4f);
    // 0.005 a frame: a slow frame rate sinks all the way but shrinks less.
    EXPECT_NEAR(sunk.scale, 1.0f - 0.005f * static_cast<float>(c.sinkFrames), 1e-5f);
  }
}

TEST_F(Flight, OntoATableArcsAboveTheLineAndStays) {
  frames(1);
  MaterialDroppedMovement* m = item({0, 1, 0});
  const ObjRef o = m->gameObject().ref();
  const glm::vec3 target{4, 1, 0};
  m->MaterialGoesOnTable(target);
  float peak = 0.0f;
  for (int i = 0; i < 30; ++i) {
    frames(1);
    peak = std::max(peak, o->position().y - 1.0f);
  }
  EXPECT_NEAR(glm::distance(o->position(), target), 0.0f, 1e-5f);
  // Two points 4 m apart at one height: the arc peaks sqrt(5) - 1 above them.
  EXPECT_NEAR(peak, std::sqrt(5.0f) - 1.0f, 0.01f);
  seconds(1.0);
  ASSERT_TRUE(o);
  EXPECT_NEAR(glm::distance(o->position(), target), 0.0f, 1e-5f);
  EXPECT_EQ(o->localScale(), glm::vec3(1.0f));
  EXPECT_LT(angle(o->rotation(), glm::quat(1, 0, 0, 0)), 1e-3f);
  EXPECT_NE(o->get<Rigidbody>(), nullptr);
  EXPECT_NE(o->get<BoxCollider>(), nullptr);
}

// Where the item stood when it was switched off on its way out.
struct LastPose : Component {
  glm::vec3* at = nullptr;
  void whenDisabled() override { *at = gameObject().position(); }
};

TEST_F(Flight, AnItemMarkedForDestructionStopsWhereItIs) {
  frames(1);
  MaterialDroppedMovement* m = item({0, 1, 0});
  GameObject& o = m->gameObject();
  glm::vec3 last(-1.0f);
  o.add<LastPose>()->at = &last;
  const ObjRef ref = o.ref();
  m->MaterialGoesOnTable({4, 1, 0});
  frames(5);
  const glm::vec3 before = o.position();
  engine->destroy(&o);
  frames(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(last, before) << "the flight took a step after the item was marked";
}

TEST_F(Flight, FromAPileRisesPausesAndDivesIntoAPlayerWhoWalksOn) {
  buildWorld({0, 0, 5});
  auto* host = engine->create("Pile")->add<MaterialDroppedMovement>();  // any component of the caller
  MaterialDroppedMovement* m = item({0, 0.5f, 0});
  const ObjRef o = m->gameObject().ref();
  host->begin(m->MoneyStartGoingUp(player->ref()));
  frames(14);  // the rise: 0.25 s, its first step ran with the launch
  EXPECT_NEAR(o->localScale().x, 1.35f, 1e-5f);
  const glm::vec3 top = o->position() - player->position();
  EXPECT_TRUE(std::abs(top.x) <= 0.25f && top.y >= 2.75f && top.y <= 4.0f && std::abs(top.z) <= 0.25f)
      << top.x << " " << top.y << " " << top.z;
  frames(9);
  EXPECT_NEAR(glm::distance(o->position(), player->position() + top), 0.0f, 1e-5f);  // the pause: 0.15 s
  // The player walks on during the dive; the item meets it where it is.
  for (int i = 0; i < 15; ++i) {
    player->setPosition(player->position() + glm::vec3(0.1f, 0, 0));
    frames(1);
  }
  EXPECT_NEAR(glm::distance(o->position(), player->position() + glm::vec3(0, 0.75f, 0)), 0.0f, 1e-4f);
  EXPECT_GT(o->localScale().x, 0.0f);  // still shrinking when it goes
  frames(1 + 6);
  EXPECT_FALSE(o);
}

}  // namespace
}  // namespace bg
