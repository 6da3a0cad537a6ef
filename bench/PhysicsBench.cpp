// What a physics step costs, against Bullet's dynamic-tree broad phase doing the same work.
//
// The scene: N moving spheres and capsules (a quarter of them triggers, the rest solid rigid bodies)
// among 2N static boxes, turned every which way, half of them triggers, on a square sized so that a
// mover meets the same number of neighbours whatever N. The boxes go on as densely on a band around the
// square, so that the movers near its edge (a third of them at N = 64) meet as many as the rest: else a
// small crowd has less to do per mover, and the step would seem to grow faster than the crowd. Each
// step the bodies move, solid bodies are pushed out of solid boxes (the contacts), and the trigger
// pairs are found. A row steps several such layouts in turn (see layoutsFor).
//
// Ours is a whole engine step. Bullet's peer moves the same objects the same way, pushes them with the
// same contact code against its static tree, updates its proxies, lets btDbvtBroadphase find the
// candidate pairs and answers each with the same exact shape test. Before timing, both run the same
// steps side by side and must agree on every pair and every position, or the benchmark fails.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/ShapeGeometry.h"
#include "platform/physics/SphereCollider.h"

namespace bg {
namespace {

// A fixed sequence, so every run lays out the same scene.
struct Lcg {
  std::uint32_t s = 12345;
  float next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
  }
};

/// Layout 0 is the one these rows have always stepped; the others start the sequence elsewhere.
Lcg lcgFor(int layout) {
  Lcg r;
  if (layout > 0) {
    std::uint32_t x = static_cast<std::uint32_t>(layout) * 0x9E3779B9u;
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    r.s = x;
  }
  return r;
}

// One random layout of a small crowd is no fair sample: how many of 64 movers stand in boxes and are
// pushed out (the costliest work of a step) varies from layout to layout, and with it the instructions
// a step spends per mover (3,200 to 4,160 over eight layouts of 64, 3,430 to 3,640 over eight of
// 1024; the first layout of 64 was the lightest), so a row's figure, and the scaling ratios with it,
// told as much about the layout as about the step. Each count is therefore timed over layouts holding
// this many movers between them (one layout from 4096 movers up).
constexpr int kMoversPerRow = 4096;
int layoutsFor(int movers) { return std::max(1, kMoversPerRow / movers); }

struct Scene {
  Engine engine;
  std::vector<Collider*> colliders;  // statics first, then movers, in creation order
  std::vector<Rigidbody*> bodies;
  int statics = 0;
};

float sideFor(int count) { return 3.0f * std::sqrt(static_cast<float>(count)); }

// The boxes go on past the movers' square, as densely, for this far: wider than a mover strays from
// where it starts plus what it can touch, so a mover at the edge meets as many as one in the middle.
constexpr float kBand = 6.0f;

/// `statics` boxes on the square of `side` (m), and as many again per area on the band around it.
void build(Scene& s, int movers, int statics, float side, int layout = 0) {
  Lcg r = lcgFor(layout);
  const float outer = side + 2.0f * kBand;
  s.statics = static_cast<int>(std::lround(static_cast<double>(statics) * outer * outer / (side * side)));
  for (int i = 0; i < s.statics; ++i) {
    auto* o = s.engine.create("Box");
    o->setPosition({r.next() * outer - kBand, 0.5f, r.next() * outer - kBand});
    o->setEulerAngles({0.0f, r.next() * 360.0f, 0.0f});
    auto* b = o->add<BoxCollider>();
    b->size = glm::vec3(1.0f + r.next(), 1.0f + r.next(), 1.0f + r.next());
    b->trigger = i % 2 == 0;
    s.colliders.push_back(b);
  }
  for (int i = 0; i < movers; ++i) {
    const bool capsule = i % 2 == 1;
    auto* o = s.engine.create(capsule ? "Walker" : "Ball");
    o->setPosition({r.next() * side, capsule ? 0.9f : 0.5f, r.next() * side});
    Collider* c = nullptr;
    if (capsule) {
      auto* cap = o->add<CapsuleCollider>();
      cap->radius = 0.4f;
      cap->height = 1.8f;
      c = cap;
    } else {
      c = o->add<SphereCollider>();
      static_cast<SphereCollider*>(c)->radius = 0.5f;
    }
    c->trigger = i % 4 == 0;
    auto* rb = o->add<Rigidbody>();
    rb->useGravity = false;
    rb->velocity = {r.next() * 4.0f - 2.0f, 0.0f, r.next() * 4.0f - 2.0f};
    s.colliders.push_back(c);
    s.bodies.push_back(rb);
  }
  s.engine.runFrame(Time::kPhysicsStep);  // classifies the statics into the grid
}

/// Turns everyone back now and then, so the crowd stays among the boxes however long the run.
void turnBack(Scene& s, int& frame) {
  if (++frame % 100 == 0)
    for (auto* b : s.bodies) b->velocity = -b->velocity;
}

using PairList = std::vector<std::pair<int, int>>;

std::unordered_map<const Collider*, int> indexOf(const Scene& s) {
  std::unordered_map<const Collider*, int> out;
  for (std::size_t i = 0; i < s.colliders.size(); ++i) out[s.colliders[i]] = static_cast<int>(i);
  return out;
}

PairList ourPairs(Scene& s, const std::unordered_map<const Collider*, int>& index) {
  PairList out;
  PhysicsWorld::of(s.engine)->forEachTriggerPair([&](const Collider& a, const Collider& b) {
    const int i = index.at(&a), j = index.at(&b);
    out.emplace_back(std::min(i, j), std::max(i, j));
  });
  std::sort(out.begin(), out.end());
  return out;
}

btVector3 bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }

