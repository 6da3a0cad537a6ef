// What a clone of a level's template costs, made and destroyed again (with the frame that destroys it):
// built anew from the template's file each time, or made of the clone destroyed before it (the clone
// pool, src/platform/core/ClonePool.h). The template is the money piece the money points drop by the
// dozen, from the shipped levels folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "frame/GM.h"
#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"

namespace bg {
namespace {

namespace fs = std::filesystem;

void BM_CloneMadeAndDestroyed(benchmark::State& state) {
  const bool recycle = state.range(0) != 0;
  // A levels folder of one scene whose GM names the money piece: nothing else runs in its frames.
  const fs::path dir = fs::temp_directory_path() / ("brewgrove-bench-clone-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "templates/trade");
  fs::create_directories(dir / "scenes");
  fs::copy_file(fs::path(BREWGROVE_SOURCE_DIR) / "levels/templates/trade/MoneyPiece.json",
                dir / "templates/trade/MoneyPiece.json");
  std::ofstream(dir / "build.json") << R"({"scenes": ["scenes/S.json"]})";
  std::ofstream(dir / "scenes/S.json")
      << R"({"name": "S", "objects": [{"name": "GM", "components": [{"type": "GM", "woodObject": "templates/trade/MoneyPiece.json"}]}]})";
  {
    Engine engine;
    engine.recycleClones = recycle;
    engine.setSceneSource(std::make_unique<JsonSceneSource>(dir, dir / "build.json"));
    engine.loadScene(0);
    engine.runFrame(1.0f / 60.0f);
    const Template& piece = *GM::instance->woodObject.get();
    for (auto _ : state) {
      engine.destroy(engine.instantiate(piece, {1, 0, 1}, glm::quat(1, 0, 0, 0)));
      engine.runFrame(1.0f / 60.0f);
    }
    state.counters["kept"] = static_cast<double>(engine.keptClones());
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_CloneMadeAndDestroyed)->ArgName("recycled")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bg
