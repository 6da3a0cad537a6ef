// The ledge and low ceiling filters and the compact heightfield must leave exactly what Recast's own
// leave, field for field, whatever the heightfield: every later stage of the mesh, and the cache files
// made of it, read them.
#include <gtest/gtest.h>

#include <Recast.h>
#include <RecastAlloc.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"
#include "platform/nav/HeightfieldFilters.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavigationSystem.h"
#include "support/RecastFields.h"

namespace bg {
namespace {

using test::Compact;
using test::Heightfield;
using test::spanCount;


Heightfield blank(int w, int h, const float* bmin, const float* bmax) {
  rcContext ctx(false);
  Heightfield hf(rcAllocHeightfield());
  EXPECT_TRUE(rcCreateHeightfield(&ctx, *hf, w, h, bmin, bmax, 0.25f, 0.125f));
  return hf;
}

// Spans in a column never touch, so adding them again one by one gives the same column.
Heightfield copyOf(const rcHeightfield& src) {
  rcContext ctx(false);
  Heightfield hf = blank(src.width, src.height, src.bmin, src.bmax);
  for (int y = 0; y < src.height; ++y)
    for (int x = 0; x < src.width; ++x)
      for (const rcSpan* s = src.spans[x + y * src.width]; s; s = s->next)
        EXPECT_TRUE(rcAddSpan(&ctx, *hf, x, y, static_cast<unsigned short>(s->smin), static_cast<unsigned short>(s->smax),
                              static_cast<unsigned char>(s->area), 0));
  return hf;
}

// A compact heightfield with every field that the build might leave alone set to something the
// constructor would not: a field the build forgets shows.
Compact marked() {
  Compact c(rcAllocCompactHeightfield());
  c->borderSize = 7;
  c->maxDistance = 1234;
  c->maxRegions = 99;
  c->walkableHeight = -5;
  return c;
}

std::string column(const rcHeightfield& hf, int i) {
  std::ostringstream o;
  for (const rcSpan* s = hf.spans[i]; s; s = s->next) o << " [" << s->smin << " " << s->smax << " a" << s->area << "]";
  return o.str();
}

// "" when both heightfields hold the same spans, else the first cell that differs.
std::string spansDiffer(const rcHeightfield& ours, const rcHeightfield& recast) {
  for (int i = 0; i < ours.width * ours.height; ++i) {
    const rcSpan* s = ours.spans[i];
    const rcSpan* t = recast.spans[i];
    for (; s && t; s = s->next, t = t->next)
      if (s->smin != t->smin || s->smax != t->smax || s->area != t->area) break;
    if (s || t)
      return "cell " + std::to_string(i % ours.width) + ", " + std::to_string(i / ours.width) + ":" + column(ours, i) +
             " against Recast's" + column(recast, i);
  }
  return "";
}

// "" when both compact heightfields agree in every field and array entry, else the first difference.
std::string compactDiffers(const rcCompactHeightfield& a, const rcCompactHeightfield& b) {
  std::ostringstream o;
  auto field = [&](const char* name, double x, double y) {
    if (x != y && o.tellp() == 0) o << name << " " << x << " against Recast's " << y;
  };
  field("width", a.width, b.width);
  field("height", a.height, b.height);
  field("spanCount", a.spanCount, b.spanCount);
  field("walkableHeight", a.walkableHeight, b.walkableHeight);
  field("walkableClimb", a.walkableClimb, b.walkableClimb);
  field("borderSize", a.borderSize, b.borderSize);
  field("maxDistance", a.maxDistance, b.maxDistance);
  field("maxRegions", a.maxRegions, b.maxRegions);
  field("cs", a.cs, b.cs);
  field("ch", a.ch, b.ch);
  for (int i = 0; i < 3; ++i) {
    field("bmin", a.bmin[i], b.bmin[i]);
    field("bmax", a.bmax[i], b.bmax[i]);
  }
  field("dist", a.dist != nullptr, b.dist != nullptr);
  if (o.tellp() != 0) return o.str();
  for (int i = 0; i < a.width * a.height; ++i)
    if (a.cells[i].index != b.cells[i].index || a.cells[i].count != b.cells[i].count)
      return "cell " + std::to_string(i) + ": " + std::to_string(a.cells[i].index) + "+" + std::to_string(a.cells[i].count) +
             " against Recast's " + std::to_string(b.cells[i].index) + "+" + std::to_string(b.cells[i].count);
  for (int i = 0; i < a.spanCount; ++i) {
    const rcCompactSpan& s = a.spans[i];
    const rcCompactSpan& t = b.spans[i];
    if (s.y != t.y || s.reg != t.reg || s.con != t.con || s.h != t.h || a.areas[i] != b.areas[i]) {
      o << "span " << i << ": y " << s.y << " h " << s.h << " con " << std::hex << s.con << std::dec << " area "
        << int{a.areas[i]} << " against Recast's y " << t.y << " h " << t.h << " con " << std::hex << t.con << std::dec
        << " area " << int{b.areas[i]};
      return o.str();
    }
  }
  return "";
}

// Every stage ours and Recast's on copies of `hf`: each filter alone, the compact form alone (of the
// heightfield as it is, unfiltered spans and all), and the three in a row, one by one and in one go.
// "" when everything agrees, else what differs first.
std::string stagesDiffer(const rcHeightfield& hf, int walkableHeight, int walkableClimb) {
  rcContext ctx(false);
  const std::string at = " (head room " + std::to_string(walkableHeight) + ", climb " + std::to_string(walkableClimb) + ")";
  std::string d;
  {
    Heightfield ours = copyOf(hf), recast = copyOf(hf);
    nav::filterLedgeSpans(&ctx, walkableHeight, walkableClimb, *ours);
    rcFilterLedgeSpans(&ctx, walkableHeight, walkableClimb, *recast);
    if (!(d = spansDiffer(*ours, *recast)).empty()) return "ledges: " + d + at;
  }
  {
    Heightfield ours = copyOf(hf), recast = copyOf(hf);
    nav::filterWalkableLowHeightSpans(&ctx, walkableHeight, *ours);
    rcFilterWalkableLowHeightSpans(&ctx, walkableHeight, *recast);
    if (!(d = spansDiffer(*ours, *recast)).empty()) return "low ceilings: " + d + at;
  }
  {
    Heightfield ours = copyOf(hf), recast = copyOf(hf);
    Compact a = marked(), b = marked();
    const bool okA = nav::buildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *ours, *a);
    const bool okB = rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *recast, *b);
    if (okA != okB) return "compact: the build's result differs" + at;
    if (!(d = compactDiffers(*a, *b)).empty()) return "compact: " + d + at;
  }
  Heightfield recast = copyOf(hf);
  Compact expected = marked();
  rcFilterLedgeSpans(&ctx, walkableHeight, walkableClimb, *recast);
  rcFilterWalkableLowHeightSpans(&ctx, walkableHeight, *recast);
  if (!rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *recast, *expected)) return "Recast failed" + at;
  for (const bool fused : {false, true}) {
    Heightfield ours = copyOf(hf);
    Compact got = marked();
    bool ok = false;
    if (fused) {
      ok = nav::filterAndBuildCompact(&ctx, walkableHeight, walkableClimb, *ours, *got);
    } else {
      nav::filterLedgeSpans(&ctx, walkableHeight, walkableClimb, *ours);
      nav::filterWalkableLowHeightSpans(&ctx, walkableHeight, *ours);
      ok = nav::buildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *ours, *got);
    }
    const std::string how = fused ? "in one go: " : "one by one: ";
    if (!ok) return how + "failed" + at;
    if (!(d = spansDiffer(*ours, *recast)).empty()) return how + d + at;
    if (!(d = compactDiffers(*got, *expected)).empty()) return how + d + at;
  }
  return "";
}

