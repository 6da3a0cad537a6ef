#include "platform/nav/DistanceStages.h"

#include <Recast.h>
#include <RecastAlloc.h>

#include <algorithm>
#include <cstring>

namespace bg::nav {

namespace {

constexpr int kNoSpan = -1;

enum class Layout {
  Other,    // not as Recast's compact builder lays spans out: left to the library
  Rows,     // each cell's spans one after another, cell by cell along each row and row by row
  OneDeep,  // the same, with at most one span a cell (a level's ground, no bridges)
};

// In Rows, walking the spans by index is walking the cells in the library's order, span by span.
// (A cell without spans may have any index.)
Layout layoutOf(const rcCompactHeightfield& chf) {
  const int cells = chf.width * chf.height;
  unsigned int next = 0, deepest = 0;
  for (int k = 0; k < cells; ++k) {
    const rcCompactCell& c = chf.cells[k];
    if (c.count == 0) continue;
    if (c.index != next) return Layout::Other;
    next += c.count;
    deepest = std::max(deepest, static_cast<unsigned int>(c.count));
  }
  if (next != static_cast<unsigned int>(chf.spanCount)) return Layout::Other;
  return deepest <= 1 ? Layout::OneDeep : Layout::Rows;
}

// The passes below see a field through one of two views. A place is where a span's values are kept;
// next<Dir>(p) is the place of the span connected to p in direction Dir (Recast's: 0 is -x, 1 is +z,
// 2 is +x, 3 is -z) or kNoSpan, and to<Dir>(p) the same where the connection is known to be there;
// forward and backward visit every span's place with its index, in the spans' order and backwards;
// area holds the spans' areas by place.

// Any field in row order: places are span indices, each span's four neighbours looked up once.
struct Spans {
  int spans = 0;
  int* nb = nullptr;  // four to a span
  unsigned char* area = nullptr;

  int places() const { return spans; }
  template <int Dir>
  int to(int p) const {
    return nb[4 * p + Dir];
  }
  template <int Dir>
  int next(int p) const {
    return nb[4 * p + Dir];
  }
  bool linkedAround(int p) const {
    const int* n = nb + 4 * p;
    return n[0] >= 0 && n[1] >= 0 && n[2] >= 0 && n[3] >= 0;
  }
  template <class F>
  void forward(F f) const {
    for (int i = 0; i < spans; ++i) f(i, i);
  }
  template <class F>
  void backward(F f) const {
    for (int i = spans - 1; i >= 0; --i) f(i, i);
  }

  bool allocate(const rcCompactHeightfield& chf) {
    spans = chf.spanCount;
    area = chf.areas;
    nb = static_cast<int*>(rcAlloc(sizeof(int) * 4 * static_cast<size_t>(spans), RC_ALLOC_TEMP));
    return nb != nullptr;
  }
  void fill(const rcCompactHeightfield& chf) {
    const int w = chf.width;
    const int cells = w * chf.height;
    const int step[4] = {-1, w, 1, -w};
    for (int k = 0; k < cells; ++k) {
      const rcCompactCell& c = chf.cells[k];
      for (unsigned int i = c.index, end = c.index + c.count; i < end; ++i) {
        const unsigned int con = chf.spans[i].con;
        int* n = nb + 4 * i;
        for (int dir = 0; dir < 4; ++dir) {
          const unsigned int layer = (con >> (6 * dir)) & 0x3f;
          n[dir] = layer == RC_NOT_CONNECTED ? kNoSpan : static_cast<int>(chf.cells[k + step[dir]].index + layer);
        }
      }
    }
  }
  void release() { rcFree(nb); }
};

// A field of at most one span a cell: places are cells of the grid with a cell's border around it, so
// a neighbour is a fixed step away and its connection one bit of the cell's links.
struct Cells {
  static constexpr unsigned char kSpan = 0x10;  // links: the cell holds a span (below: one bit a direction)
  int w = 0, h = 0, stride = 0, spans = 0;
  unsigned char* link = nullptr;
  unsigned char* area = nullptr;

