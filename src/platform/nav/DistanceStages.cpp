#include "platform/nav/DistanceStages.h"

#include <Recast.h>
#include <RecastAlloc.h>

#include <algorithm>

namespace bg::nav {

namespace {

constexpr int kNoSpan = -1;

// Whether every span lies where Recast's compact builder puts it: the cells' spans one after another,
// cell by cell along each row and row by row (a cell without spans may have any index). Then walking
// the spans by index is walking the cells in the library's order, span by span.
bool inRowOrder(const rcCompactHeightfield& chf) {
  const int cells = chf.width * chf.height;
  unsigned int next = 0;
  for (int k = 0; k < cells; ++k) {
    const rcCompactCell& c = chf.cells[k];
    if (c.count == 0) continue;
    if (c.index != next) return false;
    next += c.count;
  }
  return next == static_cast<unsigned int>(chf.spanCount);
}

// The span each span is connected to in each direction (Recast's: 0 is -x, 1 is +z, 2 is +x, 3 is -z),
// four to a span, or kNoSpan.
void lookUpNeighbours(const rcCompactHeightfield& chf, int* nb) {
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

// A span inside the walkable area: not null, and connected on all four sides to spans that are not
// null either. Only those are ever more than 0 from the edge.
inline bool walkableInside(const unsigned char* areas, const int* n, int i) {
  if (areas[i] == RC_NULL_AREA || n[0] < 0 || n[1] < 0 || n[2] < 0 || n[3] < 0) return false;
  return areas[n[0]] != RC_NULL_AREA && areas[n[1]] != RC_NULL_AREA && areas[n[2]] != RC_NULL_AREA &&
         areas[n[3]] != RC_NULL_AREA;
}

// A span connected on all four sides to spans of its own area.
inline bool inside(const unsigned char* areas, const int* n, int i) {
  if (n[0] < 0 || n[1] < 0 || n[2] < 0 || n[3] < 0) return false;
  const unsigned char a = areas[i];
  return areas[n[0]] == a && areas[n[1]] == a && areas[n[2]] == a && areas[n[3]] == a;
}

// The two chamfer passes over `dist` (0 on the edge, `far` inside), each span's value taken down to
// its neighbour's + 2 and its diagonal neighbour's + 3 where that is less: the first pass in the
// spans' order from (-1, 0), its (0, -1), then (0, -1) and its (1, 0); the second backwards from
// (1, 0), its (0, 1), then (0, 1) and its (-1, 0). A span past 0 is inside, so its four straight
// neighbours are there; only the diagonals can be missing. `done(i, d)` is told each span's last value.
template <class T, class Edge, class Done>
void chamfer(int spans, const int* nb, T* dist, int far, Edge onEdge, Done done) {
  for (int i = 0; i < spans; ++i) {
    const int* n = nb + 4 * i;
    int d = 0;
    if (!onEdge(n, i)) {
      d = far;
      const int a = n[0];
      d = std::min(d, dist[a] + 2);
      if (const int aa = nb[4 * a + 3]; aa >= 0) d = std::min(d, dist[aa] + 3);
      const int b = n[3];
      d = std::min(d, dist[b] + 2);
      if (const int bb = nb[4 * b + 2]; bb >= 0) d = std::min(d, dist[bb] + 3);
    }
    dist[i] = static_cast<T>(d);
  }
  for (int i = spans - 1; i >= 0; --i) {
    int d = dist[i];
    if (d != 0) {
      const int* n = nb + 4 * i;
      const int a = n[2];
      d = std::min(d, dist[a] + 2);
      if (const int aa = nb[4 * a + 1]; aa >= 0) d = std::min(d, dist[aa] + 3);
      const int b = n[1];
      d = std::min(d, dist[b] + 2);
      if (const int bb = nb[4 * b + 0]; bb >= 0) d = std::min(d, dist[bb] + 3);
      dist[i] = static_cast<T>(d);
    }
    done(i, d);
  }
}

// The erosion on a field in row order with its neighbours looked up; `dist` holds a byte a span.
void erode(rcCompactHeightfield& chf, unsigned char threshold, const int* nb, unsigned char* dist) {
  unsigned char* areas = chf.areas;
  // The distances stop at 255, and a span starts there: every step adds at most 3 to a value below
  // 255, and a value is only ever taken down, so the sums never need clamping.
  chamfer(
      chf.spanCount, nb, dist, 0xff, [areas](const int* n, int i) { return !walkableInside(areas, n, i); },
      [areas, threshold](int i, int d) {
        if (d < threshold) areas[i] = RC_NULL_AREA;
      });
}

// The distance field on a field in row order with its neighbours looked up: the distances into `src`,
// their 3 x 3 blur into `dst`. Returns the largest distance.
unsigned short distanceField(const rcCompactHeightfield& chf, const int* nb, unsigned short* src,
                             unsigned short* dst) {
  const unsigned char* areas = chf.areas;
  const int spans = chf.spanCount;
  unsigned short maxDist = 0;
  chamfer(
      spans, nb, src, 0xffff, [areas](const int* n, int i) { return !inside(areas, n, i); },
      [&maxDist](int, int d) { maxDist = std::max(maxDist, static_cast<unsigned short>(d)); });
  // Each span past 2 becomes the rounded mean of itself and its eight neighbours, the diagonal one
  // reached from each straight neighbour by turning once more (from (-1, 0) to (-1, 1), and so on),
  // a missing diagonal counting as the span itself. (A span past 2 is inside: its straight neighbours
  // are there.)
  for (int i = 0; i < spans; ++i) {
    const int cd = src[i];
    if (cd <= 2) {
      dst[i] = static_cast<unsigned short>(cd);
      continue;
    }
    const int* n = nb + 4 * i;
    int d = cd;
    for (int dir = 0; dir < 4; ++dir) {
      const int a = n[dir];
      const int aa = nb[4 * a + ((dir + 1) & 3)];
      d += src[a] + (aa >= 0 ? src[aa] : cd);
    }
    dst[i] = static_cast<unsigned short>((d + 5) / 9);
  }
  return maxDist;
}

int* allocNeighbours(rcContext* ctx, const rcCompactHeightfield& chf, const char* stage) {
  auto* nb = static_cast<int*>(rcAlloc(sizeof(int) * 4 * static_cast<size_t>(chf.spanCount), RC_ALLOC_TEMP));
  if (!nb) ctx->log(RC_LOG_ERROR, "%s: out of memory for the neighbours of %d spans.", stage, chf.spanCount);
  return nb;
}

}  // namespace

bool erodeWalkableArea(rcContext* ctx, int radius, rcCompactHeightfield& chf) {
  if (!inRowOrder(chf)) return rcErodeWalkableArea(ctx, radius, chf);
  rcScopedTimer timer(ctx, RC_TIMER_ERODE_AREA);
  const auto threshold = static_cast<unsigned char>(radius * 2);
  if (threshold == 0) return true;  // no distance is under 0
  auto* dist = static_cast<unsigned char*>(rcAlloc(static_cast<size_t>(chf.spanCount), RC_ALLOC_TEMP));
  int* nb = dist ? allocNeighbours(ctx, chf, "erodeWalkableArea") : nullptr;
  if (!nb) {
    if (!dist) ctx->log(RC_LOG_ERROR, "erodeWalkableArea: out of memory for the distances of %d spans.", chf.spanCount);
    rcFree(dist);
    return false;
  }
  lookUpNeighbours(chf, nb);
  erode(chf, threshold, nb, dist);
  rcFree(nb);
  rcFree(dist);
  return true;
}

namespace {

// The distance field with the neighbours looked up, or into `nb` when it is null (the library's order:
// an earlier field freed first, then the two buffers).
bool buildDistanceFieldWith(rcContext* ctx, rcCompactHeightfield& chf, const int* nb) {
  rcScopedTimer timer(ctx, RC_TIMER_BUILD_DISTANCEFIELD);
  if (chf.dist) {
    rcFree(chf.dist);
    chf.dist = nullptr;
  }
  const size_t bytes = sizeof(unsigned short) * static_cast<size_t>(chf.spanCount);
  auto* src = static_cast<unsigned short*>(rcAlloc(bytes, RC_ALLOC_TEMP));
  auto* dst = src ? static_cast<unsigned short*>(rcAlloc(bytes, RC_ALLOC_TEMP)) : nullptr;
  int* own = dst && !nb ? allocNeighbours(ctx, chf, "rcBuildDistanceField") : nullptr;
  if (!dst || (!nb && !own)) {
    if (!dst) ctx->log(RC_LOG_ERROR, "rcBuildDistanceField: out of memory for the distances of %d spans.", chf.spanCount);
    rcFree(dst);
    rcFree(src);
    return false;
  }
  if (own) {
    lookUpNeighbours(chf, own);
    nb = own;
  }
  chf.maxDistance = distanceField(chf, nb, src, dst);
  rcFree(own);
  rcFree(src);
  chf.dist = dst;  // the blurred one
  return true;
}

}  // namespace

bool buildDistanceField(rcContext* ctx, rcCompactHeightfield& chf) {
  if (!inRowOrder(chf)) return rcBuildDistanceField(ctx, chf);
  return buildDistanceFieldWith(ctx, chf, nullptr);
}

bool erodeAndBuildDistanceField(rcContext* ctx, int radius, rcCompactHeightfield& chf) {
  if (!inRowOrder(chf)) return rcErodeWalkableArea(ctx, radius, chf) && rcBuildDistanceField(ctx, chf);
  int* nb = allocNeighbours(ctx, chf, "erodeAndBuildDistanceField");
  if (!nb) return false;
  lookUpNeighbours(chf, nb);
  bool ok = true;
  {
    rcScopedTimer timer(ctx, RC_TIMER_ERODE_AREA);
    const auto threshold = static_cast<unsigned char>(radius * 2);
    if (threshold != 0) {
      auto* dist = static_cast<unsigned char*>(rcAlloc(static_cast<size_t>(chf.spanCount), RC_ALLOC_TEMP));
      if (dist) {
        erode(chf, threshold, nb, dist);
        rcFree(dist);
      } else {
        ctx->log(RC_LOG_ERROR, "erodeWalkableArea: out of memory for the distances of %d spans.", chf.spanCount);
        ok = false;
      }
    }
  }
  ok = ok && buildDistanceFieldWith(ctx, chf, nb);
  rcFree(nb);
  return ok;
}

}  // namespace bg::nav