// The heightfields of the shipped levels, as the mesh build makes them, under the levels' own settings
// and a few others (no climb, a low and a tall head room, a big climb).
TEST(NavHeightfieldFilters, ShippedLevelsGiveRecastsFields) {
  const std::vector<test::LevelInput> levels = test::shippedLevelInputs();
  ASSERT_EQ(levels.size(), 3u);
  for (const auto& level : levels) {
    Heightfield hf(rcAllocHeightfield());
    nav::GridSettings g;
    ASSERT_TRUE(nav::rasterizedInput(level.input, *hf, g)) << level.name;
    EXPECT_GT(spanCount(*hf), 10000) << level.name;
    const int settings[][2] = {{g.walkableHeight, g.walkableClimb}, {g.walkableHeight, 0}, {2, g.walkableClimb},
                               {g.walkableHeight + 12, g.walkableClimb + 6}};
    for (const auto& s : settings) EXPECT_EQ(stagesDiffer(*hf, s[0], s[1]), "") << level.name;
  }
}

// Seeded heightfields of several spans a column: terraced ground with steps within and beyond a climb,
// holes, floating slabs and low ceilings a cell either side of the head room, unwalkable spans among
// walkable ones, on grids from a single cell or a single row up, so that every span sits on or near a
// grid border in some of them.
TEST(NavHeightfieldFilters, RandomHeightfieldsGiveRecastsFields) {
  std::mt19937 rng(20261224);
  auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
  rcContext ctx(false);
  for (int round = 0; round < 80; ++round) {
    const int w = round < 4 ? 1 + round % 2 : 1 + below(48);
    const int h = round < 4 ? 1 + round / 2 * 7 : 1 + below(48);
    const int walkableHeight = 1 + below(20);
    const int walkableClimb = below(5);
    const float bmin[3] = {-3.0f, -1.0f, 2.0f};
    const float bmax[3] = {bmin[0] + 0.25f * w, 40.0f, bmin[2] + 0.25f * h};
    Heightfield hf = blank(w, h, bmin, bmax);
    // Terraces: the ground's height changes in steps along x and z, some small, some big.
    std::vector<int> stepX(w), stepZ(h);
    for (int& s : stepX) s = chance(0.15) ? below(2 * walkableClimb + 3) - walkableClimb - 1 : 0;
    for (int& s : stepZ) s = chance(0.15) ? below(2 * walkableClimb + 3) - walkableClimb - 1 : 0;
    const double holes = chance(0.5) ? 0.05 : 0.0;
    int gx = 40;
    for (int x = 0; x < w; ++x) {
      gx += stepX[x];
      int ground = gx;
      for (int y = 0; y < h; ++y) {
        ground += stepZ[y];
        if (chance(holes)) continue;
        const int top = std::clamp(ground + (chance(0.05) ? below(7) - 3 : 0), 2, 300);
        const unsigned char area = chance(0.9) ? RC_WALKABLE_AREA : RC_NULL_AREA;
        rcAddSpan(&ctx, *hf, x, y, static_cast<unsigned short>(top - 2 - below(2)), static_cast<unsigned short>(top), area,
                  walkableClimb);
        // Above it: a ceiling near the head room, a slab, or a stack of thin spans.
        const int kind = below(10);
        if (kind < 2) {
          const int gap = walkableHeight + below(3) - 1;
          rcAddSpan(&ctx, *hf, x, y, static_cast<unsigned short>(top + gap), static_cast<unsigned short>(top + gap + 1 + below(4)),
                    chance(0.5) ? RC_WALKABLE_AREA : RC_NULL_AREA, walkableClimb);
        } else if (kind < 3) {
          for (int k = 0, at = top + 1 + below(4); k < 1 + below(5); ++k, at += 2 + below(walkableHeight + 4))
            rcAddSpan(&ctx, *hf, x, y, static_cast<unsigned short>(at), static_cast<unsigned short>(at + 1 + below(2)),
                      chance(0.7) ? RC_WALKABLE_AREA : RC_NULL_AREA, walkableClimb);
        }
      }
    }
    EXPECT_EQ(stagesDiffer(*hf, walkableHeight, walkableClimb), "") << "round " << round << ", " << w << " x " << h;
  }
}

