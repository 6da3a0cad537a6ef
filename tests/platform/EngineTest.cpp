// The engine's promises that every component relies on: hook order, routine waits counted in frames,
// handles that go stale, deferred destruction and scene loads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/anim/AnimationSystem.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/nav/NavigationSystem.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/services/CameraDirector.h"
#include "platform/services/VirtualCamera.h"
#include "platform/tween/Tweener.h"
#include "platform/ui/EventSystem.h"
#include "platform/visual/VisualRegistry.h"

namespace bg {
namespace {

std::vector<std::string> gLog;

struct Logger : Component {
  std::string id = "c";
  int frames = 0;
  void atLoad() override { gLog.push_back(id + ".load"); }
  void whenEnabled() override { gLog.push_back(id + ".enable"); }
  void atFirstFrame() override { gLog.push_back(id + ".first"); }
  void everyFrame() override {
    ++frames;
    gLog.push_back(id + ".frame");
  }
  void physicsStep() override { gLog.push_back(id + ".physics"); }
  void whenDisabled() override { gLog.push_back(id + ".disable"); }
};

struct Plain : Component {};
struct HearsEntriesAndStays : Component {
  void triggerEntry(Collider&) override {}
  void triggerStay(Collider&) override {}
};
struct HearsExits : Component {
  void triggerExit(Collider&) override {}
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { gLog.clear(); }
  void frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) engine.runFrame(dt);
  }
  Engine engine;
};

TEST_F(EngineTest, HookFlagsComeFromOverrides) {
  EXPECT_TRUE(componentType<Logger>().hasEveryFrame);
  EXPECT_TRUE(componentType<Logger>().hasPhysicsStep);
  EXPECT_FALSE(componentType<Plain>().hasEveryFrame);
  EXPECT_FALSE(componentType<Plain>().hasPhysicsStep);
  EXPECT_TRUE(componentType<HearsExits>().hasTriggers);
  EXPECT_EQ(componentType<HearsExits>().triggerHooks, TriggerHook::kExit);
  EXPECT_FALSE(componentType<Plain>().hasTriggers);
  EXPECT_EQ(componentType<Plain>().triggerHooks, 0);
  EXPECT_EQ(componentType<HearsEntriesAndStays>().triggerHooks, TriggerHook::kEntry | TriggerHook::kStay);
  // An object counts its trigger listeners, and those of each hook, as they come and go.
  auto* o = engine.create("A");
  o->add<Plain>();
  auto* ear = o->add<HearsExits>();
  o->add<HearsExits>();
  auto* both = o->add<HearsEntriesAndStays>();
  EXPECT_EQ(o->triggerListenerCount(), 3u);
  EXPECT_EQ(o->triggerHearerCount(TriggerHook::kExit), 2u);
  EXPECT_EQ(o->triggerHearerCount(TriggerHook::kStay), 1u);
  EXPECT_EQ(o->triggerHooks(), TriggerHook::kExit | TriggerHook::kEntry | TriggerHook::kStay);
  engine.destroy(ear);
  engine.destroy(both);
  frames(1);
  EXPECT_EQ(o->triggerListenerCount(), 1u);
  EXPECT_EQ(o->triggerHearerCount(TriggerHook::kExit), 1u);
  EXPECT_EQ(o->triggerHooks(), TriggerHook::kExit);
}

TEST_F(EngineTest, LifecycleOrderOfAnAddedComponent) {
  auto* o = engine.create("A");
  o->add<Logger>();
  EXPECT_EQ(gLog, (std::vector<std::string>{"c.load", "c.enable"}));
  gLog.clear();
  frames(1, 0.02f);  // one physics step in this frame
  EXPECT_EQ(gLog, (std::vector<std::string>{"c.first", "c.physics", "c.frame"}));
  gLog.clear();
  o->setActive(false);
  EXPECT_EQ(gLog, (std::vector<std::string>{"c.disable"}));
  gLog.clear();
  frames(2);
  EXPECT_TRUE(gLog.empty());
  o->setActive(true);
  EXPECT_EQ(gLog, (std::vector<std::string>{"c.enable"}));  // atLoad and atFirstFrame run once only
}

