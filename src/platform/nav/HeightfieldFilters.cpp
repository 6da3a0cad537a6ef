// The filters' tests and the compact form's layout and connection search follow Recast's own
// (recastnavigation, Copyright (c) 2009-2010 Mikko Mononen, zlib licence), rearranged to read the spans
// from a flat copy and to stop at the first test that settles a span: the results must be the
// library's, field for field, for the mesh and its cache files to come out the same.
#include "platform/nav/HeightfieldFilters.h"

#include <Recast.h>
#include <RecastAlloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace bg::nav {

namespace {

// The top of the open space over a column's highest span, as Recast counts it.
constexpr int kOpenTop = 0xffff;
// The furthest up its column a neighbour span can be linked: its place must fit a connection's six
// bits, the last value of which means "none".
constexpr int kMaxLayers = RC_NOT_CONNECTED - 1;

// Whether a walkable span from `bot` (its top) to `top` (the next span's bottom) in cell (x, y) stands
// at a ledge, as rcFilterLedgeSpans decides it. Recast takes the lowest floor reachable next to the span
// and the range of the neighbour floors within a climb of it, and then tests both; the lowest floor
// only ever goes down, so the first neighbour floor more than a climb below settles it. `Column` gives,
// for a cell inside the grid, the bottom of its first span and its spans' tops and the bottoms of the
// spans above them. The directions set in `twins` are left out: their columns hold the same spans as
// the span's own, which adds nothing to either test (see the column keys below).
template <class Column>
bool atLedge(const Column& column, int w, int h, int x, int y, int bot, int top, int walkableHeight, int walkableClimb,
             unsigned twins = 0) {
  if (kOpenTop < -walkableClimb) return true;  // no neighbour can raise the lowest floor above its start
  int asmin = bot, asmax = bot;
  const int nx[4] = {x - 1, x, x + 1, x};
  const int ny[4] = {y, y + 1, y, y - 1};
  for (int dir = 0; dir < 4; ++dir) {
    if (twins >> dir & 1u) continue;
    const int dx = nx[dir], dy = ny[dir];
    // Off the grid is a drop to minus the climb below the ground.
    if (dx < 0 || dy < 0 || dx >= w || dy >= h) {
      if (-walkableClimb - bot < -walkableClimb) return true;
      continue;
    }
    if (column(dx + dy * w, bot, top, walkableHeight, walkableClimb, asmin, asmax)) return true;
  }
  return asmax - asmin > walkableClimb;
}

// One neighbour column's part of that test: true when it has a floor more than a climb below `bot`
// with room above; else the floors within a climb widen [asmin, asmax].
inline bool neighbourDrops(int nbot, int ntop, int bot, int top, int walkableHeight, int walkableClimb, int& asmin,
                           int& asmax) {
  if (std::min(top, ntop) - std::max(bot, nbot) > walkableHeight) {
    if (nbot - bot < -walkableClimb) return true;
    if (std::abs(nbot - bot) <= walkableClimb) {
      asmin = std::min(asmin, nbot);
      asmax = std::max(asmax, nbot);
    }
  }
  return false;
}

// The open space below a neighbour column's first span counts as a floor at minus the climb.
inline bool belowFirstDrops(int ntop, int bot, int top, int walkableHeight, int walkableClimb) {
  return std::min(top, ntop) - std::max(bot, -walkableClimb) > walkableHeight && -walkableClimb - bot < -walkableClimb;
}

// A neighbour column read straight from the heightfield's span lists.
struct ListColumn {
  rcSpan* const* spans;
  bool operator()(int cell, int bot, int top, int walkableHeight, int walkableClimb, int& asmin, int& asmax) const {
    const rcSpan* ns = spans[cell];
    if (belowFirstDrops(ns ? static_cast<int>(ns->smin) : kOpenTop, bot, top, walkableHeight, walkableClimb)) return true;
    for (; ns; ns = ns->next) {
      const int ntop = ns->next ? static_cast<int>(ns->next->smin) : kOpenTop;
      if (neighbourDrops(static_cast<int>(ns->smax), ntop, bot, top, walkableHeight, walkableClimb, asmin, asmax))
        return true;
    }
    return false;
  }
};

// A span of the flat copy: its bottom, its top and the bottom of the span above it (or kOpenTop).
struct FlatSpan {
  std::uint16_t smin, smax, next;
  std::uint8_t area, unused;
};
static_assert(sizeof(FlatSpan) == 8);

// A neighbour column read from the flat copy: cell c's spans are [first[c], first[c + 1]).
struct FlatColumn {
  const int* first;
  const FlatSpan* spans;
  bool operator()(int cell, int bot, int top, int walkableHeight, int walkableClimb, int& asmin, int& asmax) const {
    const int b = first[cell], e = first[cell + 1];
    if (belowFirstDrops(b < e ? static_cast<int>(spans[b].smin) : kOpenTop, bot, top, walkableHeight, walkableClimb))
      return true;
    for (int j = b; j < e; ++j)
      if (neighbourDrops(spans[j].smax, spans[j].next, bot, top, walkableHeight, walkableClimb, asmin, asmax))
        return true;
    return false;
  }
};

// Over big flat ground nearly every neighbour column holds the same spans as a span's own, and then
// the ledge test of the span against it comes to nothing: the neighbour's twin of the span is a floor
// at the same height with the same opening, and every other floor it has lies wholly below the span's
// top or above the next span's bottom, as in the span's own column, which no head room of zero or more
// fits (the spans of a column are apart and bottom up, as rcAddSpan keeps them). Columns are told
// alike by a key: a column of at most two spans packs their bottoms and tops (13 bits each) and its
// span count; a taller one gets a key no other column has. A bit marks a column with a walkable span,
// which only ever makes two keys differ where the columns might not.
constexpr std::uint64_t kWalkableColumn = 1ull << 62;
constexpr std::uint64_t kTallColumn = 1ull << 63;

inline std::uint64_t packedSpan(const rcSpan& s) { return s.smin | static_cast<std::uint64_t>(s.smax) << 13; }

// The header of the compact heightfield and its three arrays, allocated and cleared as Recast does it
// (in its order, with its messages), for `spanCount` walkable spans.
bool allocCompact(rcContext* ctx, int walkableHeight, int walkableClimb, const rcHeightfield& hf, int spanCount,
                  rcCompactHeightfield& chf) {
  const int w = hf.width, h = hf.height;
  chf.width = w;
  chf.height = h;
  chf.spanCount = spanCount;
  chf.walkableHeight = walkableHeight;
  chf.walkableClimb = walkableClimb;
  chf.maxRegions = 0;
  rcVcopy(chf.bmin, hf.bmin);
  rcVcopy(chf.bmax, hf.bmax);
  chf.bmax[1] += static_cast<float>(walkableHeight) * hf.ch;
  chf.cs = hf.cs;
  chf.ch = hf.ch;
  chf.cells = static_cast<rcCompactCell*>(rcAlloc(sizeof(rcCompactCell) * w * h, RC_ALLOC_PERM));
  if (!chf.cells) {
    ctx->log(RC_LOG_ERROR, "rcBuildCompactHeightfield: Out of memory 'chf.cells' (%d)", w * h);
    return false;
  }
  std::memset(chf.cells, 0, sizeof(rcCompactCell) * w * h);
  chf.spans = static_cast<rcCompactSpan*>(rcAlloc(sizeof(rcCompactSpan) * spanCount, RC_ALLOC_PERM));
  if (!chf.spans) {
    ctx->log(RC_LOG_ERROR, "rcBuildCompactHeightfield: Out of memory 'chf.spans' (%d)", spanCount);
    return false;
  }
  std::memset(chf.spans, 0, sizeof(rcCompactSpan) * spanCount);
  chf.areas = static_cast<unsigned char*>(rcAlloc(sizeof(unsigned char) * spanCount, RC_ALLOC_PERM));
  if (!chf.areas) {
    ctx->log(RC_LOG_ERROR, "rcBuildCompactHeightfield: Out of memory 'chf.areas' (%d)", spanCount);
    return false;
  }
  std::memset(chf.areas, RC_NULL_AREA, sizeof(unsigned char) * spanCount);
  return true;
}

// A walkable span's compact form: from its top up to the next span's bottom, the height clamped to
// the eight bits it has; its connections are set afterwards.
inline void putSpan(rcCompactHeightfield& chf, int idx, int bot, int top, unsigned char area) {
  rcCompactSpan& cs = chf.spans[idx];
  cs.y = static_cast<unsigned short>(rcClamp(bot, 0, 0xffff));
  cs.h = static_cast<unsigned char>(rcClamp(top - bot, 0, 0xff));
  chf.areas[idx] = area;
}

// Which span of neighbour cell `nc` span (sy, stop) links to, as its place in that column: the first
// with a shared opening at least walkableHeight tall and a floor within a climb. A link further up than
// kMaxLayers is left out (RC_NOT_CONNECTED), noting how far up it was.
inline int linkTo(const rcCompactHeightfield& chf, const rcCompactCell& nc, int sy, int stop, int walkableHeight,
                  int walkableClimb, int& tooHigh) {
  const int b = static_cast<int>(nc.index), e = static_cast<int>(nc.index + nc.count);
  for (int k = b; k < e; ++k) {
    const rcCompactSpan& ns = chf.spans[k];
    const int nsy = ns.y;
    const int bot = std::max(sy, nsy);
    const int top = std::min(stop, nsy + static_cast<int>(ns.h));
    if (top - bot >= walkableHeight && std::abs(nsy - sy) <= walkableClimb) {
      const int lidx = k - b;
      if (lidx > kMaxLayers) {
        tooHigh = std::max(tooHigh, lidx);
        continue;
      }
      return lidx;
    }
  }
  return RC_NOT_CONNECTED;
}

// A compact span's floor and height as one value, of at most 24 bits.
inline std::uint32_t shape(const rcCompactSpan& s) { return s.y | static_cast<std::uint32_t>(s.h) << 16; }
// The shape key of a cell of no span or several: never a span's.
constexpr std::uint32_t kNotOneSpan = 0xffffffffu;

// Every compact span's four connections (-x, +z, +x, -z in Recast's direction order, six bits each),
// written at once rather than direction by direction. `shapes` (w * h entries of scratch, or null to go
// without) takes each cell's key: the shape of its one span, or kNotOneSpan. When a cell of one span
// meets a neighbour of the same one span, that is its link, given a head room of a cell or more and a
// climb of zero or more: the two share the whole opening at no climb (or, when the opening is below
// the head room, no span of the neighbour fits).
void connect(rcContext* ctx, int walkableHeight, int walkableClimb, rcCompactHeightfield& chf, std::uint32_t* shapes,
             bool shapesMade = false) {
  const int w = chf.width, h = chf.height;
  const bool twins = shapes && walkableHeight >= 1 && walkableClimb >= 0;
  if (twins && !shapesMade) {
    for (int cell = 0; cell < w * h; ++cell) {
      const rcCompactCell& c = chf.cells[cell];
      shapes[cell] = c.count == 1 ? shape(chf.spans[c.index]) : kNotOneSpan;
    }
  }
  int tooHigh = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int cell = x + y * w;
      const rcCompactCell& c = chf.cells[cell];
      const std::uint32_t own = twins ? shapes[cell] : kNotOneSpan;
      if (own != kNotOneSpan) {
        rcCompactSpan& s = chf.spans[c.index];
        const int sy = s.y, stop = s.y + static_cast<int>(s.h);
        const unsigned twin = static_cast<int>(s.h) >= walkableHeight ? 0u : static_cast<unsigned>(RC_NOT_CONNECTED);
        auto link = [&](bool inside, int n) -> unsigned {
          if (!inside) return RC_NOT_CONNECTED;
          if (shapes[n] == own) return twin;
          return static_cast<unsigned>(linkTo(chf, chf.cells[n], sy, stop, walkableHeight, walkableClimb, tooHigh));
        };
        s.con = link(x > 0, cell - 1) | link(y < h - 1, cell + w) << 6 | link(x < w - 1, cell + 1) << 12 |
                link(y > 0, cell - w) << 18;
        continue;
      }
      const int neighbour[4] = {x > 0 ? cell - 1 : -1, y < h - 1 ? cell + w : -1, x < w - 1 ? cell + 1 : -1,
                                y > 0 ? cell - w : -1};
      for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i) {
        rcCompactSpan& s = chf.spans[i];
        const int sy = s.y, stop = s.y + static_cast<int>(s.h);
        unsigned int con = 0;
        for (int dir = 0; dir < 4; ++dir) {
          const int n = neighbour[dir];
          const int lidx =
              n >= 0 ? linkTo(chf, chf.cells[n], sy, stop, walkableHeight, walkableClimb, tooHigh) : RC_NOT_CONNECTED;
          con |= static_cast<unsigned int>(lidx) << (dir * 6);
        }
        s.con = con;
      }
    }
  }
  if (tooHigh > kMaxLayers)
    ctx->log(RC_LOG_ERROR, "rcBuildCompactHeightfield: Heightfield has too many layers %d (max: %d)", tooHigh,
             kMaxLayers);
}

