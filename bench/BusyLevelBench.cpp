// What a busy frame of the heaviest level costs: Bee Glade loaded from its file with every area bought,
// a crowd of customers walking, pieces in flight, every station working and the HUD's counters moving
// (tests/support/BusyLevel.h), then one headless frame per iteration. The counters split the frame by the
// phases of the frame order (µs a frame). The argument scales the content: 1 is 100 customers and 300
// pieces, 10 is ten times that on ten copies of the glade's world side by side (the crowd as dense as
// at 1), the growth figure. The crowded frame puts ten times the crowd on the one island instead: a
// jam that grows as it forms, a stress figure only.
#include <benchmark/benchmark.h>

#include <string>

#include "support/BusyScene.h"
#include "platform/core/Engine.h"
#include "platform/physics/PhysicsWorld.h"

namespace bg {
namespace {

constexpr float kFrame = test::BusyScene::kFrame;

constexpr struct {
  FramePhase phase;
  const char* name;
} kPhases[] = {{FramePhase::FirstFrame, "firstFrame"}, {FramePhase::Physics, "physics"},
               {FramePhase::EveryFrame, "everyFrame"}, {FramePhase::Routines, "routines"},
               {FramePhase::Animation, "animation"},   {FramePhase::Tweens, "tweens"},
               {FramePhase::EndOfFrame, "endOfFrame"}};

void runBusyFrames(benchmark::State& state, test::BusyScene::Ground ground) {
  const int scale = static_cast<int>(state.range(0));
  test::BusyScene scene(scale, "bench-busy", ground);
  Engine& engine = scene.engine;
  engine.timePhases = true;
  double sums[std::size(kPhases)] = {};
  for (auto _ : state) {
    engine.runFrame(kFrame);
    for (std::size_t i = 0; i < std::size(kPhases); ++i) sums[i] += engine.phaseTimes()[kPhases[i].phase];
  }
  const double frames = static_cast<double>(state.iterations());
  for (std::size_t i = 0; i < std::size(kPhases); ++i)
    state.counters[std::string(kPhases[i].name) + "_us"] = sums[i] / frames * 1e6;
  state.counters["walking"] = scene.busy->walkingCustomers();
  state.counters["objects"] = static_cast<double>(engine.objectCount());
  if (auto* world = PhysicsWorld::of(engine)) {
    state.counters["movers"] = static_cast<double>(world->movingCount());
    state.counters["pairs"] = static_cast<double>(world->triggerPairCount());
  }
  if (scene.busy->walkingCustomers() < 90 * scale)
    state.SkipWithError(("only " + std::to_string(scene.busy->walkingCustomers()) + " customers walking").c_str());
}

void BM_BusyLevelFrame(benchmark::State& state) { runBusyFrames(state, test::BusyScene::Ground::Tiled); }
BENCHMARK(BM_BusyLevelFrame)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_BusyLevelCrowdedFrame(benchmark::State& state) { runBusyFrames(state, test::BusyScene::Ground::OneIsland); }
BENCHMARK(BM_BusyLevelCrowdedFrame)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bg
