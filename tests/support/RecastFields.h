// What the tests of the navigation mesh's own stages share: owners for Recast's heightfields that free
// them as the library does, and the mesh input of every shipped level, gathered as the game gathers it.
#pragma once

#include <Recast.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavigationSystem.h"

namespace bg::test {

struct HeightfieldFree {
  void operator()(rcHeightfield* h) const { rcFreeHeightField(h); }
};
using Heightfield = std::unique_ptr<rcHeightfield, HeightfieldFree>;
struct CompactFree {
  void operator()(rcCompactHeightfield* c) const { rcFreeCompactHeightfield(c); }
};
using Compact = std::unique_ptr<rcCompactHeightfield, CompactFree>;

inline int spanCount(const rcHeightfield& hf) {
  int n = 0;
  for (int i = 0; i < hf.width * hf.height; ++i)
    for (const rcSpan* s = hf.spans[i]; s; s = s->next) ++n;
  return n;
}

struct LevelInput {
  std::string name;
  NavMeshInput input;
};

/// Every scene of the shipped build, built and taken down again, with what its mesh is built from.
inline std::vector<LevelInput> shippedLevelInputs() {
  const std::filesystem::path levels = std::filesystem::path(BREWGROVE_SOURCE_DIR) / "levels";
  Engine engine;
  JsonSceneSource source(levels, levels / "build.json");
  std::vector<LevelInput> out;
  for (int scene = 0; scene < source.count(); ++scene) {
    const std::vector<GameObject*> roots = source.build(engine, scene);
    out.push_back({source.name(scene), NavigationSystem::of(engine)->meshInput(roots)});
    for (auto* r : roots) engine.destroyImmediate(r);
  }
  return out;
}

}  // namespace bg::test
