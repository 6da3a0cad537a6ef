// The heightfield the navigation mesh is built on must come out span for span as Recast's own
// rasteriser makes it, whatever the boxes: the mesh, and the cache files made of it, depend on it.
#include <gtest/gtest.h>

#include <Recast.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/nav/BuildThreads.h"
#include "platform/nav/Rasterize.h"
#include "support/RecastFields.h"

namespace bg {
namespace {

using test::Heightfield;
using test::spanCount;

struct Triangles {
  std::vector<float> verts;
  std::vector<int> tris;
  std::vector<unsigned char> areas;

  int vertex(float x, float y, float z) {
    verts.insert(verts.end(), {x, y, z});
    return static_cast<int>(verts.size() / 3) - 1;
  }
  void triangle(int a, int b, int c, unsigned char area) {
    tris.insert(tris.end(), {a, b, c});
    areas.push_back(area);
  }
  // A box turned by `yaw` about the vertical: its top and bottom stay flat. Top faces carry `top`.
  void box(float cx, float cy, float cz, float hx, float hy, float hz, float yaw, unsigned char top) {
    const float c = std::cos(yaw), s = std::sin(yaw);
    int v[8];
    for (int i = 0; i < 8; ++i) {
      const float lx = (i & 1) ? hx : -hx, ly = (i & 2) ? hy : -hy, lz = (i & 4) ? hz : -hz;
      v[i] = yaw == 0.0f ? vertex(cx + lx, cy + ly, cz + lz) : vertex(cx + c * lx + s * lz, cy + ly, cz - s * lx + c * lz);
    }
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (int f = 0; f < 6; ++f) {
      const unsigned char area = f == 3 ? top : RC_NULL_AREA;
      triangle(v[kFaces[f][0]], v[kFaces[f][1]], v[kFaces[f][2]], area);
      triangle(v[kFaces[f][0]], v[kFaces[f][2]], v[kFaces[f][3]], area);
    }
  }
  int count() const { return static_cast<int>(areas.size()); }
};


Heightfield grid(const float bmin[3], const float bmax[3]) {
  rcContext ctx(false);
  int w = 0, h = 0;
  rcCalcGridSize(bmin, bmax, 0.25f, &w, &h);
  Heightfield hf(rcAllocHeightfield());
  EXPECT_TRUE(rcCreateHeightfield(&ctx, *hf, w, h, bmin, bmax, 0.25f, 0.125f));
  return hf;
}

// Every cell's spans, bottom up, as text; "" when both agree, else the first cell that differs.
std::string difference(const rcHeightfield& a, const rcHeightfield& b) {
  for (int i = 0; i < a.width * a.height; ++i) {
    const rcSpan* s = a.spans[i];
    const rcSpan* t = b.spans[i];
    for (; s && t; s = s->next, t = t->next)
      if (s->smin != t->smin || s->smax != t->smax || s->area != t->area) break;
    if (!s && !t) continue;
    std::ostringstream o;
    o << "cell " << i % a.width << ", " << i / a.width << ":";
    for (const rcSpan* u = a.spans[i]; u; u = u->next) o << " [" << u->smin << " " << u->smax << " a" << u->area << "]";
    o << " against Recast's";
    for (const rcSpan* u = b.spans[i]; u; u = u->next) o << " [" << u->smin << " " << u->smax << " a" << u->area << "]";
    return o.str();
  }
  return "";
}

// Rasterises `t` with Recast and ours, on one thread and in bands on several, into grids over
// [bmin, bmax] and says where they differ.
std::string compare(const Triangles& t, const float bmin[3], const float bmax[3], int climb, int* spans = nullptr) {
  rcContext ctx(false);
  Heightfield ours = grid(bmin, bmax), recast = grid(bmin, bmax);
  const int nv = static_cast<int>(t.verts.size() / 3);
  EXPECT_TRUE(nav::rasterizeTriangles(&ctx, t.verts.data(), nv, t.tris.data(), t.areas.data(), t.count(), *ours, climb));
  EXPECT_TRUE(rcRasterizeTriangles(&ctx, t.verts.data(), nv, t.tris.data(), t.areas.data(), t.count(), *recast, climb));
  if (spans) *spans = spanCount(*recast);
  std::string d = difference(*ours, *recast);
  for (const int threads : {2, 3, 5}) {
    if (!d.empty()) break;
    nav::BuildThreads pool(threads);
    Heightfield banded = grid(bmin, bmax), reference = grid(bmin, bmax);
    EXPECT_TRUE(rcRasterizeTriangles(&ctx, t.verts.data(), nv, t.tris.data(), t.areas.data(), t.count(), *reference, climb));
    EXPECT_TRUE(nav::rasterizeTriangles(&ctx, t.verts.data(), nv, t.tris.data(), t.areas.data(), t.count(), *banded,
                                        climb, pool));
    d = difference(*banded, *reference);
    // Spans added afterwards come from, and merge into, the heightfield the bands were joined into.
    const int w = banded->width, h = banded->height;
    for (int i = 0; i < 3000 && d.empty(); ++i) {
      const int x = (i * 7919) % w, z = (i * 104729) % h;
      const auto lo = static_cast<unsigned short>(i % 40), hi = static_cast<unsigned short>(i % 40 + 1 + i % 9);
      EXPECT_TRUE(rcAddSpan(&ctx, *banded, x, z, lo, hi, RC_NULL_AREA, climb));
      EXPECT_TRUE(rcAddSpan(&ctx, *reference, x, z, lo, hi, RC_NULL_AREA, climb));
    }
    if (d.empty()) d = difference(*banded, *reference);
    if (!d.empty()) d = "on " + std::to_string(threads) + " threads: " + d;
  }
  return d;
}

// Boxes on the grid's own lines (edges exactly on cell edges and on cell centres, tops on whole and
// half cell heights), slivers thinner than a cell, boxes poking out of the grid on every side and
// above and below it, and ground boxes meeting and overlapping, over grid corners that are whole
// cells and ones that are not.
TEST(NavRasterize, BoxesGiveRecastsSpans) {
  const float corners[][3] = {{-20.0f, -1.125f, -15.0f}, {-19.87f, -0.6f, -15.31f}, {3.3f, 2.0f, -7.77f}};
  for (const auto& c : corners) {
    const float bmin[3] = {c[0], c[1], c[2]};
    const float bmax[3] = {c[0] + 40.0f, c[1] + 6.0f, c[2] + 30.0f};
    Triangles t;
    const float x = c[0] + 20.0f, y = c[1] + 1.125f, z = c[2] + 15.0f;
    t.box(x, y - 0.5f, z, 12.0f, 0.5f, 9.0f, 0.0f, RC_WALKABLE_AREA);                // the floor, on cell edges
    t.box(x + 14.0f, y + 0.25f, z, 2.0f, 0.25f, 4.125f, 0.0f, RC_WALKABLE_AREA);     // a ledge on cell centres
    t.box(x - 3.0f, y, z + 2.0f, 0.05f, 1.0f, 3.0f, 0.0f, RC_NULL_AREA);              // a sliver
    t.box(x + 18.0f, y, z - 14.0f, 4.0f, 0.3f, 4.0f, 0.0f, RC_WALKABLE_AREA);        // out past a corner
    t.box(x - 19.9f, y - 2.0f, z + 10.0f, 1.0f, 5.0f, 1.0f, 0.0f, RC_NULL_AREA);      // below and above
    t.box(x + 1.0f, y + 0.375f, z + 1.0f, 3.0f, 0.375f, 2.0f, 0.6f, RC_WALKABLE_AREA);  // turned
    t.box(x + 0.1f, y + 0.01f, z - 5.0f, 0.1f, 0.01f, 0.1f, 0.0f, RC_WALKABLE_AREA);  // inside one cell
    t.box(x, y + 3.0f, z, 30.0f, 0.1f, 20.0f, 0.0f, RC_WALKABLE_AREA);               // wider than the grid
    int spans = 0;
    EXPECT_EQ(compare(t, bmin, bmax, 3, &spans), "") << "grid corner " << c[0] << ", " << c[1] << ", " << c[2];
    EXPECT_GT(spans, 10000);
  }
}

// Seeded boxes and loose triangles, flat and not, in one soup so that spans of different triangles
// meet and merge in the order Recast adds them.
TEST(NavRasterize, RandomSoupsGiveRecastsSpans) {
  std::mt19937 rng(20261224);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
  // A coordinate: on a cell edge, on a cell centre, or anywhere.
  auto coordinate = [&](float lo, float hi, float origin) {
    const float v = uniform(lo, hi);
    const int kind = std::uniform_int_distribution<int>(0, 2)(rng);
    if (kind == 0) return origin + std::round((v - origin) / 0.25f) * 0.25f;
    if (kind == 1) return origin + std::round((v - origin) / 0.125f) * 0.125f;
    return v;
  };
  for (int round = 0; round < 60; ++round) {
    const float bmin[3] = {chance(0.5) ? std::round(uniform(-40, 10)) : uniform(-40, 10), uniform(-3, 1),
                           chance(0.5) ? std::round(uniform(-40, 10)) : uniform(-40, 10)};
    const float size = uniform(2, 50);
    const float bmax[3] = {bmin[0] + size, bmin[1] + uniform(1, 8), bmin[2] + uniform(2, 50)};
    Triangles t;
    const int items = std::uniform_int_distribution<int>(1, 25)(rng);
    for (int i = 0; i < items; ++i) {
      const unsigned char area = chance(0.6) ? RC_WALKABLE_AREA : RC_NULL_AREA;
      const float x = coordinate(bmin[0] - 3, bmax[0] + 3, bmin[0]);
      const float y = coordinate(bmin[1] - 1, bmax[1] + 1, bmin[1]);
      const float z = coordinate(bmin[2] - 3, bmax[2] + 3, bmin[2]);
      const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
      if (kind < 6) {
        const float hx = chance(0.2) ? uniform(0.001f, 0.3f) : coordinate(0.1f, size / 2, 0.0f);
        const float hz = chance(0.2) ? uniform(0.001f, 0.3f) : coordinate(0.1f, size / 2, 0.0f);
        const float hy = chance(0.5) ? coordinate(0.05f, 1.5f, 0.0f) : uniform(0.001f, 0.2f);
        const float yaw = chance(0.7) ? 0.0f : uniform(0, 6.3f);
        t.box(x, y, z, std::max(hx, 0.001f), std::max(hy, 0.001f), std::max(hz, 0.001f), yaw, area);
      } else {
        // A loose triangle: flat (either winding, thin or not) or sloped.
        const bool flat = kind < 9;
        const float r = uniform(0.05f, size / 2);
        const int a = t.vertex(x, y, z);
        const int b = t.vertex(coordinate(x - r, x + r, bmin[0]), flat ? y : y + uniform(-1, 1), coordinate(z - r, z + r, bmin[2]));
        const int c = chance(0.1) ? t.vertex(t.verts[b * 3] + (t.verts[b * 3] - x), flat ? y : y + 0.5f,
                                             t.verts[b * 3 + 2] + (t.verts[b * 3 + 2] - z))  // in line
                                  : t.vertex(coordinate(x - r, x + r, bmin[0]), flat ? y : y + uniform(-1, 1),
                                             coordinate(z - r, z + r, bmin[2]));
        t.triangle(a, b, c, area);
      }
    }
    const int climb = std::uniform_int_distribution<int>(0, 4)(rng);
    EXPECT_EQ(compare(t, bmin, bmax, climb), "") << "round " << round;
  }
}

}  // namespace
}  // namespace bg