// The same step over Bullet's broad phase. Filter groups let Bullet drop static-static and solid-solid
// candidates itself, as a Bullet game would, so it only hands over pairs that could be trigger pairs.
class BulletPeer {
 public:
  enum Group : int { kStaticTrigger = 1, kStaticSolid = 2, kMovingTrigger = 4, kMovingSolid = 8 };
  static int maskOf(Group g) {
    switch (g) {
      case kStaticTrigger: return kMovingTrigger | kMovingSolid;
      case kStaticSolid: return kMovingTrigger;
      case kMovingTrigger: return kStaticTrigger | kStaticSolid | kMovingTrigger | kMovingSolid;
      case kMovingSolid: return kStaticTrigger | kMovingTrigger;
    }
    return 0;
  }

  explicit BulletPeer(Scene& s) : s_(s) {
    items_.resize(s.colliders.size());
    for (std::size_t i = 0; i < s.colliders.size(); ++i) {
      Item& it = items_[i];
      it.collider = s.colliders[i];
      it.shape = it.collider->worldShape();
      const Bounds b = it.shape.bounds();
      const bool moving = i >= static_cast<std::size_t>(s.statics);
      const Group g = it.collider->trigger ? (moving ? kMovingTrigger : kStaticTrigger)
                                           : (moving ? kMovingSolid : kStaticSolid);
      it.proxy = broadphase_.createProxy(bt(b.min), bt(b.max), BOX_SHAPE_PROXYTYPE, reinterpret_cast<void*>(i), g,
                                         maskOf(g), nullptr);
    }
    // Proxies that have not moved for a couple of updates settle into Bullet's fixed tree.
    for (int k = 0; k < 3; ++k) {
      for (std::size_t i = static_cast<std::size_t>(s.statics); i < items_.size(); ++i) updateProxy(i);
      broadphase_.calculateOverlappingPairs(nullptr);
    }
  }

  void step(float dt) {
    for (Rigidbody* rb : s_.bodies) {
      GameObject& o = rb->gameObject();
      o.setPosition(o.position() + rb->velocity * dt);
    }
    for (std::size_t i = static_cast<std::size_t>(s_.statics); i < items_.size(); ++i) {
      if (!items_[i].collider->trigger) pushOut(i);
      updateProxy(i);
    }
    broadphase_.calculateOverlappingPairs(nullptr);
    pairs_.clear();
    const btBroadphasePairArray& found = broadphase_.getOverlappingPairCache()->getOverlappingPairArray();
    for (int k = 0; k < found.size(); ++k) {
      // The earlier collider first, as ours does: shapes that just touch may read differently otherwise.
      const int i = indexOf(found[k].m_pProxy0), j = indexOf(found[k].m_pProxy1);
      const int a = std::min(i, j), b = std::max(i, j);
      if (shapesOverlap(items_[static_cast<std::size_t>(a)].shape, items_[static_cast<std::size_t>(b)].shape))
        pairs_.emplace_back(a, b);
    }
  }

