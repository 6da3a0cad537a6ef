// What a busy frame of the heaviest level costs: Bee Glade loaded from its file with every area bought,
// a crowd of customers walking, pieces in flight, every station working and the HUD's counters moving
// (tests/support/BusyLevel.h), then one headless frame per iteration. The counters split the frame by the
// phases of the frame order (µs a frame). The argument scales the crowd: 1 is 100 customers and 300
// pieces, 10 is ten times that.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/BusyLevel.h"
#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/services/PreferenceStore.h"

namespace bg {
namespace {

namespace fs = std::filesystem;

const fs::path kLevels = fs::path(BREWGROVE_SOURCE_DIR) / "levels";
constexpr int kBeeGlade = 2;
constexpr float kFrame = 1.0f / 60.0f;

struct BusyScene {
  fs::path save = fs::temp_directory_path() / ("brewgrove-bench-busy-" + std::to_string(::getpid()));
  std::unique_ptr<PreferenceStore> prefs;
  Engine engine;
  BusyLevel* busy = nullptr;

  explicit BusyScene(int scale) {
    fs::remove_all(save);
    fs::create_directories(save);
    prefs = std::make_unique<PreferenceStore>(save);
    BusyLevel::BuyEveryArea(*prefs, kLevels / "scenes" / "BeeGlade.json");
    engine.setPrefs(prefs.get());
    engine.setSceneSource(std::make_unique<JsonSceneSource>(kLevels, kLevels / "build.json"));
    engine.loadScene(kBeeGlade);
    for (int i = 0; i < 90; ++i) engine.runFrame(kFrame);  // the menu fades, the level starts
    busy = BusyLevel::Start(engine, 100 * scale, 300 * scale);
    for (int i = 0; i < 900; ++i) engine.runFrame(kFrame);  // the crowd lands and spreads out
  }
  ~BusyScene() {
    std::error_code ec;
    fs::remove_all(save, ec);
  }
};

constexpr struct {
  FramePhase phase;
  const char* name;
} kPhases[] = {{FramePhase::FirstFrame, "firstFrame"}, {FramePhase::Physics, "physics"},
               {FramePhase::EveryFrame, "everyFrame"}, {FramePhase::Routines, "routines"},
               {FramePhase::Animation, "animation"},   {FramePhase::Tweens, "tweens"},
               {FramePhase::EndOfFrame, "endOfFrame"}};

void BM_BusyLevelFrame(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  BusyScene scene(scale);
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
BENCHMARK(BM_BusyLevelFrame)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bg
