// The regions the navigation mesh is traced from must come out exactly as Recast's own rcBuildRegions
// makes them, span for span: the contours, the polygons, the detail mesh and the cache files made of
// them all follow every span's region number.
#include <gtest/gtest.h>

#include <Recast.h>
#include <RecastAlloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/nav/NavMesh.h"
#include "platform/nav/Regions.h"
#include "support/RecastFields.h"

namespace bg {
namespace {

using test::Compact;
using test::copyOf;
using test::Heightfield;

// Keeps what a stage logs, to hold the two to the same warnings.
class LogContext : public rcContext {
 public:
  LogContext() : rcContext(true) {}
  std::vector<std::string> lines;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    lines.push_back(std::to_string(category) + ": " + std::string(msg, static_cast<std::size_t>(len)));
  }
};


// "" when the two fields agree in everything, else the first difference.
std::string difference(const rcCompactHeightfield& a, const rcCompactHeightfield& b) {
  std::ostringstream o;
  if (a.width != b.width || a.height != b.height || a.spanCount != b.spanCount) return "sizes";
  if (a.borderSize != b.borderSize) return "borderSize";
  if (a.maxRegions != b.maxRegions) {
    o << "maxRegions " << a.maxRegions << " against Recast's " << b.maxRegions;
    return o.str();
  }
  if (a.maxDistance != b.maxDistance || a.walkableHeight != b.walkableHeight || a.walkableClimb != b.walkableClimb)
    return "settings";
  for (int k = 0; k < a.width * a.height; ++k)
    if (a.cells[k].index != b.cells[k].index || a.cells[k].count != b.cells[k].count) return "cells";
  for (int i = 0; i < a.spanCount; ++i) {
    const rcCompactSpan &s = a.spans[i], &t = b.spans[i];
    if (s.reg != t.reg) {
      o << "region of span " << i << ": " << s.reg << " against Recast's " << t.reg;
      return o.str();
    }
    if (s.y != t.y || s.con != t.con || s.h != t.h || a.areas[i] != b.areas[i] || a.dist[i] != b.dist[i])
      return "spans";
  }
  return "";
}

struct Settings {
  int borderSize, minRegionArea, mergeRegionArea;
};

std::string describe(const Settings& s) {
  return "border " + std::to_string(s.borderSize) + ", min " + std::to_string(s.minRegionArea) + ", merge " +
         std::to_string(s.mergeRegionArea);
}

// Runs ours and Recast's on copies of `chf` and says where they part. `regions` counts the regions
// Recast made, `overlaps` the runs that warned of overlapping regions.
std::string compareRegions(const rcCompactHeightfield& chf, const Settings& s, int* regions = nullptr,
                           int* overlaps = nullptr) {
  Compact ours = copyOf(chf), theirs = copyOf(chf);
  LogContext ourLog, theirLog;
  const bool ok = nav::buildRegions(&ourLog, *ours, s.borderSize, s.minRegionArea, s.mergeRegionArea);
  const bool recastOk = rcBuildRegions(&theirLog, *theirs, s.borderSize, s.minRegionArea, s.mergeRegionArea);
  if (ok != recastOk) return ok ? "succeeded where Recast failed" : "failed where Recast succeeded";
  if (regions) *regions += theirs->maxRegions;
  if (overlaps && !theirLog.lines.empty()) ++*overlaps;
  if (ourLog.lines != theirLog.lines)
    return "logged " + std::to_string(ourLog.lines.size()) + " lines against Recast's " +
           std::to_string(theirLog.lines.size()) + (theirLog.lines.empty() ? "" : " (" + theirLog.lines[0] + ")");
  return difference(*ours, *theirs);
}

// The compact heightfield of spans added to a fresh grid by `add`, as the library's builder makes it,
// eroded by `radius` and with its distance field.
template <class Add>
Compact fieldOf(int w, int h, int walkableHeight, int climb, int radius, Add add) {
  rcContext ctx(false);
  Compact chf = test::compactOf(w, h, walkableHeight, climb, add);
  if (radius > 0) {
    EXPECT_TRUE(rcErodeWalkableArea(&ctx, radius, *chf));
  }
  EXPECT_TRUE(rcBuildDistanceField(&ctx, *chf));
  return chf;
}

// The shipped levels' fields as NavMesh::build hands them over, with the game's settings and others:
// borders, no filtering, filtering and merging of most regions.
TEST(NavRegions, ShippedLevelsGiveRecastsRegions) {
  const std::vector<test::LevelInput> levels = test::shippedLevelInputs();
  ASSERT_GE(levels.size(), 3u);
  const Settings kSettings[] = {{0, 16, 400}, {0, 0, 0}, {4, 16, 400}, {0, 200, 5000}, {0, 64, 20}};
  for (const auto& shipped : levels) {
    Heightfield hf(rcAllocHeightfield());
    nav::GridSettings g;
    ASSERT_TRUE(nav::rasterizedInput(shipped.input, *hf, g)) << shipped.name;
    rcContext ctx(false);
    rcFilterLedgeSpans(&ctx, g.walkableHeight, g.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, g.walkableHeight, *hf);
    Compact chf(rcAllocCompactHeightfield());
    ASSERT_TRUE(rcBuildCompactHeightfield(&ctx, g.walkableHeight, g.walkableClimb, *hf, *chf));
    ASSERT_TRUE(rcErodeWalkableArea(&ctx, g.walkableRadius, *chf));
    ASSERT_TRUE(rcBuildDistanceField(&ctx, *chf));
    EXPECT_GT(chf->maxDistance, 32) << shipped.name;  // several full sorts of the levels
    for (const Settings& s : kSettings) {
      int regions = 0;
      EXPECT_EQ(compareRegions(*chf, s, &regions), "") << shipped.name << ", " << describe(s);
      EXPECT_GT(regions, 3) << shipped.name << ", " << describe(s);
    }
  }
}

// Seeded soups of spans: several floors to a column stepping within and beyond the climb, several
// walkable areas, holes, specks of ground smaller than any region may be, borders of the tile.
TEST(NavRegions, RandomFieldsGiveRecastsRegions) {
  std::mt19937 rng(20261224);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const unsigned char kAreas[] = {RC_WALKABLE_AREA, RC_WALKABLE_AREA, RC_WALKABLE_AREA, 1, 2, RC_NULL_AREA};
  const Settings kSettings[] = {{0, 16, 400}, {0, 0, 0}, {0, 8, 40}, {0, 50, 1000}, {2, 16, 400}, {5, 30, 100}};
  int regions = 0, overlaps = 0;
  for (int round = 0; round < 120; ++round) {
    const bool open = round % 4 == 0;  // wide and mostly clear: deep fields
    const int w = open ? uniform(60, 160) : uniform(1, 70), h = open ? uniform(60, 160) : uniform(1, 70);
    const int walkableHeight = uniform(1, 16), climb = uniform(0, 4);
    const int layers = open ? 1 : uniform(1, 4);
    const int areaKinds = open ? uniform(1, 3) : uniform(1, 6);
    const double holes = open ? uniform(0, 2) / 100.0 : uniform(0, 30) / 100.0;
    const int radius = uniform(0, 3);
    Compact chf = fieldOf(w, h, walkableHeight, climb, radius, [&](rcContext& ctx, rcHeightfield& hf) {
      for (int layer = 0; layer < layers; ++layer) {
        const int base = 8 + layer * uniform(2, 30);
        const int patch = uniform(1, 12);  // areas come in patches of a few cells
        for (int z = 0; z < h; ++z)
          for (int x = 0; x < w; ++x) {
            if (std::bernoulli_distribution(holes)(rng)) continue;
            const int y = base + ((x / uniform(1, 6) + z / uniform(1, 6)) % 3) * uniform(0, 4) + uniform(0, 1);
            const int kind = ((x / patch) * 7 + (z / patch) * 3 + layer) % areaKinds;
            const unsigned char area = uniform(0, 20) == 0 ? kAreas[uniform(0, areaKinds - 1)] : kAreas[kind];
            rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(y), static_cast<unsigned short>(y + uniform(1, 3)),
                      area, climb);
          }
      }
    });
    const Settings& s = kSettings[round % std::size(kSettings)];
    EXPECT_EQ(compareRegions(*chf, s, &regions, &overlaps), "")
        << "round " << round << ", " << w << " x " << h << ", " << describe(s);
  }
  EXPECT_GT(regions, 1000);
  EXPECT_GT(overlaps, 0);  // some fields warned of regions over themselves
}