TEST_F(EngineTest, InactiveObjectLoadsOnFirstActivationAndParentsGateChildren) {
  auto* parent = engine.create("P");
  auto* child = engine.create("C", parent);
  parent->setActive(false);
  auto* c = child->add<Logger>();
  EXPECT_TRUE(gLog.empty());
  EXPECT_FALSE(c->isActiveAndEnabled());
  parent->setActive(true);
  EXPECT_EQ(gLog, (std::vector<std::string>{"c.load", "c.enable"}));
  EXPECT_TRUE(child->activeInHierarchy());
}

TEST_F(EngineTest, DisabledComponentGetsNoFramesButKeepsItsRoutines) {
  auto* o = engine.create("A");
  auto* c = o->add<Logger>();
  int steps = 0;
  c->begin([](int& n) -> Routine {
    for (;;) {
      ++n;
      co_await nextFrame();
    }
  }(steps));
  EXPECT_EQ(steps, 1);  // first step inside begin
  frames(1);
  c->setEnabled(false);
  const int framesBefore = c->frames;
  frames(3);
  EXPECT_EQ(c->frames, framesBefore);
  EXPECT_EQ(steps, 5);
  o->setActive(false);  // deactivation ends routines for good
  o->setActive(true);
  frames(3);
  EXPECT_EQ(steps, 5);
}

struct Waiter : Component {
  std::vector<std::uint64_t> marks;
  Routine scaled(double s) {
    marks.push_back(engine().time().frameCount);
    co_await seconds(s);
    marks.push_back(engine().time().frameCount);
  }
  Routine real(double s) {
    co_await realSeconds(s);
    marks.push_back(engine().time().frameCount);
  }
  Routine frames(int n) {
    for (int i = 0; i < n; ++i) co_await nextFrame();
    marks.push_back(engine().time().frameCount);
  }
};

TEST_F(EngineTest, RoutineWaitsCountWholeFrames) {
  auto* w = engine.create("W")->add<Waiter>();
  frames(1);  // frame 1
  w->begin(w->scaled(0.5));
  frames(40);
  // Begun in frame 1; 30 frames of 1/60 s make the half second, so it resumes in frame 31.
  ASSERT_EQ(w->marks.size(), 2u);
  EXPECT_EQ(w->marks[1] - w->marks[0], 30u);

  w->marks.clear();
  w->begin(w->frames(3));
  const auto start = engine.time().frameCount;
  frames(5);
  ASSERT_EQ(w->marks.size(), 1u);
  EXPECT_EQ(w->marks[0], start + 3);
}

TEST_F(EngineTest, RealTimeWaitIgnoresTimeScale) {
  auto* w = engine.create("W")->add<Waiter>();
  engine.setTimeScale(0.0f);
  w->begin(w->real(0.5));
  w->begin(w->scaled(0.1));
  frames(31);
  ASSERT_EQ(w->marks.size(), 2u);  // the scaled one marked its start only
  EXPECT_EQ(w->marks[1], 30u);
}

TEST_F(EngineTest, StopThroughHandleAndStaleHandles) {
  auto* w = engine.create("W")->add<Waiter>();
  RoutineHandle h = w->begin(w->frames(100));
  EXPECT_TRUE(engine.routineRunning(h));
  w->stop(h);
  EXPECT_FALSE(engine.routineRunning(h));
  w->stop(h);  // stopping twice is harmless
  RoutineHandle done = w->begin([]() -> Routine { co_return; }());
  EXPECT_FALSE(engine.routineRunning(done));
}

