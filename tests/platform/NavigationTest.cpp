// Navigation agents on the scene's navigation mesh: walking around walls, avoiding each other, standing
// still while off, following their object, and the scenes whose ground yields no mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/NavigationSystem.h"
#include "platform/physics/BoxCollider.h"
#include "support/GameFixture.h"
#include "support/NavYard.h"

namespace bg {
namespace {

std::string vec(glm::vec3 v) {
  return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "]";
}
std::string ground(float width = 20.0f, float depth = 20.0f) {
  return R"({"name": "Ground", "components": [{"type": "NavMeshSurface"}, {"type": "BoxCollider", "center": [0, -0.5, 0], "size": )" +
         vec({width, 1.0f, depth}) + "}]}";
}
std::string wall(const std::string& name, glm::vec3 at, glm::vec3 size) {
  return R"({"name": ")" + name + R"(", "position": )" + vec(at) +
         R"(, "components": [{"type": "BoxCollider", "center": [0, 1, 0], "size": )" + vec(size) + "}]}";
}
std::string walker(const std::string& name, glm::vec3 at, const std::string& fields = "") {
  return R"({"name": ")" + name + R"(", "position": )" + vec(at) + R"(, "components": [{"type": "NavMeshAgent")" +
         (fields.empty() ? "" : ", " + fields) + "}]}";
}

class NavigationTest : public test::GameFixture {
 protected:
  /// Loads a one-scene build of `objects` and plays its first frame.
  void load(const std::vector<std::string>& objects) {
    std::string list;
    for (const auto& o : objects) list += (list.empty() ? "" : ", ") + o;
    writeOneScene("[" + list + "]");
    useBuild(0);
    frames(1);
  }
  NavMeshAgent& agent(const std::string& name) {
    GameObject* o = find(name);
    EXPECT_NE(o, nullptr) << name;
    return *o->get<NavMeshAgent>();
  }
  static float flat(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }
};

TEST_F(NavigationTest, AnAgentWalksAroundAWallToItsDestination) {
  load({ground(), wall("Wall", {0, 0, 0}, {12, 2, 1}), walker("A", {0, 0, -5})});
  NavMeshAgent& a = agent("A");
  const glm::vec3 goal(0, 0, 5);
  a.setDestination(goal);
  frames(3);  // up to the crowd's first step
  // The path bends around a wall end: much longer than the 10 m straight through.
  EXPECT_GT(a.remainingDistance(), 14.0f);
  EXPECT_GT(glm::length(a.velocity()), 0.1f);
  for (int i = 0; i < 600; ++i) {
    frames(1);
    const glm::vec3 p = a.gameObject().position();
    const float gap = glm::length(glm::vec2(std::max(std::abs(p.x) - 6.0f, 0.0f), std::max(std::abs(p.z) - 0.5f, 0.0f)));
    // Corners of the mesh are cut by a few centimetres when its outline is simplified.
    ASSERT_GT(gap, 0.8f * a.radius) << "brushed the wall at " << p.x << ", " << p.z;
  }
  EXPECT_LT(flat(a.gameObject().position(), goal), 0.2f);
  EXPECT_NEAR(a.gameObject().position().y, 0.0f, 0.05f);
  EXPECT_LT(a.remainingDistance(), 0.2f);
  EXPECT_LT(glm::length(a.velocity()), 0.2f);
}

// There and back: having stood at its spot, an agent walks on and keeps off the other as before.
TEST_F(NavigationTest, TwoAgentsCrossingAvoidEachOther) {
  load({ground(), walker("A", {-5, 0, 0}), walker("B", {5, 0, 0})});
  NavMeshAgent& a = agent("A");
  NavMeshAgent& b = agent("B");
  for (const float side : {1.0f, -1.0f}) {
    a.setDestination({5 * side, 0, 0});
    b.setDestination({-5 * side, 0, 0});
    float closest = 1e9f;
    for (int i = 0; i < 480; ++i) {
      frames(1);
      closest = std::min(closest, flat(a.gameObject().position(), b.gameObject().position()));
    }
    EXPECT_GT(closest, 0.8f * (a.radius + b.radius)) << side;
    EXPECT_LT(flat(a.gameObject().position(), {5 * side, 0, 0}), 0.3f) << side;
    EXPECT_LT(flat(b.gameObject().position(), {-5 * side, 0, 0}), 0.3f) << side;
  }
}

// Sixty walkers pacing to and fro across a yard with rocks, crossing each other in its middle: the
// crowd's push and avoidance must keep them apart, neither walking through each other nor bunching.
TEST_F(NavigationTest, ACrowdCrossingAYardKeepsItsWalkersApartWithoutSpreadingThem) {
  test::navFloor(*engine, 24, 36);
  for (int i = 0; i < 4; ++i) test::navRock(*engine, {-6.0f + 4.0f * static_cast<float>(i), 1, static_cast<float>(i % 2) * 6.0f - 3.0f});
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 60; ++i) {
    GameObject* o = engine->create("Walker");
    const float x = -9.0f + 1.5f * static_cast<float>(i % 12), z = -16.0f + 1.5f * static_cast<float>(i / 12);
    o->setPosition({x, 0, z});
    agents.push_back(o->add<NavMeshAgent>());
    agents.back()->setDestination({-x, 0, -z});
  }
  const float touching = 2.0f * agents[0]->radius;
  float closest = 1e9f, nearestSum = 0.0f;
  int samples = 0;
  for (int f = 0; f < 1800; ++f) {
    frames(1);
    test::turnBackArrived(agents);
    if (f < 60 || f % 10 != 0) continue;
    for (auto* a : agents) {
      float nearest = 1e9f;
      for (auto* b : agents)
        if (a != b) nearest = std::min(nearest, flat(a->gameObject().position(), b->gameObject().position()));
      closest = std::min(closest, nearest);
      nearestSum += nearest;
      ++samples;
    }
  }
  // Head on in the crowded middle two may brush shoulders for a step, never stand inside each other.
  EXPECT_GT(closest, 0.6f * touching);
  // Packed tighter than this on average they read as a clump; much looser, as strangers keeping off.
  const float meanNearest = nearestSum / static_cast<float>(samples);
  EXPECT_GT(meanNearest, 1.45f * touching);
  EXPECT_LT(meanNearest, 2.5f * touching);
}

// The crowd steps every fourth frame at 60 frames a second; in between the agent moves on by itself, so
// the walk shows no stutter: every frame moves it about as far as the one before, with no frame at rest.
TEST_F(NavigationTest, BetweenTheCrowdsStepsAnAgentMovesOnSmoothly) {
  load({ground(), walker("A", {-8, 0, 0}, R"("speed": 3, "acceleration": 100, "stoppingDistance": 0.3)")});
  NavMeshAgent& a = agent("A");
  a.setDestination({8, 0, 0});
  frames(30);  // up to speed
  glm::vec3 last = a.gameObject().position();
  float shortest = 1e9f, longest = 0.0f;
  for (int i = 0; i < 60; ++i) {
    frames(1);
    const glm::vec3 now = a.gameObject().position();
    const float moved = flat(now, last);
    shortest = std::min(shortest, moved);
    longest = std::max(longest, moved);
    EXPECT_NEAR(now.y, 0.0f, 0.01f);
    last = now;
  }
  EXPECT_NEAR(shortest, 3.0f / 60.0f, 0.01f);
  EXPECT_NEAR(longest, 3.0f / 60.0f, 0.01f);
  // Arrived, it stands on its spot without creeping past it between steps.
  frames(300);
  const glm::vec3 stopped = a.gameObject().position();
  EXPECT_LT(flat(stopped, {8, 0, 0}), 0.35f);
  frames(1);
  EXPECT_EQ(a.gameObject().position(), stopped);
}

// Turning slowly, over many frames and several of the crowd's steps, an agent still ends up facing the
// way it walks now, not a way it walked before.
TEST_F(NavigationTest, AnAgentTurnsToFaceTheWayItWalksNow) {
  load({ground(), walker("A", {-6, 0, -6}, R"("angularSpeed": 90)")});
  NavMeshAgent& a = agent("A");
  GameObject& o = a.gameObject();
  auto facing = [&](glm::vec3 way) { return glm::dot(glm::normalize(glm::vec3(o.forward().x, 0, o.forward().z)), way); };
  a.setDestination({6, 0, -6});
  frames(120);
  EXPECT_GT(facing({1, 0, 0}), 0.99f);
  a.setDestination(o.position() + glm::vec3(0, 0, 8));
  frames(20);  // a quarter of the way round, at most
  EXPECT_LT(facing({0, 0, 1}), 0.75f);
  frames(70);
  EXPECT_GT(glm::length(a.velocity()), 1.0f);
  EXPECT_GT(facing(glm::normalize(glm::vec3(a.velocity().x, 0, a.velocity().z))), 0.99f);
  EXPECT_GT(facing({0, 0, 1}), 0.98f);
}

TEST_F(NavigationTest, AnAgentThatIsOffLeavesItsObjectAloneAndWalksOnWhenSwitchedOn) {
  load({ground(), walker("A", {-5, 0, 0})});
  NavMeshAgent& a = agent("A");
  a.setDestination({5, 0, 0});
  frames(30);
  a.setEnabled(false);
  const glm::vec3 stopped = a.gameObject().position();
  EXPECT_GT(stopped.x, -4.5f);
  // Code may carry the object while the agent is off (a customer on its broom).
  a.gameObject().setPosition(stopped + glm::vec3(0, 3, 0));
  frames(60);
  EXPECT_EQ(a.gameObject().position(), stopped + glm::vec3(0, 3, 0));
  EXPECT_EQ(a.velocity(), glm::vec3(0.0f));
  EXPECT_TRUE(a.hasDestination());
  EXPECT_FALSE(a.onMesh());

  // Switched on in the air, it is put down on the mesh at once and walks on to the same destination.
  a.setEnabled(true);
  EXPECT_TRUE(a.onMesh());
  EXPECT_NEAR(a.gameObject().position().y, 0.0f, 0.05f);
  EXPECT_LT(flat(a.gameObject().position(), stopped), 0.01f);
  frames(300);
  EXPECT_LT(flat(a.gameObject().position(), {5, 0, 0}), 0.2f);
}

TEST_F(NavigationTest, AnAgentSwitchedOnAwayFromTheMeshIsPutOnItsNearestPoint) {
  // A tall rock: no floor on top, and none sealed inside it either.
  load({ground(), wall("Rock", {-5, 0, 0}, {2, 4, 2}),
         R"({"name": "Flying", "position": [3, 4, 30], "components": [{"type": "NavMeshAgent", "enabled": false}]})",
         R"({"name": "Stuck", "position": [-5, 0, 0.2], "components": [{"type": "NavMeshAgent", "enabled": false}]})",
         R"({"name": "OnTop", "position": [-5, 4.5, -0.2], "components": [{"type": "NavMeshAgent", "enabled": false}]})"});
  NavMeshAgent& flying = agent("Flying");
  frames(5);
  EXPECT_EQ(flying.gameObject().position(), glm::vec3(3, 4, 30));
  flying.setEnabled(true);
  const glm::vec3 p = flying.gameObject().position();
  EXPECT_NEAR(p.x, 3.0f, 0.3f);
  EXPECT_NEAR(p.y, 0.0f, 0.05f);
  // The mesh stops at least an agent's radius short of the island's edge.
  EXPECT_LE(p.z, 10.0f - flying.radius + 0.01f);
  EXPECT_GT(p.z, 10.0f - flying.radius - 0.5f);

  for (const char* name : {"Stuck", "OnTop"}) {
    NavMeshAgent& a = agent(name);
    a.setEnabled(true);
    const glm::vec3 q = a.gameObject().position();
    EXPECT_NEAR(q.y, 0.0f, 0.05f) << name;
    // Beside the rock, an agent's radius from its side (less a little where the mesh outline is simplified).
    EXPECT_GE(std::max(std::abs(q.x + 5.0f), std::abs(q.z)), 1.0f + a.radius - 0.1f) << name << " at " << q.x << ", " << q.z;
  }
}

TEST_F(NavigationTest, TheAgentFollowsItsObjectsWorldPositionUnderAParent) {
  // A parent turned a quarter and moved: the agent's object is a child, so local and world differ.
  load({ground(), R"({"name": "Holder", "position": [2, 0, 0], "rotation": [0, 90, 0], "children": [)" +
                      walker("A", {0, 0, 3}) + "]}"});
  NavMeshAgent& a = agent("Holder/A");
  GameObject& o = a.gameObject();
  EXPECT_LT(flat(o.position(), {5, 0, 0}), 0.01f);
  a.setDestination({-6, 0, -6});
  frames(300);
  EXPECT_LT(flat(o.position(), {-6, 0, -6}), 0.2f);
  EXPECT_LT(flat(o.parent()->transformPoint(o.localPosition()), {-6, 0, -6}), 0.2f);

  // Moved by code while on: it walks on from where it was put, not from where it stood.
  o.setPosition({6, 0, 6});
  frames(1);
  EXPECT_LT(flat(o.position(), {6, 0, 6}), 0.1f);
  // Its parent moved: the same.
  o.parent()->setPosition({2, 0, -4});
  const glm::vec3 carried = o.position();
  frames(1);
  EXPECT_LT(flat(o.position(), carried), 0.1f);
  frames(400);
  EXPECT_LT(flat(o.position(), {-6, 0, -6}), 0.2f);
}

TEST_F(NavigationTest, ScenesWhoseGroundYieldsNoMeshAreRefusedNamingTheFile) {
  writeLevelFile("templates/Giant.json",
                 R"({"object": {"name": "Giant", "components": [{"type": "NavMeshAgent", "radius": 50}]}})");
  struct Case {
    const char* what;
    std::vector<std::string> objects;
    const char* says;
  } cases[] = {
      {"agents but no ground", {walker("A", {0, 0, 0})}, "walkable ground"},
      {"ground covered by a rock", {ground(4, 4), wall("Rock", {0, -1, 0}, {6, 4, 6})}, "yields no navigation mesh"},
      {"ground narrower than an agent", {ground(0.6f, 0.6f)}, "yields no navigation mesh"},
      {"ground too large", {ground(3000, 20)}, "at most 512.00 m across"},
      {"a customer too wide",
       {ground(), R"({"name": "GM", "components": [{"type": "GM", "customers": ["templates/Giant.json"]}]})"},
       "agent radius"},
  };
  for (const auto& c : cases) {
    std::string list;
    for (const auto& o : c.objects) list += (list.empty() ? "" : ", ") + o;
    writeOneScene("[" + list + "]");
    reopen();
    const std::string refusal = loadRefusal();
    EXPECT_NE(refusal.find("scenes/S.json"), std::string::npos) << c.what << ": " << refusal;
    EXPECT_NE(refusal.find(c.says), std::string::npos) << c.what << ": " << refusal;
    // The start-up check of every scene refuses it too, before anything is played.
    Engine fresh;
    JsonSceneSource source(dir / "levels", dir / "levels/build.json");
    EXPECT_THROW(source.validate(fresh), LoadError) << c.what;
  }
}

TEST_F(NavigationTest, TheMeshFitsTheLargestCustomerAndScenesWithoutWalkersNeedNone) {
  writeLevelFile("templates/Small.json",
                 R"({"object": {"name": "Small", "components": [{"type": "NavMeshAgent", "radius": 0.3, "height": 1.2}]}})");
  writeLevelFile("templates/Wide.json",
                 R"({"object": {"name": "Wide", "children": [{"name": "Legs", "components": [{"type": "NavMeshAgent", "radius": 0.8, "height": 1.5}]}]}})");
  load({ground(), R"({"name": "GM", "components": [{"type": "GM", "customers": ["templates/Small.json", "templates/Wide.json"]}]})"});
  const NavMesh* mesh = NavigationSystem::of(*engine)->mesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_FLOAT_EQ(mesh->agentRadius(), 0.8f);
  EXPECT_FLOAT_EQ(mesh->agentHeight(), 1.5f);
  glm::vec3 p;
  ASSERT_TRUE(NavigationSystem::of(*engine)->nearestPoint({0, 0, 30}, p));
  EXPECT_LE(p.z, 10.0f - 0.8f);
  EXPECT_GT(p.z, 10.0f - 0.8f - 0.5f);

  // Nothing walks here and nothing is walkable: no mesh, and no refusal.
  reopen();
  writeOneScene(R"([{"name": "Sign", "components": [{"type": "BoxCollider"}]}])");
  EXPECT_EQ(loadRefusal(), "");
  EXPECT_EQ(NavigationSystem::of(*engine)->mesh(), nullptr);
}

TEST_F(NavigationTest, TheSameSceneWalksTheSameWayTwice) {
  std::vector<std::string> objects = {ground(), wall("Wall", {0, 0, 0}, {8, 2, 1})};
  for (int i = 0; i < 8; ++i) objects.push_back(walker("W" + std::to_string(i), {-4.0f + i, 0, (i % 2) ? 6.0f : -6.0f}));
  auto run = [&] {
    reopen();
    load(objects);
    for (int i = 0; i < 8; ++i) agent("W" + std::to_string(i)).setDestination({4.0f - i, 0, (i % 2) ? -6.0f : 6.0f});
    frames(240);
    std::vector<glm::vec3> at;
    for (int i = 0; i < 8; ++i) at.push_back(find("W" + std::to_string(i))->position());
    return at;
  };
  const auto first = run();
  const auto second = run();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(first[static_cast<std::size_t>(i)], second[static_cast<std::size_t>(i)]) << i;
  EXPECT_GT(flat(first[0], {-4, 0, -6}), 1.0f);  // they really walked
}

TEST_F(NavigationTest, PastTheCrowdLimitAgentsWaitForAPlace) {
  // A scene made in code: its mesh is built at the first frame step that finds an agent on.
  GameObject* g = engine->create("Ground");
  g->add<NavMeshSurface>();
  auto* box = g->add<BoxCollider>();
  box->center = {0, -0.5f, 0};
  box->size = {40, 1, 60};
  const int n = NavigationSystem::kMaxAgents + 3;
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < n; ++i) {
    GameObject* o = engine->create("W");
    o->setPosition({-19.0f + static_cast<float>(i % 38), 0, -29.0f + static_cast<float>(i / 38) * 1.1f});
    agents.push_back(o->add<NavMeshAgent>());
  }
  frames(1);
  auto& nav = *NavigationSystem::of(*engine);
  EXPECT_EQ(nav.agentsOn(), static_cast<std::size_t>(n));
  EXPECT_EQ(nav.agentsWalking(), NavigationSystem::kMaxAgents);
  NavMeshAgent* late = agents.back();
  EXPECT_FALSE(late->onMesh());
  late->setDestination({0, 0, 0});
  const glm::vec3 before = late->gameObject().position();
  frames(2);
  EXPECT_EQ(late->gameObject().position(), before);
  for (int i = 0; i < 3; ++i) agents[static_cast<std::size_t>(i)]->setEnabled(false);
  frames(1);
  EXPECT_TRUE(late->onMesh());
  EXPECT_EQ(nav.agentsWalking(), NavigationSystem::kMaxAgents);
}

TEST_F(NavigationTest, WithoutAMeshAnAgentStandsStill) {
  GameObject* o = engine->create("A");
  auto* a = o->add<NavMeshAgent>();
  a->setDestination({5, 0, 0});
  frames(30);
  EXPECT_EQ(o->position(), glm::vec3(0.0f));
  EXPECT_FALSE(a->onMesh());
  EXPECT_FLOAT_EQ(a->remainingDistance(), 5.0f);
}

}  // namespace
}  // namespace bg