// Thin floors stacked close with a high climb, where regions wind over and under one another.
TEST(NavRegions, TangledFieldsGiveRecastsRegions) {
  std::mt19937 rng(11);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 30; ++round) {
    const int w = uniform(10, 60), h = uniform(10, 60);
    Compact chf = fieldOf(w, h, uniform(1, 2), uniform(3, 6), 0, [&](rcContext& ctx, rcHeightfield& hf) {
      for (int z = 0; z < h; ++z)
        for (int x = 0; x < w; ++x)
          for (int floor = uniform(1, 3); floor > 0; --floor) {
            const int y = uniform(8, 20);
            rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(y), static_cast<unsigned short>(y + 1),
                      round % 3 == 0 && uniform(0, 9) == 0 ? 1 : RC_WALKABLE_AREA, 0);
          }
    });
    const Settings s{round % 5 == 0 ? 3 : 0, uniform(0, 40), uniform(0, 400)};
    EXPECT_EQ(compareRegions(*chf, s), "") << "round " << round << ", " << w << " x " << h << ", " << describe(s);
  }
}

// Fields with nothing to part: no spans, all of them null, and ground too shallow for any level.
TEST(NavRegions, EmptyAndFlatFieldsGiveRecastsRegions) {
  struct Case {
    const char* what;
    int w, h;
    unsigned char area;
  };
  const Case cases[] = {{"no spans", 20, 20, 0}, {"null ground", 20, 20, RC_NULL_AREA},
                        {"a strip a cell wide", 1, 40, RC_WALKABLE_AREA}, {"a single cell", 1, 1, RC_WALKABLE_AREA},
                        {"a strip two cells wide", 2, 50, RC_WALKABLE_AREA}};
  for (const Case& c : cases) {
    Compact chf = fieldOf(c.w, c.h, 4, 1, 0, [&](rcContext& ctx, rcHeightfield& hf) {
      if (std::string(c.what) == "no spans") return;
      for (int z = 0; z < c.h; ++z)
        for (int x = 0; x < c.w; ++x) rcAddSpan(&ctx, hf, x, z, 10, 11, c.area, 1);
    });
    for (const Settings& s : {Settings{0, 0, 0}, Settings{0, 16, 400}, Settings{1, 0, 0}})
      EXPECT_EQ(compareRegions(*chf, s), "") << c.what << ", " << describe(s);
  }
}