// How the build from the flat copy ended: done, failed as Recast fails (an array of the compact
// heightfield not allocated), or not begun, with nothing changed, because the copy's memory could not
// be had or the spans did not fit it.
enum class Flat { kDone, kFailed, kNoScratch };

Flat filterAndBuildFlat(rcContext* ctx, int walkableHeight, int walkableClimb, rcHeightfield& hf,
                        rcCompactHeightfield& chf) {
  const int w = hf.width, h = hf.height;
  const int cells = w * h;
  // Every span comes from one of the heightfield's pools, which bounds how many there can be.
  std::size_t capacity = 0;
  for (const rcSpanPool* p = hf.pools; p; p = p->next) capacity += RC_SPANS_PER_POOL;
  if (capacity > 0x7fffffff) return Flat::kNoScratch;
  const std::size_t bytes = capacity * sizeof(FlatSpan) + static_cast<std::size_t>(cells) * sizeof(std::uint64_t) +
                            (static_cast<std::size_t>(cells) + 1) * sizeof(int);
  void* scratch = rcAlloc(bytes, RC_ALLOC_TEMP);
  if (!scratch) return Flat::kNoScratch;
  auto* spans = static_cast<FlatSpan*>(scratch);
  auto* keys = reinterpret_cast<std::uint64_t*>(spans + capacity);
  auto* first = reinterpret_cast<int*>(keys + cells);

  int n = 0;
  for (int i = 0; i < cells; ++i) {
    first[i] = n;
    std::uint64_t key = 0;
    int count = 0;
    for (rcSpan* s = hf.spans[i]; s; s = s->next, ++count) {
      if (static_cast<std::size_t>(n) == capacity) {
        rcFree(scratch);
        return Flat::kNoScratch;
      }
      const rcSpan* above = s->next;
      spans[n] = FlatSpan{static_cast<std::uint16_t>(s->smin), static_cast<std::uint16_t>(s->smax),
                          static_cast<std::uint16_t>(above ? above->smin : kOpenTop),
                          static_cast<std::uint8_t>(s->area), 0};
      ++n;
      if (count < 2) key |= packedSpan(*s) << (26 * count);
      if (s->area != RC_NULL_AREA) key |= kWalkableColumn;
    }
    keys[i] = count <= 2 ? key | static_cast<std::uint64_t>(count) << 52 : kTallColumn | kWalkableColumn | static_cast<std::uint64_t>(i);
    if (count > 2) {
      // A tall column's walkable mark is its own to make.
      bool walkable = false;
      for (int k = first[i]; k < n; ++k) walkable |= spans[k].area != RC_NULL_AREA;
      if (!walkable) keys[i] &= ~kWalkableColumn;
    }
  }
  first[cells] = n;

  // Both filters, each span decided once; a column where either of them clears a span is walked again
  // to clear it in the heightfield too. The spans left walkable are counted on the way.
  int spanCount = 0;
  {
    rcScopedTimer ledge(ctx, RC_TIMER_FILTER_BORDER);
    const FlatColumn column{first, spans};
    const bool twins = walkableHeight >= 0 && walkableClimb >= 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int cell = x + y * w;
        const std::uint64_t key = keys[cell];
        if (!(key & kWalkableColumn)) continue;
        unsigned same = 0;
        if (twins) {
          if (x > 0 && keys[cell - 1] == key) same |= 1u;
          if (y < h - 1 && keys[cell + w] == key) same |= 2u;
          if (x < w - 1 && keys[cell + 1] == key) same |= 4u;
          if (y > 0 && keys[cell - w] == key) same |= 8u;
        }
        const int b = first[cell], e = first[cell + 1];
        bool cleared = false;
        for (int k = b; k < e; ++k) {
          FlatSpan& s = spans[k];
          if (s.area == RC_NULL_AREA) continue;
          const int bot = s.smax, top = s.next;
          // With every neighbour a twin, neither ledge test has anything to go on.
          if (top - bot <= walkableHeight ||
              (same != 15u && atLedge(column, w, h, x, y, bot, top, walkableHeight, walkableClimb, same))) {
            s.area = RC_NULL_AREA;
            cleared = true;
          } else {
            ++spanCount;
          }
        }
        if (cleared) {
          int k = b;
          for (rcSpan* hs = hf.spans[cell]; hs; hs = hs->next, ++k)
            if (spans[k].area == RC_NULL_AREA) hs->area = RC_NULL_AREA;
        }
      }
    }
  }

  rcScopedTimer timer(ctx, RC_TIMER_BUILD_COMPACTHEIGHTFIELD);
  if (!allocCompact(ctx, walkableHeight, walkableClimb, hf, spanCount, chf)) {
    rcFree(scratch);
    return Flat::kFailed;
  }
  // The column keys are done with: their room takes the compact cells' shapes, made as they are filled.
  auto* shapes = reinterpret_cast<std::uint32_t*>(keys);
  int idx = 0;
  for (int cell = 0; cell < cells; ++cell) {
    shapes[cell] = kNotOneSpan;
    const int b = first[cell], e = first[cell + 1];
    if (b == e) continue;  // an empty column keeps index 0 and count 0
    rcCompactCell& c = chf.cells[cell];
    c.index = static_cast<unsigned int>(idx) & 0xffffffu;
    int count = 0;
    for (int k = b; k < e; ++k) {
      const FlatSpan& s = spans[k];
      if (s.area == RC_NULL_AREA) continue;
      putSpan(chf, idx, s.smax, s.next, s.area);
      ++idx;
      ++count;
    }
    c.count = static_cast<unsigned int>(count) & 0xffu;
    if (c.count == 1) shapes[cell] = shape(chf.spans[c.index]);  // the one span the cell shows
  }
  connect(ctx, walkableHeight, walkableClimb, chf, shapes, true);
  rcFree(scratch);
  return Flat::kDone;
}

}  // namespace

