// The physics the game stands on: shapes that touch exactly when they should, trigger entry, stay and
// exit as stations and pieces rely on them, a character that cannot walk through things, and the
// gathering sweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/ShapeGeometry.h"
#include "platform/physics/SphereCollider.h"

namespace bg {
namespace {

// ---------------------------------------------------------------------------------------------------
// Shapes

struct ShapeCase {
  const char* name;
  WorldShape a, b;
  bool overlap;
};

glm::mat3 turnedY(float degrees) { return glm::mat3_cast(glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0))); }

TEST(PhysicsShapes, EachPairTheGameUsesOverlapsExactlyWhenItShould) {
  const glm::mat3 I(1.0f);
  const WorldShape unitBox = WorldShape::box({0, 0, 0}, I, {0.5f, 0.5f, 0.5f});
  const WorldShape upright = WorldShape::capsule({0, -0.5f, 0}, {0, 0.5f, 0}, 0.5f);  // 2 m tall
  const ShapeCase cases[] = {
      {"sphere-sphere touching", WorldShape::sphere({0, 0, 0}, 1), WorldShape::sphere({1.99f, 0, 0}, 1), true},
      {"sphere-sphere apart", WorldShape::sphere({0, 0, 0}, 1), WorldShape::sphere({2.01f, 0, 0}, 1), false},
      {"sphere-box on a face", WorldShape::sphere({0.99f, 0, 0}, 0.5f), unitBox, true},
      {"sphere-box off a corner", WorldShape::sphere({0.8f, 0.8f, 0.8f}, 0.5f), unitBox, false},  // AABBs meet
      {"sphere-box inside", WorldShape::sphere({0.1f, 0, 0}, 0.1f), unitBox, true},
      {"sphere-capsule by the side", WorldShape::sphere({0.99f, 0.4f, 0}, 0.5f), upright, true},
      {"sphere-capsule above the cap", WorldShape::sphere({0, 1.51f, 0}, 0.5f), upright, false},
      {"sphere-capsule by the cap", WorldShape::sphere({0, 1.49f, 0}, 0.5f), upright, true},
      {"box-box faces", unitBox, WorldShape::box({0.99f, 0, 0}, I, {0.5f, 0.5f, 0.5f}), true},
      {"box-box apart", unitBox, WorldShape::box({1.01f, 0, 0}, I, {0.5f, 0.5f, 0.5f}), false},
      // A box turned 45 degrees off the other's corner: their bounds overlap, the boxes need not.
      {"box-box turned, apart", unitBox, WorldShape::box({0.95f, 0, 0.95f}, turnedY(45), {0.5f, 0.5f, 0.5f}), false},
      {"box-box turned, corner in", unitBox, WorldShape::box({0.8f, 0, 0.8f}, turnedY(45), {0.5f, 0.5f, 0.5f}), true},
      {"box-capsule lying across", unitBox, WorldShape::capsule({-2, 0.9f, 0}, {2, 0.9f, 0}, 0.45f), true},
      {"box-capsule over the top", unitBox, WorldShape::capsule({-2, 1.0f, 0}, {2, 1.0f, 0}, 0.45f), false},
      {"box-capsule past an edge", unitBox, WorldShape::capsule({0.85f, -2, 0.85f}, {0.85f, 2, 0.85f}, 0.45f), false},
      {"box-capsule at an edge", unitBox, WorldShape::capsule({0.8f, -2, 0.8f}, {0.8f, 2, 0.8f}, 0.45f), true},
      {"box-capsule through", unitBox, WorldShape::capsule({0, -2, 0}, {0, 2, 0}, 0.1f), true},
      {"capsule-capsule crossing", upright, WorldShape::capsule({-1, 0, 0.9f}, {1, 0, 0.9f}, 0.5f), true},
      {"capsule-capsule crossing apart", upright, WorldShape::capsule({-1, 0, 1.01f}, {1, 0, 1.01f}, 0.5f), false},
      {"capsule-capsule parallel", upright, WorldShape::capsule({0.99f, -3, 0}, {0.99f, -0.4f, 0}, 0.5f), true},
      {"capsule-capsule parallel, past the end", upright, WorldShape::capsule({0.99f, -3, 0}, {0.99f, -0.9f, 0}, 0.5f), false},
      {"capsule-capsule end to end", upright, WorldShape::capsule({0, 2.01f, 0}, {0, 3, 0}, 0.5f), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shapesOverlap(c.a, c.b), c.overlap) << c.name;
    EXPECT_EQ(shapesOverlap(c.b, c.a), c.overlap) << c.name << " (swapped)";
  }
}

// The overlap test takes short cuts that the contact does not: over seeded shapes of every kind, many
// of them set to touch within a hair (either side of it), upright and tilted, near the origin and far
// out, both must give the same answer to the last bit. So must the push-out's overlap-and-contact, and
// the overlap of boxes whose axes were marked unit ahead.
TEST(PhysicsShapes, OverlapAgreesWithTheContactEvenWhereShapesJustTouch) {
  Random r(7);
  auto turn = [&](bool upright) {
    const glm::quat yaw = glm::angleAxis(r.range(0.0f, 6.3f), glm::vec3(0, 1, 0));
    if (upright) return glm::mat3_cast(yaw);
    return glm::mat3_cast(yaw * glm::angleAxis(r.range(0.0f, 3.2f), glm::normalize(glm::vec3(r.value(), r.value(), 0.1f))));
  };
  auto shapeAt = [&](const glm::vec3& at, bool upright) {
    switch (r.range(0, 3)) {
      case 0: return WorldShape::sphere(at, r.range(0.05f, 2.0f));
      case 1: {
        const glm::vec3 along = turn(upright) * glm::vec3(0, r.range(0.0f, 1.5f), 0);
        return WorldShape::capsule(at - along, at + along, r.range(0.05f, 1.0f));
      }
      default: return WorldShape::box(at, turn(upright), {r.range(0.05f, 2.0f), r.range(0.05f, 2.0f), r.range(0.05f, 2.0f)});
    }
  };
  int overlapping = 0, apart = 0, marked = 0, squareDeep = 0;
  for (int i = 0; i < 20000; ++i) {
    const bool upright = i % 2 == 0;
    const glm::vec3 base = i % 3 == 0 ? glm::vec3(r.range(-500.0f, 500.0f), 0, r.range(-500.0f, 500.0f)) : glm::vec3(0);
    const WorldShape a = shapeAt(base + glm::vec3(r.range(-2.0f, 2.0f), r.range(-2.0f, 2.0f), r.range(-2.0f, 2.0f)), upright);
    WorldShape b = shapeAt(base, upright);
    if (i % 4 != 0) {  // slid along the way out until they all but touch
      const Contact c = shapeContact(a, b);
      b = b.translated(c.normal * (c.separation + r.range(-2e-6f, 2e-6f)));
    }
    const Contact want = shapeContact(a, b);
    const bool overlap = want.separation <= 0.0f;
    ASSERT_EQ(shapesOverlap(a, b), overlap) << "case " << i;
    ASSERT_EQ(shapesOverlap(b, a), shapeContact(b, a).separation <= 0.0f) << "case " << i << " (swapped)";
    Contact got;
    got.separation = 12345.0f;
    ASSERT_EQ(overlapContact(a, b, got), overlap) << "case " << i;
    if (overlap) {
      ASSERT_EQ(got.separation, want.separation) << "case " << i;
      ASSERT_EQ(got.normal, want.normal) << "case " << i;
      ASSERT_EQ(got.pointOnA, want.pointOnA) << "case " << i;
      ASSERT_EQ(got.pointOnB, want.pointOnB) << "case " << i;
    } else {
      ASSERT_EQ(got.separation, 12345.0f) << "case " << i << ": a miss writes nothing";
    }
    WorldShape am = a, bm = b;
    markUnitAxes(am);
    markUnitAxes(bm);
    marked += am.unitAxes + bm.unitAxes;
    squareDeep += am.squareAxes && bm.squareAxes && overlap && want.separation < -0.5f;
    ASSERT_EQ(shapesOverlap(am, bm), overlap) << "case " << i << " (axes marked)";
    (overlap ? overlapping : apart) += 1;
  }
  EXPECT_GT(overlapping, 2000);
  EXPECT_GT(apart, 2000);
  EXPECT_GT(marked, 1000);  // the marked path was taken, not only the one that normalises
  EXPECT_GT(squareDeep, 50);  // and two square boxes deep in each other, answered from their centres
}

