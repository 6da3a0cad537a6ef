// The mesh build's stages that run on several threads must leave exactly what one thread leaves, byte
// for byte and whatever the timing: the tiles, and the cache files made of them, depend on it.
#include <gtest/gtest.h>

#include <Recast.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/nav/BuildThreads.h"
#include "platform/nav/DistanceStages.h"
#include "platform/nav/HeightfieldFilters.h"
#include "platform/nav/NavMesh.h"
#include "support/RecastFields.h"

namespace bg {
namespace {

using test::Compact;
using test::Heightfield;

// Recast objects come from its own rcAlloc functions, so they must go back through the matching
// rcFree call, which also releases the arrays they hold; a plain delete would not match the
// allocation.
struct PolyMeshFree {
  void operator()(rcPolyMesh* m) const { rcFreePolyMesh(m); }
};
struct DetailFree {
  void operator()(rcPolyMeshDetail* d) const { rcFreePolyMeshDetail(d); }
};
using PolyMesh = std::unique_ptr<rcPolyMesh, PolyMeshFree>;
using Detail = std::unique_ptr<rcPolyMeshDetail, DetailFree>;

TEST(NavBuildThreads, EveryPieceRunsOnceWhateverTheThreads) {
  for (const int threads : {1, 2, 4, 7}) {
    nav::BuildThreads pool(threads);
    // The pool may settle for fewer threads than asked, but never for none or for more.
    EXPECT_GE(pool.count(), 1);
    EXPECT_LE(pool.count(), threads);
    for (const int pieces : {0, 1, 3, 50}) {
      // The counters are atomic because pieces may run on different threads. With 0 pieces the
      // vector is empty, so a single call would index out of bounds.
      std::vector<std::atomic<int>> calls(static_cast<std::size_t>(pieces));
      // Twenty runs on one pool check that it can be reused. The counts are read straight
      // afterwards, so run must not return before its last piece is done; each piece then stands
      // at 20.
      for (int round = 0; round < 20; ++round) pool.run(pieces, [&](int i) { calls[static_cast<std::size_t>(i)]++; });
      for (int i = 0; i < pieces; ++i) EXPECT_EQ(calls[static_cast<std::size_t>(i)].load(), 20) << threads << " " << pieces;
    }
  }
}

// A mesh input's polygon mesh and the compact heightfield it was traced from, with the game's settings.
struct Traced {
  Compact chf{rcAllocCompactHeightfield()};
  PolyMesh pmesh{rcAllocPolyMesh()};
  // Stays false when a stage fails, and the two fields above may then be half filled; callers
  // check it before using them.
  bool ok = false;
};

// Runs the build stages in order up to the polygon mesh, stopping at the first that fails.
Traced trace(const NavMeshInput& in) {
  Traced t;
  rcContext ctx(false);
  Heightfield hf(rcAllocHeightfield());
  nav::GridSettings g;
  struct ContourFree {
    void operator()(rcContourSet* c) const { rcFreeContourSet(c); }
  };
  std::unique_ptr<rcContourSet, ContourFree> cset(rcAllocContourSet());
  // The && chain fixes the order: rasterizedInput fills g before its walkable sizes are read,
  // regions grow from the distance field, contours follow regions, and polygons are made from
  // contours.
  t.ok = nav::rasterizedInput(in, *hf, g) &&
         nav::filterAndBuildCompact(&ctx, g.walkableHeight, g.walkableClimb, *hf, *t.chf) &&
         nav::erodeAndBuildDistanceField(&ctx, g.walkableRadius, *t.chf) && rcBuildRegions(&ctx, *t.chf, 0, 16, 400) &&
         rcBuildContours(&ctx, *t.chf, 1.3f, 48, *cset) && rcBuildPolyMesh(&ctx, *cset, 6, *t.pmesh);
  return t;
}

// "" when both details hold the same arrays byte for byte, else what differs.
std::string difference(const rcPolyMeshDetail& a, const rcPolyMeshDetail& b) {
  // Equal counts come first, since the sizes compared below are taken from a alone and would
  // overrun a shorter b.
  if (a.nmeshes != b.nmeshes || a.nverts != b.nverts || a.ntris != b.ntris)
    return "counts " + std::to_string(a.nmeshes) + "/" + std::to_string(a.nverts) + "/" + std::to_string(a.ntris) +
           " against Recast's " + std::to_string(b.nmeshes) + "/" + std::to_string(b.nverts) + "/" +
           std::to_string(b.ntris);
  // Each sub-mesh is four unsigned ints: first vertex, vertex count, first triangle, triangle
  // count. The count guards keep memcmp away from arrays that may be null when empty.
  if (a.nmeshes && std::memcmp(a.meshes, b.meshes, sizeof(unsigned int) * 4 * a.nmeshes) != 0) return "sub-meshes";
  // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 count as different here.
  if (a.nverts && std::memcmp(a.verts, b.verts, sizeof(float) * 3 * a.nverts) != 0) return "vertices";
  // Four bytes a triangle: three vertex indices and the edge flags.
  if (a.ntris && std::memcmp(a.tris, b.tris, 4u * a.ntris) != 0) return "triangles";
  return "";
}

// The detail of `t` on 1 to 5 threads against Recast's one call.
void expectSameDetail(const Traced& t, const std::string& what) {
  rcContext ctx(false);
  Detail recast(rcAllocPolyMeshDetail());
  // The reference is built once; sample distance 1.5 and height error 0.125 must match the call
  // below, or the two results would differ for that reason alone.
  ASSERT_TRUE(rcBuildPolyMeshDetail(&ctx, *t.pmesh, *t.chf, 1.5f, 0.125f, *recast)) << what;
  for (const int threads : {1, 2, 3, 5}) {
    nav::BuildThreads pool(threads);
    Detail ours(rcAllocPolyMeshDetail());
    ASSERT_TRUE(nav::buildPolyMeshDetail(&ctx, *t.pmesh, *t.chf, 1.5f, 0.125f, *ours, pool)) << what;
    EXPECT_EQ(difference(*ours, *recast), "") << what << " on " << threads << " threads";
  }
}

TEST(NavBuildThreads, ShippedLevelsGiveRecastsDetail) {
  for (const test::LevelInput& level : test::shippedLevelInputs()) {
    const Traced t = trace(level.input);
    ASSERT_TRUE(t.ok) << level.name;
    // Guards against a nearly empty mesh, on which equal details would prove little.
    EXPECT_GT(t.pmesh->npolys, 50) << level.name;
    expectSameDetail(t, level.name);
  }
}

NavBox box(glm::vec3 c, glm::vec3 half, float yaw = 0.0f, float tilt = 0.0f) {
  NavBox b;
  b.center = c;
  b.half = half;
  // Angles are in radians. With turn * lean the box is tilted about its own x axis first and then
  // turned about the vertical, so yaw also swings the direction of the slope.
  const glm::mat3 turn = glm::mat3(glm::rotate(glm::mat4(1.0f), yaw, glm::vec3(0, 1, 0)));
  const glm::mat3 lean = glm::mat3(glm::rotate(glm::mat4(1.0f), tilt, glm::vec3(1, 0, 0)));
  b.axes = turn * lean;
  return b;
}

// Seeded grounds of steps, ramps and terraces with obstacles strewn over them: polygons of every size,
// on several heights, whose details sample slopes and edges.
TEST(NavBuildThreads, RandomGroundsGiveRecastsDetail) {
  std::mt19937 rng(1224);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  int polygons = 0;
  for (int round = 0; round < 12; ++round) {
    NavMeshInput in;
    const float size = uniform(10, 40);
    // Centre -0.5 with half height 0.5 puts the top of the main slab at y = 0.
    in.ground.push_back(box({0, -0.5f, 0}, {size, 0.5f, size * uniform(0.5f, 1.0f)}));
    const int steps = std::uniform_int_distribution<int>(0, 8)(rng);
    // Untilted tops lie between -0.25 (-0.3 + 0.05) and 1.0 (0.6 + 0.4), so some steps stay buried
    // in the slab. About two in five are tilted, by up to half a radian either way.
    for (int i = 0; i < steps; ++i)
      in.ground.push_back(box({uniform(-size, size), uniform(-0.3f, 0.6f), uniform(-size / 2, size / 2)},
                              {uniform(1, 8), uniform(0.05f, 0.4f), uniform(1, 8)}, uniform(0, 3.2f),
                              uniform(0, 1) < 0.4f ? uniform(-0.5f, 0.5f) : 0.0f));
    const int rocks = std::uniform_int_distribution<int>(0, 40)(rng);
    for (int i = 0; i < rocks; ++i)
      in.obstacles.push_back(box({uniform(-size, size), uniform(0, 1), uniform(-size / 2, size / 2)},
                                 {uniform(0.1f, 2), uniform(0.2f, 1.5f), uniform(0.1f, 2)}, uniform(0, 3.2f)));
    in.agentRadius = uniform(0.25f, 0.6f);
    in.agentHeight = uniform(1.0f, 2.0f);
    const Traced t = trace(in);
    ASSERT_TRUE(t.ok) << "round " << round;
    polygons += t.pmesh->npolys;
    expectSameDetail(t, "round " + std::to_string(round));
  }
  // Summed over the 12 rounds, this asks for more than 25 polygons a round on average, while
  // letting a single cluttered ground yield few.
  EXPECT_GT(polygons, 300);
}

}  // namespace
}  // namespace bg
