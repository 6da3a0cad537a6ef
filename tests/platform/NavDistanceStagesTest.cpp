// The erosion and the distance field the navigation mesh is built on must leave the compact heightfield
// exactly as Recast's own stages leave it, whatever the field: the regions, the mesh and the cache files
// made of it depend on every area and every distance.
#include <gtest/gtest.h>

#include <Recast.h>
#include <RecastAlloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"
#include "platform/nav/DistanceStages.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavigationSystem.h"
#include "support/RecastFields.h"

namespace bg {
namespace {

using test::Compact;
using test::compactOf;
using test::copyOf;
using test::Heightfield;



// "" when the two fields agree in everything the later stages read, else the first difference.
std::string difference(const rcCompactHeightfield& a, const rcCompactHeightfield& b) {
  std::ostringstream o;
  if (a.width != b.width || a.height != b.height || a.spanCount != b.spanCount) return "sizes";
  if (a.walkableHeight != b.walkableHeight || a.walkableClimb != b.walkableClimb || a.borderSize != b.borderSize)
    return "settings";
  if (a.maxDistance != b.maxDistance) {
    o << "maxDistance " << a.maxDistance << " against Recast's " << b.maxDistance;
    return o.str();
  }
  if (a.maxRegions != b.maxRegions) return "maxRegions";
  if (std::memcmp(a.bmin, b.bmin, sizeof a.bmin) != 0 || std::memcmp(a.bmax, b.bmax, sizeof a.bmax) != 0 ||
      a.cs != b.cs || a.ch != b.ch)
    return "bounds";
  for (int k = 0; k < a.width * a.height; ++k)
    if (a.cells[k].index != b.cells[k].index || a.cells[k].count != b.cells[k].count) return "cells";
  for (int i = 0; i < a.spanCount; ++i) {
    const rcCompactSpan &s = a.spans[i], &t = b.spans[i];
    if (s.y != t.y || s.reg != t.reg || s.con != t.con || s.h != t.h) return "spans";
  }
  for (int i = 0; i < a.spanCount; ++i)
    if (a.areas[i] != b.areas[i]) {
      o << "area of span " << i << ": " << int{a.areas[i]} << " against Recast's " << int{b.areas[i]};
      return o.str();
    }
  if (!a.dist != !b.dist) return a.dist ? "a distance field where Recast has none" : "no distance field";
  for (int i = 0; a.dist && i < a.spanCount; ++i)
    if (a.dist[i] != b.dist[i]) {
      o << "distance of span " << i << ": " << a.dist[i] << " against Recast's " << b.dist[i];
      return o.str();
    }
  return "";
}

// Runs each of our stages and Recast's on copies of `chf` and says where they part: the erosion, the
// distance field on the eroded field and on the field as given (whose several areas then count), and
// both in one. `chf` is left as Recast's two stages leave it.
std::string compareStages(rcCompactHeightfield& chf, int radius) {
  rcContext ctx(false);
  Compact ours = copyOf(chf), both = copyOf(chf), asGiven = copyOf(chf), recastAsGiven = copyOf(chf);
  if (!nav::erodeWalkableArea(&ctx, radius, *ours)) return "our erosion failed";
  if (!rcErodeWalkableArea(&ctx, radius, chf)) return "Recast's erosion failed";
  if (std::string d = difference(*ours, chf); !d.empty()) return "erosion by " + std::to_string(radius) + ": " + d;
  if (!nav::buildDistanceField(&ctx, *ours)) return "our distance field failed";
  if (!rcBuildDistanceField(&ctx, chf)) return "Recast's distance field failed";
  if (std::string d = difference(*ours, chf); !d.empty()) return "distance field: " + d;
  if (!nav::erodeAndBuildDistanceField(&ctx, radius, *both)) return "our stages in one failed";
  if (std::string d = difference(*both, chf); !d.empty()) return "both stages in one: " + d;
  if (!nav::buildDistanceField(&ctx, *asGiven) || !rcBuildDistanceField(&ctx, *recastAsGiven)) return "failed";
  if (std::string d = difference(*asGiven, *recastAsGiven); !d.empty()) return "distance field uneroded: " + d;
  return "";
}

int multiSpanCells(const rcCompactHeightfield& c) {
  int n = 0;
  for (int k = 0; k < c.width * c.height; ++k) n += c.cells[k].count > 1;
  return n;
}

const int kRadii[] = {0, 1, 2, 3, 4, 7, 20, 127, 128, 200, -1};

// The compact heightfield NavMesh::build erodes for `in` and the radius it erodes it by, made with
// Recast's own filters and builder.
bool levelField(const NavMeshInput& in, rcCompactHeightfield& chf, int& radius) {
  Heightfield hf(rcAllocHeightfield());
  nav::GridSettings g;
  if (!nav::rasterizedInput(in, *hf, g)) return false;
  rcContext ctx(false);
  rcFilterLedgeSpans(&ctx, g.walkableHeight, g.walkableClimb, *hf);
  rcFilterWalkableLowHeightSpans(&ctx, g.walkableHeight, *hf);
  radius = g.walkableRadius;
  return rcBuildCompactHeightfield(&ctx, g.walkableHeight, g.walkableClimb, *hf, chf);
}

// The shipped levels, built as the game builds them, eroded by their own agents and by other radii.
TEST(NavDistanceStages, ShippedLevelsGiveRecastsFields) {
  const std::vector<test::LevelInput> levels = test::shippedLevelInputs();
  ASSERT_GE(levels.size(), 3u);
  for (const auto& shipped : levels) {
    Compact level(rcAllocCompactHeightfield());
    int radius = 0;
    ASSERT_TRUE(levelField(shipped.input, *level, radius)) << shipped.name;
    EXPECT_GT(level->spanCount, 10000) << shipped.name;
    for (const int r : {radius, radius + 3, 1}) {
      Compact chf = copyOf(*level);
      EXPECT_EQ(compareStages(*chf, r), "") << shipped.name << ", radius " << r;
      EXPECT_GT(chf->maxDistance, 20) << shipped.name;
    }
  }
}

// Seeded soups of spans: several to a column, floors stepping within and beyond the climb, ceilings
// lower than an agent, spans on the grid's edges, several walkable areas, null spans in between.
TEST(NavDistanceStages, RandomFieldsGiveRecastsFields) {
  std::mt19937 rng(20261224);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const unsigned char kAreas[] = {RC_WALKABLE_AREA, RC_WALKABLE_AREA, RC_WALKABLE_AREA, 1, 2, RC_NULL_AREA};
  int multi = 0, spans = 0, oneDeep = 0, deeper = 0;
  for (int round = 0; round < 80; ++round) {
    const int w = uniform(1, 70), h = uniform(1, 70);
    const int walkableHeight = uniform(1, 16), climb = uniform(0, 4);
    const int layers = uniform(1, 4);
    const int areaKinds = uniform(1, 6);
    const double holes = uniform(0, 30) / 100.0;
    Compact chf = compactOf(w, h, walkableHeight, climb, [&](rcContext& ctx, rcHeightfield& hf) {
      // Each layer is a floor that wanders up and down by a step or two, at its own height.
      for (int layer = 0; layer < layers; ++layer) {
        const int base = 8 + layer * uniform(2, 30);
        for (int z = 0; z < h; ++z)
          for (int x = 0; x < w; ++x) {
            if (std::bernoulli_distribution(holes)(rng)) continue;
            const int y = base + ((x / uniform(1, 6) + z / uniform(1, 6)) % 3) * uniform(0, 4) + uniform(0, 1);
            const unsigned char area = kAreas[uniform(0, areaKinds - 1)];
            rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(y), static_cast<unsigned short>(y + uniform(1, 3)),
                      area, climb);
          }
      }
    });
    spans += chf->spanCount;
    const int stacked = multiSpanCells(*chf);
    multi += stacked;
    (stacked == 0 ? oneDeep : deeper) += chf->spanCount > 0;
    const int radius = kRadii[round % std::size(kRadii)];
    EXPECT_EQ(compareStages(*chf, radius), "") << "round " << round << ", " << w << " x " << h << ", radius " << radius;
  }
  EXPECT_GT(multi, spans / 10);  // the soups did stack spans
  // Both kinds of field came up: at most one span a cell (a level's ground), and more.
  EXPECT_GT(oneDeep, 10);
  EXPECT_GT(deeper, 10);
}

// The span connected to span i of cell (x, z) in direction dir, or -1.
int neighbour(const rcCompactHeightfield& c, int x, int z, int i, int dir) {
  const int layer = rcGetCon(c.spans[i], dir);
  if (layer == RC_NOT_CONNECTED) return -1;
  return static_cast<int>(c.cells[x + rcGetDirOffsetX(dir) + (z + rcGetDirOffsetY(dir)) * c.width].index) + layer;
}

// Spans whose diagonal neighbour is one span when reached along x first and another along z first.
int partedDiagonals(const rcCompactHeightfield& c) {
  int parted = 0;
  for (int z = 0; z < c.height; ++z)
    for (int x = 0; x < c.width; ++x) {
      const rcCompactCell& cell = c.cells[x + z * c.width];
      for (int i = static_cast<int>(cell.index), end = i + cell.count; i < end; ++i)
        for (int dir = 0; dir < 4; ++dir) {
          const int turn = (dir + 1) & 3;
          const int a = neighbour(c, x, z, i, dir), b = neighbour(c, x, z, i, turn);
          if (a < 0 || b < 0) continue;
          const int ax = x + rcGetDirOffsetX(dir), az = z + rcGetDirOffsetY(dir);
          const int bx = x + rcGetDirOffsetX(turn), bz = z + rcGetDirOffsetY(turn);
          const int viaA = neighbour(c, ax, az, a, turn), viaB = neighbour(c, bx, bz, b, dir);
          parted += viaA >= 0 && viaB >= 0 && viaA != viaB;
        }
    }
  return parted;
}

// Thin floors stacked close, with a high climb: a span's neighbours often connect to different floors
// of the same diagonal cell, so that it matters which way the diagonal is reached.
TEST(NavDistanceStages, TangledFieldsGiveRecastsFields) {
  std::mt19937 rng(11);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int parted = 0;
  for (int round = 0; round < 30; ++round) {
    const int w = uniform(10, 50), h = uniform(10, 50);
    Compact chf = compactOf(w, h, uniform(1, 2), uniform(3, 6), [&](rcContext& ctx, rcHeightfield& hf) {
      for (int z = 0; z < h; ++z)
        for (int x = 0; x < w; ++x)
          for (int floor = uniform(1, 3); floor > 0; --floor) {
            const int y = uniform(8, 20);
            rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(y), static_cast<unsigned short>(y + 1),
                      round % 3 == 0 && uniform(0, 9) == 0 ? 1 : RC_WALKABLE_AREA, 0);
          }
    });
    parted += partedDiagonals(*chf);
    const int radius = kRadii[round % std::size(kRadii)];
    EXPECT_EQ(compareStages(*chf, radius), "") << "round " << round << ", " << w << " x " << h << ", radius " << radius;
  }
  EXPECT_GT(parted, 1000);
}