// Memory that runs out: the stage says so and leaves every span's region as it was.
std::atomic<int> allocationsLeft{-1};
void* failingAlloc(size_t size, rcAllocHint) { return allocationsLeft.fetch_sub(1) == 0 ? nullptr : std::malloc(size); }
void plainFree(void* p) { std::free(p); }

TEST(NavRegions, RunningOutOfMemoryIsToldAndLosesNothing) {
  std::mt19937 rng(3);
  Compact given = fieldOf(60, 50, 8, 2, 1, [&](rcContext& ctx, rcHeightfield& hf) {
    for (int z = 0; z < hf.height; ++z)
      for (int x = 0; x < hf.width; ++x)
        if (std::uniform_int_distribution<int>(0, 9)(rng) != 0) rcAddSpan(&ctx, hf, x, z, 10, 11, RC_WALKABLE_AREA, 1);
  });
  Compact expected = copyOf(*given);
  rcContext ctx(false);
  ASSERT_TRUE(rcBuildRegions(&ctx, *expected, 0, 16, 400));
  int failures = 0;
  for (int fail = 0; fail < 200; ++fail) {
    Compact c = copyOf(*given);
    for (int i = 0; i < c->spanCount; ++i) c->spans[i].reg = 7;  // an earlier partition's
    allocationsLeft = fail;
    rcAllocSetCustom(failingAlloc, plainFree);
    const bool ok = nav::buildRegions(&ctx, *c, 0, 16, 400);
    rcAllocSetCustom(nullptr, nullptr);
    const bool ranOut = allocationsLeft < 0;
    allocationsLeft = -1;
    EXPECT_EQ(ok, !ranOut) << "failing allocation " << fail;
    if (ok) {
      EXPECT_EQ(difference(*c, *expected), "") << "failing allocation " << fail;
      break;
    }
    ++failures;
    for (int i = 0; i < c->spanCount; ++i) ASSERT_EQ(c->spans[i].reg, 7) << "failing allocation " << fail;
  }
  EXPECT_GT(failures, 5);
}

}  // namespace
}  // namespace bg