TEST(PhysicsShapes, ContactGivesDepthAndTheWayOut) {
  const WorldShape floor = WorldShape::box({0, -1, 0}, glm::mat3(1.0f), {10, 1, 10});
  const Contact c = shapeContact(WorldShape::capsule({2, 0.3f, 0}, {2, 1.3f, 0}, 0.5f), floor);
  EXPECT_NEAR(c.separation, -0.2f, 1e-4f);
  EXPECT_NEAR(c.normal.y, 1.0f, 1e-5f);
  EXPECT_NEAR(c.pointOnB.y, 0.0f, 1e-5f);
  // A core sunk inside the box still finds the short way out (through the nearer side face).
  const Contact deep = shapeContact(WorldShape::sphere({9.8f, -1.0f, 0}, 0.1f), floor);
  EXPECT_NEAR(deep.normal.x, 1.0f, 1e-5f);
  EXPECT_NEAR(deep.separation, -0.3f, 1e-4f);
}

// ---------------------------------------------------------------------------------------------------
// A scene with the physics world

std::vector<std::string> gLog;

// Writes "<own object>.<event>:<other object>" for every trigger hook it gets.
struct Recorder : Component {
  void triggerEntry(Collider& other) override { log("entry", other); }
  void triggerStay(Collider& other) override { log("stay", other); }
  void triggerExit(Collider& other) override { log("exit", other); }
  void log(const char* what, Collider& other) {
    gLog.push_back(gameObject().name() + "." + what + ":" + other.gameObject().name());
  }
};

// A moving body of its own kind, as the navigation agent is.
struct Walker : Component, MovingBody {};

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override { gLog.clear(); }
  PhysicsWorld& world() { return *PhysicsWorld::of(engine); }
  /// Frames of exactly one physics step each.
  void steps(int n) {
    for (int i = 0; i < n; ++i) engine.runFrame(Time::kPhysicsStep);
  }
  GameObject* box(const char* name, glm::vec3 at, glm::vec3 size, bool trigger = false) {
    auto* o = engine.create(name);
    o->setPosition(at);
    auto* b = o->add<BoxCollider>();
    b->size = size;
    b->trigger = trigger;
    return o;
  }
  GameObject* ball(const char* name, glm::vec3 at, float radius = 0.5f, bool trigger = false) {
    auto* o = engine.create(name);
    o->setPosition(at);
    auto* s = o->add<SphereCollider>();
    s->radius = radius;
    s->trigger = trigger;
    return o;
  }
  Rigidbody* body(GameObject* o, glm::vec3 velocity = {}) {
    auto* rb = o->add<Rigidbody>();
    rb->useGravity = false;
    rb->velocity = velocity;
    return rb;
  }
  std::vector<std::string> takeLog() {
    auto l = gLog;
    gLog.clear();
    return l;
  }
  Engine engine;
};

using Log = std::vector<std::string>;

TEST_F(PhysicsTest, StaticCollidersNeverPairEvenWhenOverlapping) {
  box("Station", {0, 0, 0}, {4, 2, 4}, true)->add<Recorder>();
  box("Table", {0, 0, 0}, {1, 1, 1})->add<Recorder>();
  ball("Bush", {0.5f, 0, 0}, 1.0f, true)->add<Recorder>();
  steps(3);
  EXPECT_TRUE(gLog.empty());
  EXPECT_EQ(world().triggerPairCount(), 0u);
  EXPECT_EQ(world().staticCount(), 3u);
  EXPECT_EQ(world().movingCount(), 0u);
}

TEST_F(PhysicsTest, SphereMovingThroughATriggerBoxGetsEntryStaysThenExitOnBothSides) {
  box("Volume", {0, 0, 0}, {2, 2, 2}, true)->add<Recorder>();
  auto* piece = ball("Piece", {-2.25f, 0, 0}, 0.5f);
  piece->add<Recorder>();
  body(piece, {25.0f, 0, 0});  // 0.5 m a step
  std::vector<Log> perStep;
  for (int i = 0; i < 9; ++i) {
    steps(1);
    perStep.push_back(takeLog());
  }
  const Log none;
  const Log entry = {"Volume.entry:Piece", "Piece.entry:Volume"};
  const Log stay = {"Volume.stay:Piece", "Piece.stay:Volume"};
  const Log exit = {"Volume.exit:Piece", "Piece.exit:Volume"};
  // Step k moves the piece to x = -2.25 + 0.5 (k + 1); it overlaps the volume while |x| <= 1.5.
  const std::vector<Log> expected = {none, entry, stay, stay, stay, stay, stay, exit, none};
  EXPECT_EQ(perStep, expected);
}