  PairList pairs() const {
    PairList out = pairs_;
    std::sort(out.begin(), out.end());
    return out;
  }
  std::size_t pairCount() const { return pairs_.size(); }

 private:
  struct Item {
    Collider* collider = nullptr;
    btBroadphaseProxy* proxy = nullptr;
    WorldShape shape;
  };
  /// The deepest contact with a static solid box, as our step finds it.
  struct Deepest : btDbvt::ICollide {
    BulletPeer* peer = nullptr;
    const WorldShape* shape = nullptr;
    Contact contact;
    int deepest = 0;
    bool found = false;
    void Process(const btDbvtNode* leaf) override {
      const int index = indexOf(static_cast<btBroadphaseProxy*>(leaf->data));
      const Item& st = peer->items_[static_cast<std::size_t>(index)];
      if (st.collider->trigger || st.collider->gameObject().pendingDestroy()) return;
      const Contact c = shapeContact(*shape, st.shape);
      if (c.separation < contact.separation || (found && c.separation == contact.separation && index < deepest)) {
        contact = c;
        deepest = index;
        found = true;
      }
    }
  };

  static int indexOf(const btBroadphaseProxy* p) {
    return static_cast<int>(reinterpret_cast<std::uintptr_t>(p->m_clientObject));
  }

  void updateProxy(std::size_t i) {
    Item& it = items_[i];
    it.shape = it.collider->worldShape();
    const Bounds b = it.shape.bounds();
    broadphase_.setAabb(it.proxy, bt(b.min), bt(b.max), nullptr);
  }

  void pushOut(std::size_t i) {
    Rigidbody* rb = s_.bodies[i - static_cast<std::size_t>(s_.statics)];
    WorldShape shape = items_[i].collider->worldShape();
    for (int pass = 0; pass < 2; ++pass) {
      Deepest d;
      d.peer = this;
      d.shape = &shape;
      d.contact.separation = 0.0f;
      const Bounds area = shape.bounds();
      const btDbvtVolume volume = btDbvtVolume::FromMM(bt(area.min), bt(area.max));
      broadphase_.m_sets[btDbvtBroadphase::FIXED_SET].collideTVNoStackAlloc(
          broadphase_.m_sets[btDbvtBroadphase::FIXED_SET].m_root, volume, stack_, d);
      if (!d.found) break;
      const glm::vec3 push = d.contact.normal * -d.contact.separation;
      GameObject& o = rb->gameObject();
      o.setPosition(o.position() + push);
      const float into = glm::dot(rb->velocity, d.contact.normal);
      if (into < 0.0f) rb->velocity -= d.contact.normal * into;
      shape = shape.translated(push);
    }
  }

  Scene& s_;
  btDbvtBroadphase broadphase_;
  btAlignedObjectArray<const btDbvtNode*> stack_;
  std::vector<Item> items_;
  std::vector<std::pair<int, int>> pairs_;
};

std::string str(const glm::vec3& v) {
  return std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z);
}

std::string firstOf(const PairList& from, const PairList& without, const Scene& s) {
  PairList only;
  std::set_difference(from.begin(), from.end(), without.begin(), without.end(), std::back_inserter(only));
  if (only.empty()) return "none";
  auto at = [&](int i) { return str(s.colliders[static_cast<std::size_t>(i)]->gameObject().position()); };
  return std::to_string(only.size()) + ", first " + std::to_string(only[0].first) + " at " + at(only[0].first) +
         " with " + std::to_string(only[0].second) + " at " + at(only[0].second);
}