// Flat ground wide enough for distances past a byte: the erosion's distances stop at 255, the distance
// field's do not.
TEST(NavDistanceStages, WideGroundGivesRecastsFields) {
  std::mt19937 rng(7);
  Compact chf = compactOf(300, 290, 8, 2, [&](rcContext& ctx, rcHeightfield& hf) {
    for (int z = 0; z < hf.height; ++z)
      for (int x = 0; x < hf.width; ++x) {
        // Holes and a patch of another area near one corner, the middle clear.
        if (x < 60 && z < 60 && std::uniform_int_distribution<int>(0, 40)(rng) == 0) continue;
        const unsigned char area = x > 250 && z < 40 ? 1 : RC_WALKABLE_AREA;
        rcAddSpan(&ctx, hf, x, z, 10, 11, area, 1);
      }
  });
  for (const int radius : {0, 2, 127, 130}) {
    Compact c = copyOf(*chf);
    EXPECT_EQ(compareStages(*c, radius), "") << "radius " << radius;
    if (radius < 100) {
      EXPECT_GT(c->maxDistance, 255) << "radius " << radius;
    }
  }
}

// Memory that runs out: the stages say so, and what they leave is either Recast's result or, for the
// erosion, the field untouched and, for the distance field, the field without its distances (as the
// library leaves it, having freed the old ones first).
std::atomic<int> allocationsLeft{-1};
void* failingAlloc(size_t size, rcAllocHint) { return allocationsLeft.fetch_sub(1) == 0 ? nullptr : std::malloc(size); }
void plainFree(void* p) { std::free(p); }