// Columns taller than a connection can address: rows of 100 walkable spans (links further up than the
// connection's six bits are left out), 300 and 257 (the cell's 8-bit count wraps, as Recast's does, and
// hides the spans past it; 257 shows as one), and a column of one span beside them. A span keeps its
// area through the filters only where no neighbour column is shorter, so the rows are laid out for
// each kind to have a row that keeps all its spans. Neighbours' floors are a cell apart: within a climb
// of 1 or 3 the inner columns link to each other, and with no climb nothing links.
TEST(NavHeightfieldFilters, ColumnsBeyondTheLayerLimitAsRecastHasThem) {
  rcContext ctx(false);
  const int rows[8] = {100, 100, 100, 300, 257, 300, 300, 300};
  const float bmin[3] = {0, 0, 0}, bmax[3] = {1.5f, 1000.0f, 2.0f};
  for (const int pitch : {3, 7}) {
    Heightfield hf = blank(6, 8, bmin, bmax);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 6; ++x) {
        const int spans = x == 5 ? 1 : rows[y];
        const int offset = (x + y) % 2;
        for (int k = 0; k < spans; ++k)
          rcAddSpan(&ctx, *hf, x, y, static_cast<unsigned short>(k * pitch + offset),
                    static_cast<unsigned short>(k * pitch + 1 + offset), RC_WALKABLE_AREA, 0);
      }
    for (const int climb : {0, 1, 3}) EXPECT_EQ(stagesDiffer(*hf, 1, climb), "") << "pitch " << pitch;
  }
}