TEST_F(EngineTest, HandlesReadNoneAfterDeferredDestruction) {
  auto* o = engine.create("A");
  auto* child = engine.create("B", o);
  auto* c = child->add<Logger>();
  ObjRef ro(o), rc(child);
  Ref<Logger> rl(c);
  engine.destroy(o);
  engine.destroy(child);
  EXPECT_EQ(engine.pendingDestroyCount(), 2u);
  EXPECT_TRUE(ro);  // still there until the end of the frame
  gLog.clear();
  frames(1);
  EXPECT_EQ(engine.pendingDestroyCount(), 0u);
  EXPECT_TRUE(ro == nullptr);
  EXPECT_TRUE(rc == nullptr);
  EXPECT_TRUE(rl == nullptr);
  EXPECT_EQ(gLog, (std::vector<std::string>{"c.first", "c.frame", "c.disable"}));
  // A new object reusing the slot is not reached through the old handle.
  auto* n = engine.create("N");
  EXPECT_NE(ro.get(), n);
}

TEST_F(EngineTest, RefsReadTheCurrentEnginesTablesAsTheyGrowAndChange) {
  auto* first = engine.create("First");
  auto* c = first->add<Plain>();
  const ObjRef ro(first);
  const Ref<Plain> rc(c);
  // Enough objects and components that both tables move to bigger arrays, more than once.
  std::vector<ObjRef> objects;
  std::vector<Ref<Plain>> components;
  for (int i = 0; i < 5000; ++i) {
    GameObject* o = engine.create("M");
    objects.push_back(o->ref());
    components.push_back(Ref<Plain>(o->add<Plain>()));
  }
  EXPECT_EQ(ro.get(), first);
  EXPECT_EQ(rc.get(), c);
  GameObject* last = objects.back().get();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(&components.back()->gameObject(), last);
  // Slot 0, slots past the end and a wrong generation read as none.
  EXPECT_TRUE(ObjRef(SlotId{0, 1}) == nullptr);
  EXPECT_TRUE(ObjRef(SlotId{ro.id().index + 100000, 1}) == nullptr);
  EXPECT_TRUE(Ref<Plain>(SlotId{rc.id().index, rc.id().generation + 1}) == nullptr);
  // A slot freed and taken again: the old refs read none, the new ones their own.
  engine.destroy(objects[10].get());
  frames(1);
  GameObject* again = engine.create("Again");
  ASSERT_EQ(again->id().index, objects[10].id().index);
  EXPECT_TRUE(objects[10] == nullptr);
  EXPECT_TRUE(components[10] == nullptr);
  EXPECT_EQ(again->ref().get(), again);
  {
    // Another engine is the current one while it lives: these refs are not in its tables.
    Engine other;
    EXPECT_TRUE(ro == nullptr);
    GameObject* mine = other.create("Other");
    EXPECT_EQ(mine->ref().get(), mine);
  }
  EXPECT_TRUE(ro == nullptr);  // no engine is current
  frames(1);  // a frame makes this one current again
  EXPECT_EQ(ro.get(), first);
  EXPECT_EQ(rc.get(), c);
  EXPECT_EQ(objects.back().get(), last);
}

TEST_F(EngineTest, DelayedDestroyWaitsScaledTime) {
  auto* o = engine.create("A");
  ObjRef r(o);
  engine.destroy(o, 0.5f);
  frames(29);
  EXPECT_TRUE(r);
  EXPECT_EQ(engine.pendingDestroyCount(), 0u);  // not marked before its time
  frames(1);
  EXPECT_FALSE(r);
  EXPECT_EQ(engine.pendingDestroyCount(), 0u);
}

