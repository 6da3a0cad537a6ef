// What the renderer costs in a real window: the busy Bee Glade of tests/support/BusyScene.h drawn in
// a desktop OpenGL window, one frame per iteration (the frame, its drawing and the buffer swap), and
// the draw calls of each frame. The argument scales the content: 1 is 100 customers and 300 pieces, 10 is
// ten times that on ten copies of the glade's world side by side (the camera follows the player on the
// first); the draw calls should not grow with it (one instanced call per mesh kind and pass).
//
// Run under a display (scripts/bench starts it under xvfb-run): there the GL driver is Mesa's software
// rasteriser, so the frame time is a figure to watch from run to run, not a phone's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/core/Engine.h"
#include "render/GameWindow.h"
#include "support/BusyScene.h"

namespace bg {
namespace {

void BM_WindowBusyFrame(benchmark::State& state) {
  if (!windowAvailable()) {
    state.SkipWithError("no display to open a window on");
    return;
  }
  const int scale = static_cast<int>(state.range(0));
  test::BusyScene scene(scale, "bench-window");
  Engine& engine = scene.engine;
  std::unique_ptr<GameWindow> window;
  try {
    window = std::make_unique<GameWindow>(engine, false);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  for (int i = 0; i < 10; ++i) {  // the driver compiles its shaders and fills its caches
    window->pollEvents();
    engine.runFrame(test::BusyScene::kFrame);
    window->present();
  }
  engine.timePhases = true;
  double render = 0.0, present = 0.0;
  int fewest = 1 << 30, most = 0;
  for (auto _ : state) {
    window->pollEvents();
    engine.runFrame(test::BusyScene::kFrame);
    const auto start = std::chrono::steady_clock::now();
    window->present();
    present += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    render += engine.phaseTimes()[FramePhase::Render];
    fewest = std::min(fewest, window->drawCalls());
    most = std::max(most, window->drawCalls());
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["render_us"] = render / frames * 1e6;
  state.counters["present_us"] = present / frames * 1e6;
  state.counters["draws_min"] = fewest;
  state.counters["draws_max"] = most;
  state.counters["objects"] = static_cast<double>(engine.objectCount());
}
// A fixed count of frames: each run builds its crowd anew, which takes longer than the frames themselves.
BENCHMARK(BM_WindowBusyFrame)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(12);

}  // namespace
}  // namespace bg
