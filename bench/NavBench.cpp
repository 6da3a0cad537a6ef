// What navigation costs: building the navigation mesh of each level as shipped (paid once per scene
// load, and once per scene at start-up), and one frame of a crowd pacing across a 40 x 60 m island with
// rocks. A busy level holds a few dozen customers; the frame budget is 16.7 ms.
#include <benchmark/benchmark.h>

#include <Recast.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"
#include "platform/nav/DistanceStages.h"
#include "platform/nav/HeightfieldFilters.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/NavigationSystem.h"
#include "platform/physics/BoxCollider.h"
#include "support/NavYard.h"

namespace bg {
namespace {

const std::filesystem::path kLevels = std::filesystem::path(BREWGROVE_SOURCE_DIR) / "levels";

void BM_NavMeshBuild(benchmark::State& state, int scene) {
  Engine engine;
  JsonSceneSource source(kLevels, kLevels / "build.json");
  const std::vector<GameObject*> roots = source.build(engine, scene);
  NavigationSystem& nav = *NavigationSystem::of(engine);
  for (auto _ : state) nav.sceneBuilt(roots);
  state.counters["polygons"] = nav.mesh() ? nav.mesh()->polygonCount() : 0;
  for (auto* r : roots) engine.destroyImmediate(r);
}

// The erosion and the distance field of a level's mesh build, ours against Recast's, on the compact
// heightfield the build makes (its areas restored before each run).
void BM_NavDistanceStages(benchmark::State& state, int scene, bool ours) {
  Engine engine;
  JsonSceneSource source(kLevels, kLevels / "build.json");
  const std::vector<GameObject*> roots = source.build(engine, scene);
  const NavMeshInput in = NavigationSystem::of(engine)->meshInput(roots);
  for (auto* r : roots) engine.destroyImmediate(r);
  rcContext ctx(false);
  rcHeightfield* hf = rcAllocHeightfield();
  rcCompactHeightfield* chf = rcAllocCompactHeightfield();
  nav::GridSettings g;
  const bool built = nav::rasterizedInput(in, *hf, g) &&
                     nav::filterAndBuildCompact(&ctx, g.walkableHeight, g.walkableClimb, *hf, *chf);
  rcFreeHeightField(hf);
  if (!built) {
    state.SkipWithError("no compact heightfield");
    rcFreeCompactHeightfield(chf);
    return;
  }
  const int radius = g.walkableRadius;
  const std::vector<unsigned char> areas(chf->areas, chf->areas + chf->spanCount);
  for (auto _ : state) {
    std::memcpy(chf->areas, areas.data(), areas.size());
    const bool ok = ours ? nav::erodeAndBuildDistanceField(&ctx, radius, *chf)
                         : rcErodeWalkableArea(&ctx, radius, *chf) && rcBuildDistanceField(&ctx, *chf);
    benchmark::DoNotOptimize(ok);
  }
  state.counters["spans"] = chf->spanCount;
  rcFreeCompactHeightfield(chf);
}

// One benchmark per scene of the build list, named after the scene.
const bool kSceneBenchmarks = [] {
  try {
    Engine engine;
    JsonSceneSource source(kLevels, kLevels / "build.json");
    for (int i = 0; i < source.count(); ++i)
      benchmark::RegisterBenchmark(("BM_NavMeshBuild/" + source.name(i)).c_str(), BM_NavMeshBuild, i)
          ->Unit(benchmark::kMillisecond);
    for (int i = 0; i < source.count(); ++i)
      for (const bool ours : {true, false})
        benchmark::RegisterBenchmark(("BM_NavDistanceStages/" + source.name(i) + (ours ? "/ours" : "/recast")).c_str(),
                                     BM_NavDistanceStages, i, ours)
            ->Unit(benchmark::kMicrosecond);
  } catch (const std::exception&) {
    // No levels beside the build: the crowd benchmarks still run.
  }
  return true;
}();

void BM_CrowdStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Engine engine;
  test::navFloor(engine, 40, 60);
  for (int i = 0; i < 8; ++i)
    test::navRock(engine, {-14.0f + 4.0f * static_cast<float>(i), 1, static_cast<float>(i % 3) * 8.0f - 8.0f});
  // Agents start spread over the south half and pace to mirrored points in the north half and back.
  std::vector<NavMeshAgent*> agents;
  const int perRow = 36;
  for (int i = 0; i < n; ++i) {
    GameObject* o = engine.create("Customer");
    const float x = -17.5f + 1.0f * static_cast<float>(i % perRow);
    const float z = -28.0f + 1.0f * static_cast<float>(i / perRow);
    o->setPosition({x, 0, z});
    agents.push_back(o->add<NavMeshAgent>());
    agents.back()->setDestination({-x, 0, -z});
  }
  for (int i = 0; i < 30; ++i) {
    engine.runFrame(1.0f / 60.0f);
    test::turnBackArrived(agents);
  }
  for (auto _ : state) {
    engine.runFrame(1.0f / 60.0f);
    test::turnBackArrived(agents);
  }
  state.counters["walking"] = NavigationSystem::of(engine)->agentsWalking();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CrowdStep)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bg