void filterLedgeSpans(rcContext* ctx, int walkableHeight, int walkableClimb, rcHeightfield& hf) {
  rcScopedTimer timer(ctx, RC_TIMER_FILTER_BORDER);
  const int w = hf.width, h = hf.height;
  const ListColumn column{hf.spans};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (rcSpan* s = hf.spans[x + y * w]; s; s = s->next) {
        if (s->area == RC_NULL_AREA) continue;
        const int bot = s->smax;
        const int top = s->next ? static_cast<int>(s->next->smin) : kOpenTop;
        if (atLedge(column, w, h, x, y, bot, top, walkableHeight, walkableClimb)) s->area = RC_NULL_AREA;
      }
    }
  }
}

void filterWalkableLowHeightSpans(rcContext* ctx, int walkableHeight, rcHeightfield& hf) {
  rcScopedTimer timer(ctx, RC_TIMER_FILTER_WALKABLE);
  const int cells = hf.width * hf.height;
  for (int i = 0; i < cells; ++i) {
    for (rcSpan* s = hf.spans[i]; s; s = s->next) {
      const int top = s->next ? static_cast<int>(s->next->smin) : kOpenTop;
      if (top - static_cast<int>(s->smax) <= walkableHeight) s->area = RC_NULL_AREA;
    }
  }
}

