// What a physics step costs: moving spheres among static boxes and trigger volumes. The static ones sit
// in the grid once and never meet each other, so a step grows with the movers, not with the level.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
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

struct Scene {
  Engine engine;
  std::vector<Rigidbody*> bodies;
};

// `movers` spheres and `statics` boxes (half solid, half triggers) on a square sized for the movers, so
// that a mover meets the same number of neighbours whatever their count.
void build(Scene& s, int movers, int statics, float side) {
  Lcg r;
  for (int i = 0; i < statics; ++i) {
    auto* o = s.engine.create("Box");
    o->setPosition({r.next() * side, 0.5f, r.next() * side});
    auto* b = o->add<BoxCollider>();
    b->size = glm::vec3(1.0f + r.next());
    b->trigger = i % 2 == 0;
  }
  for (int i = 0; i < movers; ++i) {
    auto* o = s.engine.create("Ball");
    o->setPosition({r.next() * side, 0.5f, r.next() * side});
    o->add<SphereCollider>()->radius = 0.5f;
    auto* rb = o->add<Rigidbody>();
    rb->useGravity = false;
    rb->velocity = {r.next() * 4.0f - 2.0f, 0.0f, r.next() * 4.0f - 2.0f};
    s.bodies.push_back(rb);
  }
  s.engine.runFrame(Time::kPhysicsStep);  // classifies the statics into the grid
}

void run(benchmark::State& state, Scene& s) {
  int frame = 0;
  for (auto _ : state) {
    // Turn everyone back now and then, so the crowd stays among the boxes however long the run.
    if (++frame % 100 == 0)
      for (auto* b : s.bodies) b->velocity = -b->velocity;
    s.engine.runFrame(Time::kPhysicsStep);
  }
  state.counters["pairs"] = static_cast<double>(PhysicsWorld::of(s.engine)->triggerPairCount());
}

void BM_PhysicsStepByMovers(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Scene s;
  build(s, n, 2 * n, 3.0f * std::sqrt(static_cast<float>(n)));
  run(state, s);
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PhysicsStepByMovers)->RangeMultiplier(4)->Range(64, 16384)->Complexity(benchmark::oN);

// The same 256 movers in an ever larger level: the step should barely notice.
void BM_PhysicsStepByStatics(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0));
  Scene s;
  build(s, 256, m, 3.0f * std::sqrt(static_cast<float>(m)));
  run(state, s);
}
BENCHMARK(BM_PhysicsStepByStatics)->RangeMultiplier(4)->Range(1024, 65536);

}  // namespace
}  // namespace bg