TEST_F(EngineTest, RoutineEndsWhenItsObjectIsDestroyedMidWait) {
  auto* o = engine.create("A");
  auto* w = o->add<Waiter>();
  RoutineHandle h = w->begin(w->frames(100));
  engine.destroy(o);
  frames(1);
  EXPECT_FALSE(engine.routineRunning(h));
  EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(EngineTest, RoutineMayDeactivateItsOwnObject) {
  auto* o = engine.create("A");
  auto* w = o->add<Waiter>();
  int after = 0;
  w->begin([](GameObject* obj, int& n) -> Routine {
    co_await nextFrame();
    obj->setActive(false);
    ++n;  // the step that deactivated finishes; nothing after the next wait runs
    co_await nextFrame();
    ++n;
  }(o, after));
  frames(3);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(engine.routineCount(), 0u);
}

class ListSource : public SceneSource {
 public:
  int count() const override { return 3; }
  std::string name(int i) const override { return "S" + std::to_string(i); }
  std::vector<GameObject*> build(Engine& e, int index) override {
    auto* root = e.createStaged("Root" + std::to_string(index));
    auto* l = root->add<Logger>();
    l->id = "s" + std::to_string(index);
    e.createStaged("Child", root)->add<Logger>()->id = "k" + std::to_string(index);
    return {root};
  }
};

TEST_F(EngineTest, SceneLoadHappensNextFrameAndKeepsSurvivors) {
  engine.setSceneSource(std::make_unique<ListSource>());
  auto* keep = engine.create("Keep");
  engine.markSurvive(keep);
  std::vector<int> loaded;
  engine.sceneLoaded.subscribe([&](int i) { loaded.push_back(i); });
  engine.loadScene(1);
  EXPECT_EQ(engine.activeSceneIndex(), -1);
  frames(1);
  EXPECT_EQ(engine.activeSceneIndex(), 1);
  EXPECT_EQ(loaded, std::vector<int>{1});
  // File order: each object gets load then enable before the next object wakes.
  EXPECT_EQ(std::vector<std::string>(gLog.begin(), gLog.begin() + 4),
            (std::vector<std::string>{"s1.load", "s1.enable", "k1.load", "k1.enable"}));
  ObjRef old(engine.find("Root1"));
  engine.loadScene(2);
  frames(1);
  EXPECT_FALSE(old);
  EXPECT_NE(engine.find("Root2"), nullptr);
  EXPECT_NE(engine.find("Keep"), nullptr);
  EXPECT_EQ(engine.find("Root2/Child"), engine.find("Child"));
}

TEST_F(EngineTest, EventsCallInOrderAndSkipRemovedHandlers) {
  Event<int> ev;
  std::vector<int> seen;
  Event<int>::Token b = 0;
  ev.subscribe([&](int x) {
    seen.push_back(x);
    ev.unsubscribe(b);
  });
  b = ev.subscribe([&](int x) { seen.push_back(x * 10); });
  ev.subscribe([&](int x) { seen.push_back(x * 100); });
  ev.raise(1);
  EXPECT_EQ(seen, (std::vector<int>{1, 100}));
  Event<> none;
  none.raise();  // no handler: nothing happens

  // Handlers that subscribe while a raise runs (many, so the list would have to grow) are called from
  // the next raise on, and the running handler is not disturbed.
  Event<> grow;
  int later = 0;
  grow.subscribe([&] {
    for (int i = 0; i < 64; ++i) grow.subscribe([&] { ++later; });
    seen.push_back(-1);
  });
  grow.raise();
  EXPECT_EQ(later, 0);
  EXPECT_EQ(grow.count(), 65u);
  Event<>::Token t = 0;
  grow.subscribe([&] { t = grow.subscribe([&] { later += 1000; }); grow.unsubscribe(t); });
  grow.raise();
  EXPECT_EQ(later, 64);
  grow.raise();
  // The first handler added 64 more in the second raise; the subscribe-and-remove one added none.
  EXPECT_EQ(later, 64 + 128);
}

TEST_F(EngineTest, WorldTransformsFollowParents) {
  auto* p = engine.create("P");
  p->setPosition({1, 0, 0});
  p->setEulerAngles({0, 90, 0});
  p->setLocalScale({2, 2, 2});
  auto* c = engine.create("C", p);
  c->setLocalPosition({0, 0, 1});
  EXPECT_NEAR(c->position().x, 3.0f, 1e-5f);  // +Z of a yaw of 90 is +X
  EXPECT_NEAR(c->position().z, 0.0f, 1e-5f);
  c->setParent(nullptr, true);
  EXPECT_NEAR(c->position().x, 3.0f, 1e-5f);
  EXPECT_NEAR(c->localScale().x, 2.0f, 1e-5f);
  const glm::vec3 e = quatToEuler(eulerToQuat({10, 20, 30}));
  EXPECT_NEAR(e.x, 10, 1e-3);
  EXPECT_NEAR(e.y, 20, 1e-3);
  EXPECT_NEAR(e.z, 30, 1e-3);
}

// A chain deeper than the walk's own list of ancestors: every object's world values are bit for bit
// the nested products of its ancestors' local transforms, root first.
TEST_F(EngineTest, WorldTransformsOfADeepChainAreTheNestedProducts) {
  std::vector<GameObject*> chain;
  for (int i = 0; i < 21; ++i) {
    auto* o = engine.create("L" + std::to_string(i), chain.empty() ? nullptr : chain.back());
    const float f = static_cast<float>(i);
    o->setLocalPosition({0.3f * f - 1.0f, 0.7f, -0.11f * f});
    o->setLocalEulerAngles({7.0f * f, 13.0f + f, -5.0f * f});
    o->setLocalScale({1.0f + 0.01f * f, i % 3 == 0 ? -1.0f : 0.98f, 1.03f});
    chain.push_back(o);
  }
  auto local = [](const GameObject& o) {
    glm::mat4 m = glm::mat4_cast(o.localRotation());
    for (int a = 0; a < 3; ++a) m[a] *= o.localScale()[a];
    m[3] = glm::vec4(o.localPosition(), 1.0f);
    return m;
  };
  auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  glm::mat4 world(1.0f);
  glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
  for (std::size_t i = 0; i < chain.size(); ++i) {
    SCOPED_TRACE(i);
    const GameObject& o = *chain[i];
    const glm::vec3 position = i == 0 ? o.localPosition() : glm::vec3(world * glm::vec4(o.localPosition(), 1.0f));
    world = i == 0 ? local(o) : world * local(o);
    rotation = i == 0 ? o.localRotation() : glm::normalize(rotation * o.localRotation());
    EXPECT_TRUE(same(o.localToWorld(), world));
    EXPECT_TRUE(same(o.position(), position));
    EXPECT_TRUE(same(o.rotation(), rotation));
    // Set to where it is, the object keeps its local values to within the inverse's rounding.
    const glm::vec3 localBefore = o.localPosition();
    chain[i]->setPosition(o.position());
    EXPECT_LT(glm::distance(o.localPosition(), localBefore), 1e-3f);
    chain[i]->setLocalPosition(localBefore);
  }
}

// The systems run in the frame's order: physics, the frame step (navigation), animation, tweens, and
// in the tween phase those that read what the tweens moved, the visuals last. Each slot holds the one
// system meant for it, so a system registered in the wrong slot, or one left out, shows here.
template <class T>
bool holds(const Engine& engine, SystemSlot slot) {
  return dynamic_cast<T*>(engine.systemIn(slot)) != nullptr;
}

TEST_F(EngineTest, SystemsRunInTheFramesOrderOneASlot) {
  EXPECT_TRUE(holds<PhysicsWorld>(engine, SystemSlot::Physics));
  EXPECT_TRUE(holds<EventSystem>(engine, SystemSlot::Pointer));
  EXPECT_TRUE(holds<NavigationSystem>(engine, SystemSlot::Navigation));
  EXPECT_TRUE(holds<AnimationSystem>(engine, SystemSlot::Animation));
  EXPECT_TRUE(holds<Tweener>(engine, SystemSlot::Tweens));
  EXPECT_TRUE(holds<AudioSystem>(engine, SystemSlot::Audio));
  EXPECT_TRUE(holds<CameraDirector>(engine, SystemSlot::Camera));
  EXPECT_TRUE(holds<VisualRegistry>(engine, SystemSlot::Visuals));
  // The phases that share systems walk them in slot order: the enum's order is the frame's.
  static_assert(SystemSlot::Physics < SystemSlot::Navigation && SystemSlot::Navigation < SystemSlot::Animation &&
                SystemSlot::Animation < SystemSlot::Tweens && SystemSlot::Tweens < SystemSlot::Camera &&
                SystemSlot::Camera < SystemSlot::Visuals);
  EXPECT_THROW(Engine::registerSystem(SystemSlot::Tweens, [](Engine&) { return std::unique_ptr<EngineSystem>(); }),
               std::logic_error);
}

}  // namespace
}  // namespace bg