TEST_F(PhysicsTest, DisablingEndsAPairSilentlyAndEnablingInsideEntersAgain) {
  box("Volume", {0, 0, 0}, {4, 4, 4}, true)->add<Recorder>();
  auto* piece = ball("Piece", {0, 0, 0});
  body(piece);
  auto* col = piece->get<SphereCollider>();
  steps(2);
  EXPECT_EQ(takeLog(), (Log{"Volume.entry:Piece", "Volume.stay:Piece"}));
  col->setEnabled(false);
  steps(2);
  EXPECT_TRUE(takeLog().empty()) << "no exit for a switched-off collider";
  col->setEnabled(true);
  steps(1);
  EXPECT_EQ(takeLog(), (Log{"Volume.entry:Piece"}));

  // The same with the object: deactivating is silent, activating again is a new entry.
  piece->setActive(false);
  steps(2);
  EXPECT_TRUE(takeLog().empty());
  piece->setActive(true);
  steps(1);
  EXPECT_EQ(takeLog(), (Log{"Volume.entry:Piece"}));
  // And the volume's side of it.
  box("Other", {20, 0, 0}, {1, 1, 1})->add<Recorder>();
  engine.find("Volume")->get<BoxCollider>()->setEnabled(false);
  steps(1);
  EXPECT_TRUE(takeLog().empty());
}

// Counts a piece once on its first stay and destroys it, as collected pieces do.
struct Collect : Component {
  int* counted = nullptr;
  void triggerStay(Collider&) override {
    ++*counted;
    engine().destroy(&gameObject());
  }
};

TEST_F(PhysicsTest, APieceDestroyedInItsOwnHookIsCountedOnceAndNeverExits) {
  box("Collector", {0, 0, 0}, {2, 2, 2}, true)->add<Recorder>();
  int counted = 0;
  for (int i = 0; i < 3; ++i) {
    auto* p = ball(("Piece" + std::to_string(i)).c_str(), {0.1f * i, 0, 0}, 0.2f);
    body(p);
    p->add<Collect>()->counted = &counted;
  }
  // Three steps in one frame: the destroyed pieces linger until its end but read as gone at once.
  engine.runFrame(3 * Time::kPhysicsStep);
  EXPECT_EQ(counted, 3);
  steps(2);
  EXPECT_EQ(counted, 3);
  EXPECT_EQ(world().colliderCount(), 1u);
  const Log log = takeLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Collector.entry:Piece0"), 1);
  for (const auto& l : log) EXPECT_EQ(l.find("exit"), std::string::npos) << l;
}

// On entry, switches off the other side's collider and destroys the other object: the tree hit.
struct Breaker : Component {
  void triggerEntry(Collider& other) override {
    other.setEnabled(false);
    engine().destroy(&other.gameObject());
  }
};

TEST_F(PhysicsTest, HooksThatDisableOrDestroyDuringDispatchStopThePairAtOnce) {
  auto* axe = ball("Axe", {0, 0, 0}, 0.5f, true);
  axe->add<Breaker>();
  axe->add<Recorder>();  // after the breaker: the pair is over by the time its turn comes
  body(axe);
  box("Trunk", {0, 0, 0}, {1, 1, 1})->add<Recorder>();
  box("Trunk2", {0.2f, 0, 0}, {1, 1, 1})->add<Recorder>();
  steps(3);
  EXPECT_TRUE(takeLog().empty());
  EXPECT_EQ(engine.find("Trunk"), nullptr);
  EXPECT_EQ(engine.find("Trunk2"), nullptr);
}

TEST_F(PhysicsTest, ManyMoversArrivingInOneStepEachEnterOnce) {
  box("Station", {0, 0, 0}, {6, 2, 6}, true)->add<Recorder>();
  std::vector<GameObject*> pieces;
  for (int i = 0; i < 40; ++i) {
    auto* p = ball(("P" + std::to_string(i)).c_str(), {-20.0f - i, 0, 0}, 0.3f);
    body(p);
    pieces.push_back(p);
  }
  steps(1);
  EXPECT_TRUE(takeLog().empty());
  for (int i = 0; i < 40; ++i) pieces[i]->setPosition({-2.5f + (i % 8) * 0.7f, 0, -2.5f + (i / 8) * 1.2f});
  steps(1);
  const Log log = takeLog();
  ASSERT_EQ(log.size(), 40u);
  for (int i = 0; i < 40; ++i)  // in the order the pieces' colliders were enabled
    EXPECT_EQ(log[i], "Station.entry:P" + std::to_string(i));
  steps(1);
  EXPECT_EQ(takeLog().size(), 40u);  // and from then on, one stay each
}

TEST_F(PhysicsTest, AMovingBodyOnAParentMovesItsChildrenButItsOwnCollidersNeverPair) {
  auto* player = engine.create("Player");
  player->add<Walker>();
  auto* capsule = player->add<CapsuleCollider>();
  (void)capsule;
  auto* collector = engine.create("Collector", player);
  collector->add<SphereCollider>()->trigger = true;  // overlaps the player's own capsule
  collector->add<Recorder>();
  box("Bee", {10, 0, 0}, {1, 1, 1}, true)->add<Recorder>();
  steps(1);
  EXPECT_TRUE(takeLog().empty());
  EXPECT_EQ(world().movingCount(), 2u);
  player->setPosition({10, 0, 0});
  steps(1);
  EXPECT_EQ(takeLog(), (Log{"Bee.entry:Player", "Collector.entry:Bee", "Bee.entry:Collector"}));
}

TEST_F(PhysicsTest, AStaticColliderMovedByCodeIsSeenWhereItIsAfterARefresh) {
  auto* volume = box("Volume", {0, 0, 0}, {1, 1, 1}, true);
  volume->add<Recorder>();
  auto* walker = ball("Walker", {10, 0, 0});
  walker->add<Walker>();
  steps(1);
  volume->setPosition({10, 0, 0});
  world().refresh(*volume);
  steps(1);
  EXPECT_EQ(takeLog(), (Log{"Volume.entry:Walker"}));
}

// ---------------------------------------------------------------------------------------------------
// The broad phase against every pair tested by hand

using PairSet = std::set<std::pair<const Collider*, const Collider*>>;

std::pair<const Collider*, const Collider*> ordered(const Collider* a, const Collider* b) {
  return a < b ? std::pair{a, b} : std::pair{b, a};
}

const GameObject* bodyOf(const Collider& c) {
  for (const GameObject* o = &c.gameObject(); o; o = o->parent())
    if (o->get<MovingBody>()) return o;
  return nullptr;
}

