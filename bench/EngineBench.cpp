// What a frame costs: the engine visits only live components that override a per-frame hook, so a
// scene full of sleeping props costs what its few awake components cost.
#include <benchmark/benchmark.h>

#include "platform/core/Engine.h"

namespace bg {
namespace {

struct Spinner : Component {
  float angle = 0;
  void everyFrame() override { angle += engine().time().deltaTime; }
};
struct Prop : Component {};

struct Waiter : Component {
  Routine wait() {
    for (;;) co_await seconds(0.25);
  }
};

void BM_FrameWithSleepingProps(benchmark::State& state) {
  Engine engine;
  const int props = static_cast<int>(state.range(0));
  for (int i = 0; i < props; ++i) engine.create("Prop")->add<Prop>();
  for (int i = 0; i < 100; ++i) engine.create("Spinner")->add<Spinner>();
  engine.runFrame(1.0f / 60.0f);
  for (auto _ : state) engine.runFrame(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameWithSleepingProps)->Arg(100)->Arg(10000)->Arg(100000);

void BM_FrameWithWaitingRoutines(benchmark::State& state) {
  Engine engine;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    auto* w = engine.create("W")->add<Waiter>();
    w->begin(w->wait());
  }
  for (auto _ : state) engine.runFrame(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FrameWithWaitingRoutines)->Arg(1000)->Arg(10000);

}  // namespace
}  // namespace bg