bool buildCompactHeightfield(rcContext* ctx, int walkableHeight, int walkableClimb, rcHeightfield& hf,
                             rcCompactHeightfield& chf) {
  rcScopedTimer timer(ctx, RC_TIMER_BUILD_COMPACTHEIGHTFIELD);
  const int cells = hf.width * hf.height;
  int spanCount = 0;
  for (int i = 0; i < cells; ++i)
    for (const rcSpan* s = hf.spans[i]; s; s = s->next) spanCount += s->area != RC_NULL_AREA;
  if (!allocCompact(ctx, walkableHeight, walkableClimb, hf, spanCount, chf)) return false;
  int idx = 0;
  for (int cell = 0; cell < cells; ++cell) {
    const rcSpan* s = hf.spans[cell];
    if (!s) continue;  // an empty column keeps index 0 and count 0
    rcCompactCell& c = chf.cells[cell];
    c.index = static_cast<unsigned int>(idx) & 0xffffffu;
    int count = 0;
    for (; s; s = s->next) {
      if (s->area == RC_NULL_AREA) continue;
      putSpan(chf, idx, s->smax, s->next ? static_cast<int>(s->next->smin) : kOpenTop, s->area);
      ++idx;
      ++count;
    }
    c.count = static_cast<unsigned int>(count) & 0xffu;
  }
  // Without room for the cells' shapes every link is searched for.
  auto* shapes = static_cast<std::uint32_t*>(rcAlloc(sizeof(std::uint32_t) * cells, RC_ALLOC_TEMP));
  connect(ctx, walkableHeight, walkableClimb, chf, shapes);
  rcFree(shapes);
  return true;
}

bool filterAndBuildCompact(rcContext* ctx, int walkableHeight, int walkableClimb, rcHeightfield& hf,
                           rcCompactHeightfield& chf) {
  switch (filterAndBuildFlat(ctx, walkableHeight, walkableClimb, hf, chf)) {
    case Flat::kDone:
      return true;
    case Flat::kFailed:
      return false;
    case Flat::kNoScratch:
      break;
  }
  filterLedgeSpans(ctx, walkableHeight, walkableClimb, hf);
  filterWalkableLowHeightSpans(ctx, walkableHeight, hf);
  return buildCompactHeightfield(ctx, walkableHeight, walkableClimb, hf, chf);
}

}  // namespace bg::nav