// What the rules say the pairs are, from every pair of colliders: the reference the grid must match.
PairSet pairsByHand(const std::vector<Collider*>& colliders) {
  std::vector<WorldShape> shapes;
  for (const Collider* c : colliders) shapes.push_back(c->worldShape());
  PairSet out;
  for (std::size_t i = 0; i < colliders.size(); ++i)
    for (std::size_t j = i + 1; j < colliders.size(); ++j) {
      const Collider& a = *colliders[i];
      const Collider& b = *colliders[j];
      if (!a.inWorld() || !b.inWorld() || (!a.trigger && !b.trigger)) continue;
      // Only to keep the test quick: a shape lies inside its bounds.
      if (!shapes[i].bounds().overlaps(shapes[j].bounds())) continue;
      const GameObject* bodyA = bodyOf(a);
      const GameObject* bodyB = bodyOf(b);
      if ((!bodyA && !bodyB) || bodyA == bodyB || &a.gameObject() == &b.gameObject()) continue;
      if (shapesOverlap(shapes[i], shapes[j])) out.insert(ordered(&a, &b));
    }
  return out;
}

PairSet pairsOfWorld(const PhysicsWorld& w) {
  PairSet out;
  w.forEachTriggerPair([&](const Collider& a, const Collider& b) { out.insert(ordered(&a, &b)); });
  return out;
}

// Hears some kinds of trigger event of its object's colliders: the other side of each it gets in a step.
struct Ear : Component {
  std::multiset<const Collider*> heard;
  /// The TriggerHook bits of what it hears.
  virtual std::uint8_t hooks() const = 0;
};
struct EntryEar : Ear {
  void triggerEntry(Collider& other) override { heard.insert(&other); }
  std::uint8_t hooks() const override { return TriggerHook::kEntry; }
};
struct StayEar : Ear {
  void triggerStay(Collider& other) override { heard.insert(&other); }
  std::uint8_t hooks() const override { return TriggerHook::kStay; }
};
struct ExitEar : Ear {
  void triggerExit(Collider& other) override { heard.insert(&other); }
  std::uint8_t hooks() const override { return TriggerHook::kExit; }
};
struct EntryAndStayEar : Ear {
  void triggerEntry(Collider& other) override { heard.insert(&other); }
  void triggerStay(Collider& other) override { heard.insert(&other); }
  std::uint8_t hooks() const override { return TriggerHook::kEntry | TriggerHook::kStay; }
};

Ear* addEar(GameObject& o, int kind) {
  switch (kind % 4) {
    case 0: return o.add<EntryEar>();
    case 1: return o.add<StayEar>();
    case 2: return o.add<ExitEar>();
    default: return o.add<EntryAndStayEar>();
  }
}

/// The pairs of a step by what they tell.
struct StepEvents {
  PairSet entries, stays, exits;
};

/// What the step from `before` to `now` tells. A pair ends silently when a side left the world or
/// is not among `present` any more (its object was marked for destruction).
StepEvents eventsOf(const PairSet& before, const PairSet& now, const std::set<const Collider*>& present) {
  StepEvents out;
  for (const auto& p : now) (before.count(p) ? out.stays : out.entries).insert(p);
  for (const auto& p : before)
    if (!now.count(p) && present.count(p.first) && present.count(p.second) && p.first->inWorld() &&
        p.second->inWorld())
      out.exits.insert(p);
  return out;
}

/// What `ear` should hear in a step that tells `events`.
std::multiset<const Collider*> heardBy(const Ear& ear, const StepEvents& events) {
  std::multiset<const Collider*> out;
  const GameObject& o = ear.gameObject();
  auto add = [&](const PairSet& pairs) {
    for (const auto& [a, b] : pairs) {
      if (&a->gameObject() == &o) out.insert(b);
      if (&b->gameObject() == &o) out.insert(a);
    }
  };
  if (ear.hooks() & TriggerHook::kEntry) add(events.entries);
  if (ear.hooks() & TriggerHook::kStay) add(events.stays);
  if (ear.hooks() & TriggerHook::kExit) add(events.exits);
  return out;
}