/// Runs ours and the peer side by side on one layout; returns what first differs, or nothing.
std::string compare(int movers, int layout) {
  Scene ours, theirs;
  build(ours, movers, 2 * movers, sideFor(movers), layout);
  build(theirs, movers, 2 * movers, sideFor(movers), layout);
  BulletPeer peer(theirs);
  const auto index = indexOf(ours);
  int frameA = 0, frameB = 0;
  for (int step = 0; step < 120; ++step) {
    turnBack(ours, frameA);
    turnBack(theirs, frameB);
    ours.engine.runFrame(Time::kPhysicsStep);
    peer.step(Time::kPhysicsStep);
    const std::string when = "at step " + std::to_string(step) + ": ";
    for (std::size_t i = 0; i < ours.bodies.size(); ++i) {
      const glm::vec3 a = ours.bodies[i]->gameObject().position(), b = theirs.bodies[i]->gameObject().position();
      if (a != b) return "positions differ " + when + "body " + std::to_string(i) + " " + str(a) + " vs " + str(b);
    }
    if (const PairList a = ourPairs(ours, index), b = peer.pairs(); a != b)
      return "pairs differ " + when + "only ours " + firstOf(a, b, ours) + "; only Bullet's " + firstOf(b, a, ours);
  }
  return {};
}

/// Every layout of a row, each with its own count of steps for turnBack.
struct Layouts {
  std::vector<std::unique_ptr<Scene>> scenes;
  std::vector<int> frames;
  explicit Layouts(int movers) {
    for (int k = 0; k < layoutsFor(movers); ++k) {
      scenes.push_back(std::make_unique<Scene>());
      build(*scenes.back(), movers, 2 * movers, sideFor(movers), k);
    }
    frames.assign(scenes.size(), 0);
  }
};

/// Steps one layout for a block of steps, then the next. The switch and two steps that bring the next
/// layout's data back into the caches are not timed: each layout is timed as a lone scene runs, warm.
template <class Step>
void stepLayouts(benchmark::State& state, int count, Step&& step) {
  constexpr int kBlock = 50;
  int layout = 0, inBlock = 0;
  for (auto _ : state) {
    if (inBlock == kBlock) {
      state.PauseTiming();
      layout = (layout + 1) % count;
      step(layout);
      step(layout);
      inBlock = 0;
      state.ResumeTiming();
    }
    step(layout);
    ++inBlock;
  }
}

void BM_PhysicsStepByMovers(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Layouts l(n);
  stepLayouts(state, static_cast<int>(l.scenes.size()), [&](int k) {
    turnBack(*l.scenes[k], l.frames[k]);
    l.scenes[k]->engine.runFrame(Time::kPhysicsStep);
  });
  std::size_t pairs = 0;
  for (const auto& s : l.scenes) pairs += PhysicsWorld::of(s->engine)->triggerPairCount();
  state.counters["pairs"] = static_cast<double>(pairs) / static_cast<double>(l.scenes.size());
  state.counters["layouts"] = static_cast<double>(l.scenes.size());
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PhysicsStepByMovers)->RangeMultiplier(4)->Range(64, 16384)->Complexity(benchmark::oN);

void BM_BulletBroadPhaseByMovers(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (int k = 0; k < layoutsFor(n); ++k)
    if (const std::string diff = compare(n, k); !diff.empty()) {
      state.SkipWithError(("Bullet and ours disagree on layout " + std::to_string(k) + ": " + diff).c_str());
      return;
    }
  Layouts l(n);
  std::vector<std::unique_ptr<BulletPeer>> peers;
  for (const auto& s : l.scenes) peers.push_back(std::make_unique<BulletPeer>(*s));
  stepLayouts(state, static_cast<int>(l.scenes.size()), [&](int k) {
    turnBack(*l.scenes[k], l.frames[k]);
    peers[k]->step(Time::kPhysicsStep);
  });
  std::size_t pairs = 0;
  for (const auto& p : peers) pairs += p->pairCount();
  state.counters["pairs"] = static_cast<double>(pairs) / static_cast<double>(peers.size());
  state.counters["layouts"] = static_cast<double>(peers.size());
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BulletBroadPhaseByMovers)->RangeMultiplier(4)->Range(64, 16384)->Complexity(benchmark::oN);

// The same 256 movers in an ever larger level: the step should barely notice.
void BM_PhysicsStepByStatics(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0));
  Scene s;
  build(s, 256, m, sideFor(m));
  int frame = 0;
  for (auto _ : state) {
    turnBack(s, frame);
    s.engine.runFrame(Time::kPhysicsStep);
  }
}
BENCHMARK(BM_PhysicsStepByStatics)->RangeMultiplier(4)->Range(1024, 65536);

}  // namespace
}  // namespace bg