// Recast's allocations, made to fail: without its scratch memory the one-go build goes the long way to
// the same result; without the compact arrays it fails where Recast fails.
int gFailAt = -1;   // the allocation (counted from 0) that fails, -1 for none
int gAllocs = 0;
bool gFailTemp = false;
void* failingAlloc(size_t size, rcAllocHint hint) {
  const int n = gAllocs++;
  if (n == gFailAt || (gFailTemp && hint == RC_ALLOC_TEMP)) return nullptr;
  return std::malloc(size);
}

TEST(NavHeightfieldFilters, AllocationFailuresAsRecastHasThem) {
  rcContext ctx(false);
  const float bmin[3] = {0, 0, 0}, bmax[3] = {4.0f, 10.0f, 4.0f};
  Heightfield hf = blank(16, 16, bmin, bmax);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) rcAddSpan(&ctx, *hf, x, y, 0, static_cast<unsigned short>(4 + (x > 7)), RC_WALKABLE_AREA, 1);

  Heightfield recast = copyOf(*hf);
  Compact expected = marked();
  rcFilterLedgeSpans(&ctx, 10, 1, *recast);
  rcFilterWalkableLowHeightSpans(&ctx, 10, *recast);
  ASSERT_TRUE(rcBuildCompactHeightfield(&ctx, 10, 1, *recast, *expected));

  Heightfield ours = copyOf(*hf);
  Compact got = marked();
  gAllocs = 0, gFailAt = -1, gFailTemp = true;
  rcAllocSetCustom(failingAlloc, std::free);
  const bool ok = nav::filterAndBuildCompact(&ctx, 10, 1, *ours, *got);
  rcAllocSetCustom(nullptr, nullptr);
  ASSERT_TRUE(ok);
  EXPECT_EQ(spansDiffer(*ours, *recast), "");
  EXPECT_EQ(compactDiffers(*got, *expected), "");

  // The compact build's three arrays, each in turn (after the one-go build's scratch, which comes first).
  for (int fail = 0; fail < 3; ++fail) {
    Heightfield a = copyOf(*hf), b = copyOf(*hf), c = copyOf(*hf);
    Compact ca = marked(), cb = marked(), cc = marked();
    gFailTemp = false;
    rcAllocSetCustom(failingAlloc, std::free);
    gAllocs = 0, gFailAt = fail;
    const bool okRecast = rcBuildCompactHeightfield(&ctx, 10, 1, *b, *cb);
    gAllocs = 0, gFailAt = fail;
    const bool okOurs = nav::buildCompactHeightfield(&ctx, 10, 1, *a, *ca);
    gAllocs = 0, gFailAt = fail + 1;
    const bool okFused = nav::filterAndBuildCompact(&ctx, 10, 1, *c, *cc);
    rcAllocSetCustom(nullptr, nullptr);
    EXPECT_FALSE(okRecast);
    EXPECT_FALSE(okOurs) << "array " << fail;
    EXPECT_FALSE(okFused) << "array " << fail;
    EXPECT_EQ(ca->cells != nullptr, cb->cells != nullptr) << "array " << fail;
    EXPECT_EQ(ca->spans != nullptr, cb->spans != nullptr) << "array " << fail;
    EXPECT_EQ(cc->cells != nullptr, cb->cells != nullptr) << "array " << fail;
    EXPECT_EQ(cc->spans != nullptr, cb->spans != nullptr) << "array " << fail;
  }
}

}  // namespace
}  // namespace bg