  int places() const { return stride * (h + 2); }
  template <int Dir>
  int to(int p) const {
    return p + (Dir == 0 ? -1 : Dir == 1 ? stride : Dir == 2 ? 1 : -stride);
  }
  template <int Dir>
  int next(int p) const {
    return link[p] & (1 << Dir) ? to<Dir>(p) : kNoSpan;
  }
  bool linkedAround(int p) const { return (link[p] & 0x0f) == 0x0f; }
  template <class F>
  void forward(F f) const {
    int i = 0;
    for (int y = 0; y < h; ++y)
      for (int p = (y + 1) * stride + 1, end = p + w; p < end; ++p)
        if (link[p] & kSpan) f(p, i++);
  }
  template <class F>
  void backward(F f) const {
    int i = spans - 1;
    for (int y = h - 1; y >= 0; --y)
      for (int p = (y + 1) * stride + w, end = p - w; p > end; --p)
        if (link[p] & kSpan) f(p, i--);
  }

  bool allocate(const rcCompactHeightfield& chf) {
    w = chf.width, h = chf.height, stride = w + 2, spans = chf.spanCount;
    link = static_cast<unsigned char*>(rcAlloc(2 * static_cast<size_t>(places()), RC_ALLOC_TEMP));
    if (!link) return false;
    area = link + places();
    return true;
  }
  // False when a connection names a layer other than the first, which no such field has (it then
  // goes to the other view).
  bool fill(const rcCompactHeightfield& chf) {
    std::memset(link, 0, 2 * static_cast<size_t>(places()));
    for (int y = 0; y < h; ++y) {
      const rcCompactCell* row = chf.cells + y * w;
      const int base = (y + 1) * stride + 1;
      for (int x = 0; x < w; ++x) {
        if (row[x].count == 0) continue;
        const unsigned int i = row[x].index;
        // Four six-bit layers, each 0 (connected) or RC_NOT_CONNECTED: one bit of each says which,
        // and the four bits, multiplied apart without carries, land next to one another.
        const unsigned int con = chf.spans[i].con;
        const unsigned int unlinked = con & 0x041041u;
        if (con != unlinked * RC_NOT_CONNECTED) return false;
        link[base + x] = static_cast<unsigned char>(kSpan | (~((unlinked * 0x42108u) >> 18) & 0x0f));
        area[base + x] = chf.areas[i];
      }
    }
    return true;
  }
  void release() { rcFree(link); }
};

// Runs `stages(view)` on the field seen through the view that suits it. False when memory ran out
// for the view or in the stages.
template <class Stages>
bool withView(rcContext* ctx, const rcCompactHeightfield& chf, Layout layout, const char* who, Stages stages) {
  if (layout == Layout::OneDeep) {
    Cells cells;
    if (!cells.allocate(chf)) {
      ctx->log(RC_LOG_ERROR, "%s: out of memory for the grid of %d x %d cells.", who, chf.width, chf.height);
      return false;
    }
    if (cells.fill(chf)) {
      const bool ok = stages(cells);
      cells.release();
      return ok;
    }
    cells.release();
  }
  Spans spans;
  if (!spans.allocate(chf)) {
    ctx->log(RC_LOG_ERROR, "%s: out of memory for the neighbours of %d spans.", who, chf.spanCount);
    return false;
  }
  spans.fill(chf);
  const bool ok = stages(spans);
  spans.release();
  return ok;
}

// The two chamfer passes over `dist` (0 on the edge, `far` inside), each span's value taken down to
// its neighbour's + 2 and its diagonal neighbour's + 3 where that is less: the first pass in the
// spans' order from (-1, 0), its (0, -1), then (0, -1) and its (1, 0); the second backwards from
// (1, 0), its (0, 1), then (0, 1) and its (-1, 0). A span past 0 is inside, so its four straight
// neighbours are there; only the diagonals can be missing. `done(p, i, d)` is told each span's last
// value.
template <class V, class T, class Edge, class Done>
void chamfer(const V& v, T* dist, int far, Edge onEdge, Done done) {
  // The span a pass has just finished is most often the neighbour the next one reads first (its left
  // one going forward, its right one going back): its value is kept at hand rather than read back
  // from where it was just written, which held up every span.
  int lastPlace = kNoSpan, last = 0;
  v.forward([&](int p, int) {
    int d = 0;
    if (!onEdge(p)) {
      d = far;
      const int a = v.template to<0>(p);
      if (const int aa = v.template next<3>(a); aa >= 0) d = std::min(d, dist[aa] + 3);
      const int b = v.template to<3>(p);
      d = std::min(d, dist[b] + 2);
      if (const int bb = v.template next<2>(b); bb >= 0) d = std::min(d, dist[bb] + 3);
      d = std::min(d, (a == lastPlace ? last : dist[a]) + 2);
    }
    dist[p] = static_cast<T>(d);
    lastPlace = p, last = d;
  });
  lastPlace = kNoSpan;
  v.backward([&](int p, int i) {
    int d = dist[p];
    if (d != 0) {
      const int a = v.template to<2>(p);
      if (const int aa = v.template next<1>(a); aa >= 0) d = std::min(d, dist[aa] + 3);
      const int b = v.template to<1>(p);
      d = std::min(d, dist[b] + 2);
      if (const int bb = v.template next<0>(b); bb >= 0) d = std::min(d, dist[bb] + 3);
      d = std::min(d, (a == lastPlace ? last : dist[a]) + 2);
      dist[p] = static_cast<T>(d);
    }
    lastPlace = p, last = d;
    done(p, i, d);
  });
}

// The erosion: a byte a place in `dist`. The distances stop at 255, where an inside span starts:
// a value is only ever taken down, by at most 3 over a value below it, so no sum needs clamping.
template <class V>
void erode(const V& v, unsigned char threshold, unsigned char* dist, unsigned char* spanAreas) {
  const unsigned char* area = v.area;
  auto onEdge = [&](int p) {
    if (area[p] == RC_NULL_AREA || !v.linkedAround(p)) return true;
    return area[v.template to<0>(p)] == RC_NULL_AREA || area[v.template to<1>(p)] == RC_NULL_AREA ||
           area[v.template to<2>(p)] == RC_NULL_AREA || area[v.template to<3>(p)] == RC_NULL_AREA;
  };
  chamfer(v, dist, 0xff, onEdge, [&](int p, int i, int d) {
    if (d < threshold) {
      v.area[p] = RC_NULL_AREA;
      spanAreas[i] = RC_NULL_AREA;
    }
  });
}

// The distance field: the distances by place into `src`, their 3 x 3 blur by span into `dst`.
// Returns the largest distance.
template <class V>
unsigned short distanceField(const V& v, unsigned short* src, unsigned short* dst) {
  const unsigned char* area = v.area;
  auto onEdge = [&](int p) {
    if (!v.linkedAround(p)) return true;
    const unsigned char a = area[p];
    return area[v.template to<0>(p)] != a || area[v.template to<1>(p)] != a || area[v.template to<2>(p)] != a ||
           area[v.template to<3>(p)] != a;
  };
  int maxDist = 0;
  chamfer(v, src, 0xffff, onEdge, [&](int, int, int d) { maxDist = std::max(maxDist, d); });
  // Each span past 2 becomes the rounded mean of itself and its eight neighbours, the diagonal one
  // reached from each straight neighbour by turning once more (from (-1, 0) to (-1, 1), and so on),
  // a missing diagonal counting as the span itself. (A span past 2 is inside: its straight neighbours
  // are there.)
  v.forward([&](int p, int i) {
    const int cd = src[p];
    if (cd <= 2) {
      dst[i] = static_cast<unsigned short>(cd);
      return;
    }
    auto side = [&](int a, int aa) { return src[a] + (aa >= 0 ? src[aa] : cd); };
    const int a0 = v.template to<0>(p), a1 = v.template to<1>(p), a2 = v.template to<2>(p), a3 = v.template to<3>(p);
    const int d = cd + side(a0, v.template next<1>(a0)) + side(a1, v.template next<2>(a1)) +
                  side(a2, v.template next<3>(a2)) + side(a3, v.template next<0>(a3));
    dst[i] = static_cast<unsigned short>((d + 5) / 9);
  });
  return static_cast<unsigned short>(maxDist);
}

template <class V>
bool erodeIn(rcContext* ctx, rcCompactHeightfield& chf, const V& v, unsigned char threshold) {
  rcScopedTimer timer(ctx, RC_TIMER_ERODE_AREA);
  auto* dist = static_cast<unsigned char*>(rcAlloc(static_cast<size_t>(v.places()), RC_ALLOC_TEMP));
  if (!dist) {
    ctx->log(RC_LOG_ERROR, "erodeWalkableArea: out of memory for the distances of %d spans.", chf.spanCount);
    return false;
  }
  erode(v, threshold, dist, chf.areas);
  rcFree(dist);
  return true;
}

// The distance field into chf.dist, which the caller has freed.
template <class V>
bool distanceFieldIn(rcContext* ctx, rcCompactHeightfield& chf, const V& v) {
  rcScopedTimer timer(ctx, RC_TIMER_BUILD_DISTANCEFIELD);
  auto* src = static_cast<unsigned short*>(rcAlloc(sizeof(unsigned short) * static_cast<size_t>(v.places()), RC_ALLOC_TEMP));
  auto* dst = src ? static_cast<unsigned short*>(
                        rcAlloc(sizeof(unsigned short) * static_cast<size_t>(chf.spanCount), RC_ALLOC_TEMP))
                  : nullptr;
  if (!dst) {
    ctx->log(RC_LOG_ERROR, "rcBuildDistanceField: out of memory for the distances of %d spans.", chf.spanCount);
    rcFree(src);
    return false;
  }
  chf.maxDistance = distanceField(v, src, dst);
  rcFree(src);
  chf.dist = dst;  // the blurred one
  return true;
}

void dropDistances(rcCompactHeightfield& chf) {
  rcFree(chf.dist);
  chf.dist = nullptr;
}

}  // namespace

bool erodeWalkableArea(rcContext* ctx, int radius, rcCompactHeightfield& chf) {
  const Layout layout = layoutOf(chf);
  if (layout == Layout::Other) return rcErodeWalkableArea(ctx, radius, chf);
  const auto threshold = static_cast<unsigned char>(radius * 2);
  if (threshold == 0) return true;  // no distance is under 0
  return withView(ctx, chf, layout, "erodeWalkableArea",
                  [&](const auto& v) { return erodeIn(ctx, chf, v, threshold); });
}

bool buildDistanceField(rcContext* ctx, rcCompactHeightfield& chf) {
  const Layout layout = layoutOf(chf);
  if (layout == Layout::Other) return rcBuildDistanceField(ctx, chf);
  dropDistances(chf);
  return withView(ctx, chf, layout, "rcBuildDistanceField",
                  [&](const auto& v) { return distanceFieldIn(ctx, chf, v); });
}

bool erodeAndBuildDistanceField(rcContext* ctx, int radius, rcCompactHeightfield& chf) {
  const Layout layout = layoutOf(chf);
  if (layout == Layout::Other) return rcErodeWalkableArea(ctx, radius, chf) && rcBuildDistanceField(ctx, chf);
  const auto threshold = static_cast<unsigned char>(radius * 2);
  return withView(ctx, chf, layout, "erodeAndBuildDistanceField", [&](const auto& v) {
    if (threshold != 0 && !erodeIn(ctx, chf, v, threshold)) return false;
    dropDistances(chf);
    return distanceFieldIn(ctx, chf, v);
  });
}

}  // namespace bg::nav