TEST(NavDistanceStages, RunningOutOfMemoryIsToldAndLosesNothing) {
  std::mt19937 rng(3);
  Compact given = compactOf(40, 30, 8, 2, [&](rcContext& ctx, rcHeightfield& hf) {
    for (int z = 0; z < hf.height; ++z)
      for (int x = 0; x < hf.width; ++x)
        if (std::uniform_int_distribution<int>(0, 9)(rng) != 0) rcAddSpan(&ctx, hf, x, z, 10, 11, RC_WALKABLE_AREA, 1);
  });
  rcContext ctx(false);
  Compact eroded = copyOf(*given), field = copyOf(*given);
  ASSERT_TRUE(rcErodeWalkableArea(&ctx, 2, *eroded));
  ASSERT_TRUE(rcBuildDistanceField(&ctx, *field));
  Compact erodedField = copyOf(*eroded);
  ASSERT_TRUE(rcBuildDistanceField(&ctx, *erodedField));
  struct Stage {
    const char* what;
    bool (*run)(rcCompactHeightfield&);
    const rcCompactHeightfield* after;    // what a success leaves
    const rcCompactHeightfield* failed;   // what a failure leaves, distances aside
    bool distancesKept;                   // whether a failure keeps the distances it found
  };
  const Stage stages[] = {
      {"erosion", [](rcCompactHeightfield& c) { rcContext x(false); return nav::erodeWalkableArea(&x, 2, c); },
       eroded.get(), given.get(), true},
      {"distance field", [](rcCompactHeightfield& c) { rcContext x(false); return nav::buildDistanceField(&x, c); },
       field.get(), given.get(), false},
      {"both", [](rcCompactHeightfield& c) { rcContext x(false); return nav::erodeAndBuildDistanceField(&x, 2, c); },
       erodedField.get(), nullptr, false},
  };
  for (const Stage& s : stages) {
    for (int fail = 0; fail < 6; ++fail) {
      Compact c = copyOf(*given);
      // A distance field of an earlier build, which the distance field replaces.
      c->dist = static_cast<unsigned short*>(rcAlloc(sizeof(unsigned short) * c->spanCount, RC_ALLOC_PERM));
      std::memset(c->dist, 0, sizeof(unsigned short) * c->spanCount);
      allocationsLeft = fail;
      rcAllocSetCustom(failingAlloc, plainFree);
      const bool ok = s.run(*c);
      rcAllocSetCustom(nullptr, nullptr);
      const bool ranOut = allocationsLeft < 0;
      allocationsLeft = -1;
      EXPECT_EQ(ok, !ranOut) << s.what << ", failing allocation " << fail;
      if (ok) {
        Compact expected = copyOf(*s.after);
        if (!expected->dist) expected->dist = copyOf(c->dist, c->spanCount);  // the old one, kept
        EXPECT_EQ(difference(*c, *expected), "") << s.what << ", failing allocation " << fail;
        continue;
      }
      // Failed: the areas are either untouched or, for both in one, eroded.
      const rcCompactHeightfield& was = s.failed ? *s.failed : *eroded;
      const bool untouched = std::memcmp(c->areas, given->areas, given->spanCount) == 0;
      EXPECT_TRUE(std::memcmp(c->areas, was.areas, was.spanCount) == 0 || (!s.failed && untouched))
          << s.what << ", failing allocation " << fail;
      if (s.distancesKept || (!s.failed && untouched))
        EXPECT_NE(c->dist, nullptr) << s.what << ", failing allocation " << fail;
      else
        EXPECT_EQ(c->dist, nullptr) << s.what << ", failing allocation " << fail;
    }
  }
}

}  // namespace
}  // namespace bg
