// What the tests of the navigation mesh's own stages share: owners for Recast's heightfields that free
// them as the library does, copies of a compact heightfield to run two stages on, small compact fields
// built by the library from spans a test lays down, and the mesh input of every shipped level,
// gathered as the game gathers it.
#pragma once

#include <gtest/gtest.h>

#include <Recast.h>
#include <RecastAlloc.h>

#include <cstddef>
#include <cstring>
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

/// `n` items of `from` in the library's own memory (nullptr stays nullptr).
template <class T>
T* copyOf(const T* from, int n) {
  if (!from) return nullptr;
  auto* to = static_cast<T*>(rcAlloc(sizeof(T) * static_cast<std::size_t>(n), RC_ALLOC_PERM));
  std::memcpy(to, from, sizeof(T) * static_cast<std::size_t>(n));
  return to;
}

// A copy in the library's own memory, so that rcFreeCompactHeightfield frees it.
inline Compact copyOf(const rcCompactHeightfield& c) {
  Compact o(rcAllocCompactHeightfield());
  o->width = c.width, o->height = c.height, o->spanCount = c.spanCount;
  o->walkableHeight = c.walkableHeight, o->walkableClimb = c.walkableClimb, o->borderSize = c.borderSize;
  o->maxDistance = c.maxDistance, o->maxRegions = c.maxRegions;
  for (int i = 0; i < 3; ++i) o->bmin[i] = c.bmin[i], o->bmax[i] = c.bmax[i];
  o->cs = c.cs, o->ch = c.ch;
  o->cells = copyOf(c.cells, c.width * c.height);
  o->spans = copyOf(c.spans, c.spanCount);
  o->dist = copyOf(c.dist, c.spanCount);
  o->areas = copyOf(c.areas, c.spanCount);
  return o;
}

/// The compact heightfield of spans added to a fresh grid by `add`, as the library's builder makes it.
template <class Add>
Compact compactOf(int w, int h, int walkableHeight, int climb, Add add) {
  rcContext ctx(false);
  const float bmin[3] = {0, 0, 0};
  const float bmax[3] = {w * 0.25f, 40.0f, h * 0.25f};
  Heightfield hf(rcAllocHeightfield());
  EXPECT_TRUE(rcCreateHeightfield(&ctx, *hf, w, h, bmin, bmax, 0.25f, 0.125f));
  add(ctx, *hf);
  Compact chf(rcAllocCompactHeightfield());
  EXPECT_TRUE(rcBuildCompactHeightfield(&ctx, walkableHeight, climb, *hf, *chf));
  return chf;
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