bool under(const GameObject* o, const GameObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

// Seeded crowds of every shape and size the grid treats differently: colliders inside one cell and
// across many, ones too big for the grid (static and moving), turned and scaled ones, colliders on a
// moving parent, bodies riding on other bodies, at negative coordinates, sliding against solids; some
// switch off and on, turn into triggers and back, or are destroyed as they go. Some objects listen from
// the start, others begin or stop listening on the way, each to entries, stays or exits alone or to
// entries and stays: each hears exactly the events of its colliders' pairs of those kinds. In the last
// crowd half the bodies and all the movers moved by code stand still while all that goes on.
TEST_F(PhysicsTest, PairsFoundAreExactlyThoseOfEveryPairTestedByHand) {
  struct Layout {
    std::uint64_t seed;
    float side;  // m: the square the crowd stands on, centred on the origin
    int statics, movers;
    bool still = false;
  };
  for (const Layout l : {Layout{1, 12, 60, 40}, Layout{2, 60, 200, 120}, Layout{3, 150, 300, 200},
                         Layout{4, 30, 150, 120, true}}) {
    SCOPED_TRACE("seed " + std::to_string(l.seed));
    Engine e;
    Random r(l.seed);
    std::vector<Collider*> colliders;
    std::vector<Ear*> ears;
    auto place = [&](GameObject* o, bool big) {
      o->setPosition({r.range(-l.side, l.side) * 0.5f, r.range(-1.0f, 3.0f), r.range(-l.side, l.side) * 0.5f});
      o->setEulerAngles({0, r.range(0.0f, 360.0f), r.value() < 0.2f ? r.range(0.0f, 90.0f) : 0.0f});
      const float grow = big ? r.range(10.0f, 40.0f) : r.range(0.3f, 6.0f);
      const int kind = r.range(0, 3);
      Collider* c = nullptr;
      if (kind == 0) {
        auto* box = o->add<BoxCollider>();
        box->size = {grow, r.range(0.5f, 3.0f), r.range(0.3f, 6.0f)};
        c = box;
      } else if (kind == 1) {
        auto* sphere = o->add<SphereCollider>();
        sphere->radius = grow * 0.5f;
        c = sphere;
      } else {
        auto* cap = o->add<CapsuleCollider>();
        cap->radius = std::min(grow, 6.0f) * 0.25f;
        cap->height = grow;
        c = cap;
      }
      c->trigger = r.value() < 0.5f;
      colliders.push_back(c);
      if (r.value() < 0.2f) ears.push_back(addEar(*o, r.range(0, 4)));
    };
    auto moveOnItsOwn = [&](GameObject* o) {
      auto* rb = o->add<Rigidbody>();
      rb->useGravity = false;
      rb->velocity = {r.range(-8.0f, 8.0f), 0, r.range(-8.0f, 8.0f)};
    };
    std::vector<GameObject*> roots;
    for (int i = 0; i < l.statics; ++i) {
      roots.push_back(e.create("Static"));
      place(roots.back(), i % 50 == 0);
    }
    std::vector<GameObject*> walkers;
    for (int i = 0; i < l.movers; ++i) {
      auto* o = e.create("Mover");
      roots.push_back(o);
      place(o, i % 60 == 0);
      if (i % 5 == 0) {
        o->add<Walker>();  // moved by code below
        walkers.push_back(o);
      } else {
        moveOnItsOwn(o);
        if (l.still && i % 2 == 0) o->get<Rigidbody>()->velocity = glm::vec3(0.0f);
      }
      if (i % 7 == 0) place(e.create("Carried", o), false);  // rides along, never pairs with its carrier
      if (i % 11 == 3) {  // a body of its own riding on another: both are moved, in either order
        auto* rider = e.create("Rider", o);
        place(rider, false);
        moveOnItsOwn(rider);
      }
    }
    PairSet before;
    for (int step = 0; step < 40; ++step) {
      for (Ear* ear : ears) ear->heard.clear();
      e.runFrame(Time::kPhysicsStep);
      const PairSet byHand = pairsByHand(colliders);
      ASSERT_EQ(pairsOfWorld(*PhysicsWorld::of(e)), byHand) << "step " << step;
      // Nothing counted for objects that were marked for destruction during the step, either.
      ASSERT_EQ(PhysicsWorld::of(e)->triggerPairCount(), byHand.size()) << "step " << step;
      const StepEvents events = eventsOf(before, byHand, {colliders.begin(), colliders.end()});
      for (Ear* ear : ears) ASSERT_EQ(ear->heard, heardBy(*ear, events)) << "step " << step;
      before = byHand;
      for (auto* o : walkers) {
        const glm::vec3 by(r.range(-1.0f, 1.0f), 0, r.range(-1.0f, 1.0f));
        if (!l.still) o->setPosition(o->position() + by);
      }
      auto any = [&] { return colliders[static_cast<std::size_t>(r.range(0, static_cast<int>(colliders.size())))]; };
      Collider* c = any();
      c->setEnabled(!c->enabled());
      Collider* turned = any();
      turned->trigger = !turned->trigger;
      turned->syncTransform();
      // A static or a mover begins to listen, and another stops.
      ears.push_back(addEar(any()->gameObject(), step));
      if (step % 3 == 0) {
        const auto at = static_cast<std::size_t>(r.range(0, static_cast<int>(ears.size())));
        e.destroy(ears[at]);
        ears.erase(ears.begin() + static_cast<std::ptrdiff_t>(at));
      }
      // Now and then a whole object goes: marked now, it already takes no pairs in the next step.
      if (step % 4 == 1) {
        const auto at = static_cast<std::size_t>(r.range(0, static_cast<int>(roots.size())));
        GameObject* gone = roots[at];
        roots.erase(roots.begin() + static_cast<std::ptrdiff_t>(at));
        e.destroy(gone);
        std::erase_if(colliders, [&](Collider* x) { return under(&x->gameObject(), gone); });
        std::erase_if(ears, [&](Ear* x) { return under(&x->gameObject(), gone); });
        std::erase(walkers, gone);
      }
    }
    EXPECT_GT(pairsOfWorld(*PhysicsWorld::of(e)).size(), static_cast<std::size_t>(l.movers / 4)) << "a crowd, not a desert";
  }
}

// ---------------------------------------------------------------------------------------------------
// Movers standing still

// Movers that never move, in lanes of their own, each just beside something to meet or miss.
struct StillScene {
  Engine engine;
  GameObject *ball, *brick, *pill, *player, *post, *anchor, *knob, *crate, *clapper;
  SphereCollider *ballShape, *postShape, *knobShape, *crateShape, *clapperShape;
  BoxCollider* brickShape;
  CapsuleCollider* pillShape;
  CharacterMover* playerShape;
  GameObject* make(const char* name, glm::vec3 at) {
    auto* o = engine.create(name);
    o->setPosition(at);
    return o;
  }
  void zone(const char* name, glm::vec3 at, glm::vec3 size, bool trigger) {
    auto* b = make(name, at)->add<BoxCollider>();
    b->size = size;
    b->trigger = trigger;
  }
  template <class C>
  C* walker(GameObject*& o, const char* name, glm::vec3 at) {
    o = make(name, at);
    o->add<Walker>();  // moved by code only: here, not at all
    return o->add<C>();
  }
  // One lane of 10 m for each mover, each with a trigger volume of 2 m to meet or miss.
  StillScene() {
    for (int lane = 0; lane < 7; ++lane) zone("Zone", {0, 0, 10.0f * lane}, glm::vec3(2.0f), lane != 5 && lane != 6);
    ballShape = walker<SphereCollider>(ball, "Ball", {1.4f, 0, 0});  // in the zone by 0.1 m
    brickShape = walker<BoxCollider>(brick, "Brick", {1.3f, 0, 10});  // a thin slab beside it
    brickShape->size = {0.2f, 0.2f, 2.0f};
    pillShape = walker<CapsuleCollider>(pill, "Pill", {1.5f, 0, 20});  // 0.2 m short of it
    pillShape->radius = 0.3f;
    playerShape = walker<CharacterMover>(player, "Player", {0, 2.6f, 30});  // 0.6 m above it
    playerShape->radius = 0.3f;
    postShape = walker<SphereCollider>(post, "Post", {1.6f, 0, 40});  // 0.1 m short of it
    anchor = make("Anchor", {-0.2f, 0, 0});
    knobShape = walker<SphereCollider>(knob, "Knob", {1.4f, 0, 50});  // solid, in a solid block
    crate = make("Crate", {0, 1.6f, 60});  // a body resting 0.1 m above a solid block
    auto* rb = crate->add<Rigidbody>();
    rb->useGravity = false;
    crateShape = crate->add<SphereCollider>();
    clapperShape = walker<SphereCollider>(clapper, "Clapper", {1.1f, 0, 70});  // 0.1 m from a trigger mover
    GameObject* bell = nullptr;
    walker<SphereCollider>(bell, "Bell", {0, 0, 70})->trigger = true;
  }
  std::set<std::pair<std::string, std::string>> pairs() {
    std::set<std::pair<std::string, std::string>> out;
    PhysicsWorld::of(engine)->forEachTriggerPair([&](const Collider& a, const Collider& b) {
      out.insert(std::minmax(a.gameObject().name(), b.gameObject().name()));
    });
    return out;
  }
  std::vector<glm::vec3> positions() const {
    return {ball->position(),  brick->position(), pill->position(),  player->position(), post->position(),
            knob->position(),  crate->position(), clapper->position()};
  }
};

// Whatever the world keeps of a mover from one step to the next, a change to anything its shape is
// made of must be seen at the next step. Each case changes one thing in a scene that stood still for
// two steps; the third step must find the pairs and leave every object where the same scene, built
// already changed, finds and leaves them in its first. Each change also makes a difference there, or
// the case would show nothing.
TEST(PhysicsStillMovers, OneChangeBetweenStepsIsSeenAsByAWorldThatNeverSawTheSceneBefore) {
  const struct {
    const char* what;
    void (*change)(StillScene&);
  } cases[] = {
      {"a sphere's radius", [](StillScene& s) { s.ballShape->radius = 0.3f; }},
      {"a box's size", [](StillScene& s) { s.brickShape->size = {2.0f, 0.2f, 0.2f}; }},
      {"a turn", [](StillScene& s) { s.brick->setLocalEulerAngles({0, 90, 0}); }},
      {"a capsule's radius", [](StillScene& s) { s.pillShape->radius = 0.6f; }},
      {"a capsule mover's height", [](StillScene& s) { s.playerShape->height = 4.0f; }},
      {"the collider's centre", [](StillScene& s) { s.postShape->center = {-0.2f, 0, 0}; }},
      {"the object's scale", [](StillScene& s) { s.post->setLocalScale(glm::vec3(1.5f)); }},
      {"the object's position", [](StillScene& s) { s.post->setLocalPosition({1.4f, 0, 40}); }},
      {"a parent, the local pose unchanged", [](StillScene& s) { s.post->setParent(s.anchor, false); }},
      {"the trigger flag", [](StillScene& s) { s.knobShape->trigger = true; }},
      {"a static volume coming", [](StillScene& s) { s.zone("NewZone", {2.0f, 0, 50}, glm::vec3(1.0f), true); }},
      {"a resting body grown into the block", [](StillScene& s) { s.crateShape->radius = 0.8f; }},
      {"a resting body put into the block", [](StillScene& s) { s.crate->setPosition({0, 1.3f, 60}); }},
      {"the other side of a pair of movers", [](StillScene& s) { s.clapperShape->radius = 0.7f; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StillScene warm;
    warm.engine.runFrame(Time::kPhysicsStep);
    warm.engine.runFrame(Time::kPhysicsStep);
    const auto pairsBefore = warm.pairs();
    const auto positionsBefore = warm.positions();
    c.change(warm);
    warm.engine.runFrame(Time::kPhysicsStep);
    StillScene fresh;
    c.change(fresh);
    fresh.engine.runFrame(Time::kPhysicsStep);
    EXPECT_EQ(warm.pairs(), fresh.pairs());
    EXPECT_EQ(warm.positions(), fresh.positions());
    EXPECT_TRUE(warm.pairs() != pairsBefore || warm.positions() != positionsBefore) << "the change made no difference";
  }
}

// ---------------------------------------------------------------------------------------------------
// Rigid bodies

// A body alone on its object is moved, pushed out and read in one go, the others in turns: the same
// crowd moves exactly alike either way. In the second world every body carries an empty child, which
// changes nothing but the way it is taken.
TEST(PhysicsBodies, ABodyTakenAloneMovesExactlyAsWhenTakenWithTheRest) {
  struct World {
    Engine engine;
    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> colliders;
  };
  auto build = [](World& w, bool withChildren) {
    Random r(7);
    for (int i = 0; i < 150; ++i) {
      auto* o = w.engine.create("Box");
      o->setPosition({r.range(-20.0f, 20.0f), r.range(-0.5f, 1.5f), r.range(-20.0f, 20.0f)});
      o->setEulerAngles({0, r.range(0.0f, 360.0f), r.value() < 0.3f ? r.range(0.0f, 40.0f) : 0.0f});
      auto* b = o->add<BoxCollider>();
      b->size = {r.range(0.5f, 4.0f), r.range(0.5f, 2.0f), r.range(0.5f, 4.0f)};
      b->trigger = r.value() < 0.3f;
      w.colliders.push_back(b);
    }
    for (int i = 0; i < 120; ++i) {
      auto* o = w.engine.create("Body");
      o->setPosition({r.range(-20.0f, 20.0f), r.range(0.0f, 2.0f), r.range(-20.0f, 20.0f)});
      Collider* c = nullptr;
      if (i % 2 == 0) {
        auto* sphere = o->add<SphereCollider>();
        sphere->radius = r.range(0.2f, 0.8f);
        c = sphere;
      } else {
        auto* cap = o->add<CapsuleCollider>();
        cap->radius = r.range(0.2f, 0.5f);
        cap->height = r.range(1.0f, 2.0f);
        c = cap;
      }
      c->trigger = i % 5 == 0;
      auto* rb = o->add<Rigidbody>();
      rb->useGravity = i % 3 == 0;
      rb->isKinematic = i % 7 == 0;
      rb->velocity = {r.range(-5.0f, 5.0f), r.range(-1.0f, 1.0f), r.range(-5.0f, 5.0f)};
      if (withChildren) w.engine.create("Empty", o);
      w.bodies.push_back(rb);
      w.colliders.push_back(c);
    }
  };
  World alone, shared;
  build(alone, false);
  build(shared, true);
  auto indexPairs = [](World& w) {
    std::set<std::pair<std::size_t, std::size_t>> out;
    auto at = [&](const Collider& c) {
      return static_cast<std::size_t>(std::find(w.colliders.begin(), w.colliders.end(), &c) - w.colliders.begin());
    };
    PhysicsWorld::of(w.engine)->forEachTriggerPair([&](const Collider& a, const Collider& b) {
      out.insert(std::minmax(at(a), at(b)));
    });
    return out;
  };
  int pushed = 0;
  for (int step = 0; step < 60; ++step) {
    alone.engine.runFrame(Time::kPhysicsStep);
    shared.engine.runFrame(Time::kPhysicsStep);
    for (std::size_t i = 0; i < alone.bodies.size(); ++i) {
      const Rigidbody& a = *alone.bodies[i];
      const Rigidbody& b = *shared.bodies[i];
      ASSERT_EQ(a.gameObject().position(), b.gameObject().position()) << "body " << i << ", step " << step;
      ASSERT_EQ(a.velocity, b.velocity) << "body " << i << ", step " << step;
      if (a.velocity.y == 0.0f && a.useGravity) ++pushed;
    }
    ASSERT_EQ(indexPairs(alone), indexPairs(shared)) << "step " << step;
  }
  EXPECT_GT(pushed, 0) << "some bodies rest on the boxes";
}

TEST_F(PhysicsTest, RigidBodiesFallAndComeToRestOnSolidGroundWhileKinematicOnesStay) {
  box("Ground", {0, -1, 0}, {20, 2, 20});
  auto* piece = ball("Piece", {0, 3, 0}, 0.5f);
  auto* rb = piece->add<Rigidbody>();
  rb->addImpulse({2.0f, 0, 0});  // one kilogram: 2 m/s sideways
  auto* held = ball("Held", {5, 3, 0}, 0.5f);
  held->add<Rigidbody>()->isKinematic = true;

  steps(1);
  EXPECT_NEAR(piece->position().y, 3.0f - 9.81f * 0.02f * 0.02f, 1e-5f);
  EXPECT_NEAR(piece->position().x, 0.04f, 1e-5f);
  steps(150);
  EXPECT_NEAR(piece->position().y, 0.5f, 0.01f) << "resting on the ground, not sunk into it";
  EXPECT_NEAR(rb->velocity.y, 0.0f, 0.25f);
  EXPECT_EQ(held->position(), glm::vec3(5, 3, 0));
}

// ---------------------------------------------------------------------------------------------------
// The capsule mover

class PhysicsMoverTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    box("Ground", {0, -1, 0}, {40, 2, 40});
    player = engine.create("Player");
    player->setPosition({0, 1.0f + 0.08f, 0});  // standing: the 2 m capsule's foot a skin above the ground
    mover = player->add<CharacterMover>();
  }
  /// Walks for `frames` frames of 1/60 s at `velocity`, pressed down as the game's movement does.
  void walk(glm::vec3 velocity, int frames) {
    for (int i = 0; i < frames; ++i) {
      mover->move((velocity + glm::vec3(0, -9.81f, 0) * (1.0f / 60.0f)) * (1.0f / 60.0f));
      engine.runFrame(1.0f / 60.0f);
    }
  }
  GameObject* player = nullptr;
  CharacterMover* mover = nullptr;
};

TEST_F(PhysicsMoverTest, StandsGroundedOnAFloorAndFallsOntoItFromAbove) {
  walk({0, 0, 0}, 5);
  EXPECT_TRUE(mover->isGrounded());
  EXPECT_NEAR(player->position().y, 1.08f, 0.002f);
  player->setPosition({0, 3, 0});
  mover->move({0, -0.01f, 0});
  EXPECT_FALSE(mover->isGrounded());
  EXPECT_EQ(mover->collisionFlags(), CharacterMover::None);
  for (int i = 0; i < 200 && !mover->isGrounded(); ++i) mover->move({0, -0.05f, 0});
  EXPECT_TRUE(mover->isGrounded());
  EXPECT_NEAR(player->position().y, 1.08f, 0.002f);
  ASSERT_FALSE(mover->hits().empty());
  EXPECT_EQ(&mover->hits().back().collider->gameObject(), engine.find("Ground"));
}

TEST_F(PhysicsMoverTest, IsBlockedByAWallAndSlidesAlongIt) {
  box("Wall", {3, 1, 0}, {1, 4, 40});  // its face at x = 2.5
  walk({4, 0, 4}, 120);  // 2 s diagonally into the wall
  const glm::vec3 p = player->position();
  EXPECT_LE(p.x, 2.5f - 0.5f);
  EXPECT_GT(p.x, 2.5f - 0.5f - 0.1f) << "pressed against the wall within the skin";
  EXPECT_NEAR(p.z, 8.0f, 0.05f) << "sliding keeps the part of the motion along the wall";
  EXPECT_NEAR(p.y, 1.08f, 0.002f);
  EXPECT_TRUE(mover->collisionFlags() & CharacterMover::Sides);
  EXPECT_TRUE(mover->isGrounded());
}

TEST_F(PhysicsMoverTest, NoSolidShapeLetsItThroughButTriggersDo) {
  struct Obstacle {
    const char* name;
    bool blocks;
  };
  // One obstacle at a time, straight ahead at z = 3, walked into for 2 s at 3 m/s.
  for (const Obstacle& ob : {Obstacle{"box", true}, Obstacle{"sphere", true}, Obstacle{"capsule", true},
                             Obstacle{"turned box", true}, Obstacle{"trigger", false}}) {
    const std::string n = ob.name;
    auto* o = engine.create(ob.name);
    o->setPosition({0, 1, 3});
    if (n == "box" || n == "trigger") {
      auto* b = o->add<BoxCollider>();
      b->size = {3, 2, 1};
      b->trigger = n == "trigger";
    } else if (n == "turned box") {
      o->setEulerAngles({0, 45, 0});
      o->add<BoxCollider>()->size = {2, 2, 2};
    } else if (n == "sphere") {
      o->add<SphereCollider>()->radius = 1.0f;
    } else {
      o->add<CapsuleCollider>()->radius = 0.5f;
    }
    player->setPosition({0, 1.08f, 0});
    walk({0, 0, 3}, 120);
    const float z = player->position().z;
    if (ob.blocks) {
      EXPECT_LT(z, 2.6f) << n;
    } else {
      EXPECT_NEAR(z, 6.0f, 0.01f) << n;
    }
    engine.destroy(o);
    engine.runFrame(1.0f / 60.0f);
  }
}

TEST_F(PhysicsMoverTest, StartingInsideASolidPushesOut) {
  box("Crate", {0, 1, 0.9f}, {2, 2, 1});  // overlaps the capsule by 0.1 m in front
  mover->move({0, 0, 0});
  EXPECT_NEAR(player->position().z, 0.4f - 0.5f, 1e-3f);  // out through the crate's face at z = 0.4
  EXPECT_TRUE(mover->collisionFlags() & CharacterMover::Sides);
}

TEST_F(PhysicsMoverTest, StepsUpALowLedgeButNotATallOne) {
  box("Step", {0, 0.1f, 5}, {4, 0.2f, 4});   // top 0.2 m up, under the 0.3 m step offset
  box("Ledge", {6, 0.25f, 5}, {4, 0.5f, 4}); // top 0.5 m up
  walk({0, 0, 3}, 90);
  EXPECT_GT(player->position().z, 3.5f);
  EXPECT_NEAR(player->position().y, 1.28f, 0.01f);
  EXPECT_TRUE(mover->isGrounded());
  player->setPosition({6, 1.08f, 0});
  walk({0, 0, 3}, 90);
  EXPECT_LT(player->position().z, 2.6f);
  EXPECT_NEAR(player->position().y, 1.08f, 0.01f);
}

TEST_F(PhysicsMoverTest, DoesNothingWhileDisabledAndRefusesANonNumberMove) {
  mover->setEnabled(false);
  EXPECT_EQ(mover->move({1, 0, 0}), CharacterMover::None);
  mover->setEnabled(true);
  mover->move({NAN, 0, 0});
  EXPECT_EQ(player->position(), glm::vec3(0, 1.08f, 0));
}

// ---------------------------------------------------------------------------------------------------
// Queries

TEST_F(PhysicsTest, SphereCastReportsNearestFirstOnTheMaskWithStartOverlapsAtZero) {
  auto onLayer = [](GameObject* o, int l) {
    o->setLayer(l);
    return o;
  };
  onLayer(box("Far", {0, 0, 8}, {1, 1, 1}), 8);
  onLayer(box("Near", {0.5f, 0, 4}, {1, 1, 1}), 8);
  onLayer(ball("Start", {0, 0, 0.5f}, 0.5f, true), 9);
  onLayer(box("Other", {0, 0, 6}, {1, 1, 1}), 3);
  onLayer(box("Behind", {0, 0, -4}, {1, 1, 1}), 8);
  auto* bee = onLayer(ball("Bee", {0, 0, 20}, 0.5f), 8);
  bee->add<Walker>();  // moving colliders are found where they stand, before any step
  steps(1);
  bee->setPosition({0, 0, 5});

  RaycastHit hits[5];
  const int n = world().sphereCastAll({0, 0, 0}, 1.25f, {0, 0, 2}, 10.0f, LayerMask::of({8, 9}), hits, 5);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(hits[0].collider->gameObject().name(), "Start");
  EXPECT_EQ(hits[0].distance, 0.0f);
  EXPECT_EQ(hits[1].collider->gameObject().name(), "Near");
  EXPECT_NEAR(hits[1].distance, 4 - 0.5f - 1.25f, 1e-3f);
  EXPECT_NEAR(hits[1].point.z, 3.5f, 1e-3f);
  EXPECT_NEAR(hits[1].normal.z, -1.0f, 1e-3f);
  EXPECT_EQ(hits[2].collider->gameObject().name(), "Bee");
  EXPECT_NEAR(hits[2].distance, 5 - 0.5f - 1.25f, 1e-3f);
  EXPECT_EQ(hits[3].collider->gameObject().name(), "Far");

  // A full buffer keeps the nearest; triggers can be left out; a zero direction finds overlaps only.
  EXPECT_EQ(world().sphereCastAll({0, 0, 0}, 1.25f, {0, 0, 1}, 10.0f, LayerMask::all(), hits, 2), 2);
  EXPECT_EQ(hits[1].collider->gameObject().name(), "Near");
  EXPECT_EQ(world().sphereCastAll({0, 0, 0}, 1.25f, {0, 0, 1}, 10.0f, LayerMask::of({9}), hits, 5, false), 0);
  EXPECT_EQ(world().sphereCastAll({0, 0, 0}, 1.25f, {0, 0, 0}, 10.0f, LayerMask::all(), hits, 5), 1);
  // A sweep that only grazes a box passes it by.
  EXPECT_EQ(world().sphereCastAll({2.26f, 0, 0}, 1.25f, {0, 0, 1}, 6.0f, LayerMask::of({8}), hits, 5), 0);

  Collider* found[4];
  EXPECT_EQ(world().overlapSphere({0, 0, 4.4f}, 1.0f, LayerMask::all(), found, 4), 2);  // Near and Bee
  EXPECT_EQ(found[0]->gameObject().name(), "Near");
}

TEST_F(PhysicsTest, CollidersFollowTheirObjectsScaleRotationAndOffset) {
  auto* parent = engine.create("Parent");
  parent->setLocalScale({2, 1, 1});
  auto* child = engine.create("Child", parent);
  auto* s = child->add<SphereCollider>();
  s->radius = 0.5f;  // scaled by the largest axis: 1 m
  s->center = {1, 0, 0};  // 2 m out along the parent's stretched X
  steps(1);
  Collider* found[2];
  EXPECT_EQ(world().overlapSphere({2.95f, 0, 0}, 0.01f, LayerMask::all(), found, 2), 1);
  EXPECT_EQ(world().overlapSphere({2, 0.95f, 0}, 0.01f, LayerMask::all(), found, 2), 1);
  EXPECT_EQ(world().overlapSphere({3.05f, 0, 0}, 0.01f, LayerMask::all(), found, 2), 0);

  auto* lying = engine.create("Lying");
  lying->setPosition({0, 0, 10});
  lying->setEulerAngles({0, 0, 90});  // a capsule on its side along X
  lying->add<CapsuleCollider>()->height = 4.0f;
  steps(1);
  EXPECT_EQ(world().overlapSphere({1.9f, 0, 10}, 0.05f, LayerMask::all(), found, 2), 1);
  EXPECT_EQ(world().overlapSphere({0, 1.9f, 10}, 0.05f, LayerMask::all(), found, 2), 0);
}

// ---------------------------------------------------------------------------------------------------
// Level files

TEST(PhysicsLevelFiles, CollidersBodiesAndMasksAreReadThroughTheirFieldTables) {
  Engine engine;
  TemplateLibrary lib(std::filesystem::temp_directory_path());
  const auto objects = nlohmann::json::parse(R"([
    {"name": "Stand", "layer": 3, "components": [
       {"type": "BoxCollider", "trigger": true, "center": [0, 1, 0], "size": [2, 2, 2]}]},
    {"name": "Player", "components": [
       {"type": "CharacterMover", "radius": 0.4, "height": 1.8, "stepOffset": 0.2, "collisionMask": [0, 3]},
       {"type": "Rigidbody", "useGravity": false, "isKinematic": true}]}
  ])");
  for (GameObject* root : ObjectBuilder::build(engine, lib, "scenes/Test.json", objects, "/objects", false))
    engine.place(root);
  auto* stand = engine.find("Stand")->get<BoxCollider>();
  EXPECT_TRUE(stand->trigger);
  EXPECT_EQ(stand->size, glm::vec3(2));
  auto* mover = engine.find("Player")->get<CharacterMover>();
  EXPECT_FLOAT_EQ(mover->radius, 0.4f);
  EXPECT_EQ(mover->collisionMask.bits, (1u << 0) | (1u << 3));
  EXPECT_TRUE(engine.find("Player")->get<Rigidbody>()->isKinematic);

  const auto bad = nlohmann::json::parse(
      R"([{"name": "P", "components": [{"type": "CharacterMover", "collisionMask": [1, 32]}]}])");
  try {
    ObjectBuilder::build(engine, lib, "scenes/Bad.json", bad, "/objects", false);
    FAIL() << "a layer past 31 must be refused";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("/objects/0/components/0/collisionMask/1"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace bg
