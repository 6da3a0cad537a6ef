// The polygon split and the span insertion below follow Recast's own (recastnavigation, Copyright (c)
// 2009-2010 Mikko Mononen, zlib licence), altered to skip the cells that need no clipping: they must
// round and merge exactly as the library does for the heightfield to come out the same.
#include "platform/nav/Rasterize.h"
#include "platform/nav/BuildThreads.h"

#include <Recast.h>
#include <RecastAlloc.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bg::nav {

namespace {

// Recast's split of a convex polygon by the line coordinate[axis] = x into the piece at or below it
// (out1) and the piece at or above it (out2), operation for operation: which cells a triangle covers
// depends on the rounding of every clipped corner, so this must round exactly as Recast does.
// With `Mark`, `om2` tells for each corner of out2 whether it was made by this cut (a corner on the
// line) or taken from the input, where `im` says the same of the input's corners.
template <bool Mark>
void divide(const float* in, const bool* im, int nin, float* out1, int* nout1, float* out2, bool* om2, int* nout2,
            float x, int axis) {
  float d[12];
  for (int i = 0; i < nin; ++i) d[i] = x - in[i * 3 + axis];
  int m = 0, n = 0;
  for (int i = 0, j = nin - 1; i < nin; j = i, ++i) {
    const bool ina = d[j] >= 0;
    const bool inb = d[i] >= 0;
    if (ina != inb) {
      const float s = d[j] / (d[j] - d[i]);
      out1[m * 3 + 0] = in[j * 3 + 0] + (in[i * 3 + 0] - in[j * 3 + 0]) * s;
      out1[m * 3 + 1] = in[j * 3 + 1] + (in[i * 3 + 1] - in[j * 3 + 1]) * s;
      out1[m * 3 + 2] = in[j * 3 + 2] + (in[i * 3 + 2] - in[j * 3 + 2]) * s;
      rcVcopy(out2 + n * 3, out1 + m * 3);
      if constexpr (Mark) om2[n] = true;
      m++;
      n++;
      // A corner on the line was added with the crossing just made.
      if (d[i] > 0) {
        rcVcopy(out1 + m * 3, in + i * 3);
        m++;
      } else if (d[i] < 0) {
        rcVcopy(out2 + n * 3, in + i * 3);
        if constexpr (Mark) om2[n] = im[i];
        n++;
      }
    } else {
      // A corner on the line goes to both sides.
      if (d[i] >= 0) {
        rcVcopy(out1 + m * 3, in + i * 3);
        m++;
        if (d[i] != 0) continue;
      }
      rcVcopy(out2 + n * 3, in + i * 3);
      if constexpr (Mark) om2[n] = im[i];
      n++;
    }
  }
  *nout1 = m;
  *nout2 = n;
}

bool overlapBounds(const float* amin, const float* amax, const float* bmin, const float* bmax) {
  bool overlap = true;
  overlap = (amin[0] > bmax[0] || amax[0] < bmin[0]) ? false : overlap;
  overlap = (amin[1] > bmax[1] || amax[1] < bmin[1]) ? false : overlap;
  overlap = (amin[2] > bmax[2] || amax[2] < bmin[2]) ? false : overlap;
  return overlap;
}

bool flat(const float* v0, const float* v1, const float* v2) { return v0[1] == v1[1] && v1[1] == v2[1]; }

// Where spans come from and go back to: the heightfield's own pools and free list, or a band's while
// bands of rows are rasterised on threads of their own.
struct SpanStore {
  rcSpanPool* pools = nullptr;
  rcSpan* freelist = nullptr;
};

// Recast's own span insertion (rcAddSpan) without the call through the library for each of the many
// cells of a flat triangle: spans are taken and freed just as there, so that Recast's later additions
// and its freeing of the heightfield meet the same state.
rcSpan* allocSpan(SpanStore& st) {
  if (!st.freelist || !st.freelist->next) {
    auto* pool = static_cast<rcSpanPool*>(rcAlloc(sizeof(rcSpanPool), RC_ALLOC_PERM));
    if (!pool) return nullptr;
    pool->next = st.pools;
    st.pools = pool;
    rcSpan* freelist = st.freelist;
    rcSpan* head = &pool->items[0];
    rcSpan* it = &pool->items[RC_SPANS_PER_POOL];
    do {
      --it;
      it->next = freelist;
      freelist = it;
    } while (it != head);
    st.freelist = it;
  }
  rcSpan* it = st.freelist;
  st.freelist = st.freelist->next;
  return it;
}

void freeSpan(SpanStore& st, rcSpan* s) {
  s->next = st.freelist;
  st.freelist = s;
}

// Spans that touch or overlap merge; the merged span takes the larger area when the tops lie within
// `flagMergeThr` of each other, else the new span's.
bool addSpan(rcHeightfield& hf, SpanStore& st, int x, int y, unsigned short smin, unsigned short smax, unsigned char area,
             int flagMergeThr) {
  const int idx = x + y * hf.width;
  rcSpan* s = allocSpan(st);
  if (!s) return false;
  s->smin = smin;
  s->smax = smax;
  s->area = area;
  s->next = nullptr;
  if (!hf.spans[idx]) {
    hf.spans[idx] = s;
    return true;
  }
  rcSpan* prev = nullptr;
  rcSpan* cur = hf.spans[idx];
  while (cur) {
    if (cur->smin > s->smax) break;
    if (cur->smax < s->smin) {
      prev = cur;
      cur = cur->next;
      continue;
    }
    if (cur->smin < s->smin) s->smin = cur->smin;
    if (cur->smax > s->smax) s->smax = cur->smax;
    if (rcAbs(static_cast<int>(s->smax) - static_cast<int>(cur->smax)) <= flagMergeThr)
      s->area = rcMax(s->area, cur->area);
    rcSpan* next = cur->next;
    freeSpan(st, cur);
    if (prev)
      prev->next = next;
    else
      hf.spans[idx] = next;
    cur = next;
  }
  if (prev) {
    s->next = prev->next;
    prev->next = s;
  } else {
    s->next = hf.spans[idx];
    hf.spans[idx] = s;
  }
  return true;
}

bool outOfMemory(rcContext* ctx) {
  ctx->log(RC_LOG_ERROR, "rcAddSpan: Out of memory.");
  return false;
}

// The rows [y0, y1] of the band [yb, ye) that a triangle reaches, bounded as Recast bounds it; false
// when the triangle misses the heightfield or the band.
bool rowsInBand(const float* v0, const float* v1, const float* v2, const rcHeightfield& hf, int yb, int ye, int& y0,
                int& y1) {
  const float* bmin = hf.bmin;
  const float* bmax = hf.bmax;
  const float ics = 1.0f / hf.cs;
  const int h = hf.height;
  float tmin[3], tmax[3];
  rcVcopy(tmin, v0);
  rcVcopy(tmax, v0);
  rcVmin(tmin, v1);
  rcVmin(tmin, v2);
  rcVmax(tmax, v1);
  rcVmax(tmax, v2);
  if (!overlapBounds(bmin, bmax, tmin, tmax)) return false;
  y0 = rcClamp(static_cast<int>((tmin[2] - bmin[2]) * ics), 0, h - 1);
  y1 = rcClamp(static_cast<int>((tmax[2] - bmin[2]) * ics), 0, h - 1);
  if (y0 >= ye || y1 < yb) return false;
  y1 = std::min(y1, ye - 1);
  return true;
}

// The columns [x0, x1] a row polygon of `n` corners spans, bounded as Recast bounds them.
void columnsOfRow(const float* row, int n, const rcHeightfield& hf, int& x0, int& x1) {
  float minX = row[0], maxX = row[0];
  for (int i = 1; i < n; ++i) {
    if (minX > row[i * 3]) minX = row[i * 3];
    if (maxX < row[i * 3]) maxX = row[i * 3];
  }
  const float ics = 1.0f / hf.cs;
  x0 = rcClamp(static_cast<int>((minX - hf.bmin[0]) * ics), 0, hf.width - 1);
  x1 = rcClamp(static_cast<int>((maxX - hf.bmin[0]) * ics), 0, hf.width - 1);
}

// Recast walks a triangle's rows, clipping the rest of the triangle at each row's far edge, and then
// each row polygon's cells, clipping the rest of the row at each cell's far edge; a cell gets a span
// when its piece has three corners or more. The rows are clipped here exactly as there, since the row
// polygons' corners decide everything after. Along a row the pieces need not be made: once a cut has
// gone through the row polygon, what is left has the corners made on that cut (just behind the next
// cell edge, never on it: cells are a quarter metre wide) and corners of the row polygon beyond it.
// While every row polygon corner left lies beyond the next cell edge too, the next cut crosses the
// polygon again, so that cell's piece has the corners made by the last cut, two new ones and so at
// least three, and what is left has the same corners of the row polygon as before: the cell is covered
// and nothing changes but where the made corners lie. So the cells up to the last edge before the
// nearest remaining row polygon corner are covered, and one cut at that edge leaves what the cuts
// through each of them would have left, up to the rounding of the made corners, which no later test
// reads: their heights are the triangle's one height, and they lie a whole cell short of every later
// cut. Only the cells where a row polygon corner lies are clipped one by one.
//
// Rows below `yb` are clipped off as in the full walk but add nothing, and the walk stops at `ye`: a band
// of rows gets what the whole triangle adds to it. False when a span could not be had.
bool flatRows(const float* v0, const float* v1, const float* v2, unsigned char area, rcHeightfield& hf, SpanStore& st,
              int flagMergeThr, int yb, int ye) {
  const float* bmin = hf.bmin;
  const float* bmax = hf.bmax;
  const float cs = hf.cs;
  const float ics = 1.0f / hf.cs;
  const float ich = 1.0f / hf.ch;
  const float by = bmax[1] - bmin[1];

  int y0, y1;
  if (!rowsInBand(v0, v1, v2, hf, yb, ye, y0, y1)) return true;

  // Every piece of the triangle lies at its one height, so every span it adds is the same.
  float smin = v0[1], smax = v0[1];
  smin -= bmin[1];
  smax -= bmin[1];
  if (smax < 0.0f || smin > by) return true;
  if (smin < 0.0f) smin = 0;
  if (smax > by) smax = by;
  const auto ismin = static_cast<unsigned short>(rcClamp(static_cast<int>(std::floor(smin * ich)), 0, RC_SPAN_MAX_HEIGHT));
  const auto ismax = static_cast<unsigned short>(
      rcClamp(static_cast<int>(std::ceil(smax * ich)), static_cast<int>(ismin) + 1, RC_SPAN_MAX_HEIGHT));

  float buf[7 * 3 * 4];
  float *in = buf, *inrow = buf + 7 * 3, *p1 = inrow + 7 * 3, *p2 = p1 + 7 * 3;
  // Which corners of what is left of a row were made by a cut along it (two, as a cut reads one and
  // writes the other); the row polygon's own corners are all unmarked.
  bool rowMark[7] = {}, markA[7], markB[7];
  rcVcopy(&in[0], v0);
  rcVcopy(&in[1 * 3], v1);
  rcVcopy(&in[2 * 3], v2);
  int nvrow = 0, nvIn = 3;
  // The far edge of cell x, rounded as Recast rounds it.
  auto edge = [&](int x) {
    const float cx = bmin[0] + static_cast<float>(x) * cs;
    return cx + cs;
  };

  for (int y = y0; y <= y1; ++y) {
    const float cz = bmin[2] + static_cast<float>(y) * cs;
    divide<false>(in, nullptr, nvIn, inrow, &nvrow, p1, nullptr, &nvIn, cz + cs, 2);
    std::swap(in, p1);
    if (nvrow < 3 || y < yb) continue;

    int x0, x1;
    columnsOfRow(inrow, nvrow, hf, x0, x1);

    // `rest` is what is left of the row past the last cut, `restIn` which of its corners a cut made.
    float* rest = inrow;
    const bool* restIn = rowMark;
    bool* restMark = markA;
    int nRest = nvrow;
    float* piece = p1;
    float* spare = p2;
    int nPiece = 0;
    for (int x = x0; x <= x1;) {
      bool made = false;
      float nearest = INFINITY;
      for (int i = 0; i < nRest; ++i) {
        if (restIn[i])
          made = true;
        else
          nearest = std::min(nearest, rest[i * 3]);
      }
      int last = x - 1;  // the last cell covered without a cut of its own
      if (made && nearest != INFINITY) {
        // Recast's cut at edge(x) leaves every row corner beyond it exactly when edge(x) < nearest.
        int guess = static_cast<int>(std::floor((nearest - bmin[0]) * ics)) - 1;
        guess = std::clamp(guess, x - 1, x1);
        while (guess >= x && !(edge(guess) < nearest)) --guess;
        while (guess + 1 <= x1 && edge(guess + 1) < nearest) ++guess;
        last = guess;
      }
      if (last >= x) {
        divide<true>(rest, restIn, nRest, piece, &nPiece, spare, restMark, &nRest, edge(last), 0);
        std::swap(rest, spare);
        restIn = restMark;
        restMark = restMark == markA ? markB : markA;
        for (int cx = x; cx <= last; ++cx)
          if (!addSpan(hf, st, cx, y, ismin, ismax, area, flagMergeThr)) return false;
        x = last + 1;
        continue;
      }
      divide<true>(rest, restIn, nRest, piece, &nPiece, spare, restMark, &nRest, edge(x), 0);
      std::swap(rest, spare);
      restIn = restMark;
      restMark = restMark == markA ? markB : markA;
      if (nPiece >= 3 && !addSpan(hf, st, x, y, ismin, ismax, area, flagMergeThr)) return false;
      ++x;
      if (nRest == 0) break;  // nothing of the row is left for the cells after
    }
  }
  return true;
}

// Recast's rasteriser for any triangle (rasterizeTri), operation for operation, for a band of rows as
// flatRows takes one: each row is clipped off the triangle and then cell by cell, and a cell gets a span
// from the lowest to the highest corner of its piece.
bool slopedRows(const float* v0, const float* v1, const float* v2, unsigned char area, rcHeightfield& hf, SpanStore& st,
                int flagMergeThr, int yb, int ye) {
  const float* bmin = hf.bmin;
  const float* bmax = hf.bmax;
  const float cs = hf.cs;
  const float ich = 1.0f / hf.ch;
  const float by = bmax[1] - bmin[1];

  int y0, y1;
  if (!rowsInBand(v0, v1, v2, hf, yb, ye, y0, y1)) return true;

  float buf[7 * 3 * 4];
  float *in = buf, *inrow = buf + 7 * 3, *p1 = inrow + 7 * 3, *p2 = p1 + 7 * 3;
  rcVcopy(&in[0], v0);
  rcVcopy(&in[1 * 3], v1);
  rcVcopy(&in[2 * 3], v2);
  int nvrow = 0, nvIn = 3;

  for (int y = y0; y <= y1; ++y) {
    const float cz = bmin[2] + static_cast<float>(y) * cs;
    divide<false>(in, nullptr, nvIn, inrow, &nvrow, p1, nullptr, &nvIn, cz + cs, 2);
    std::swap(in, p1);
    if (nvrow < 3 || y < yb) continue;

    int x0, x1;
    columnsOfRow(inrow, nvrow, hf, x0, x1);

    int nv = 0, nv2 = nvrow;
    for (int x = x0; x <= x1; ++x) {
      const float cx = bmin[0] + static_cast<float>(x) * cs;
      divide<false>(inrow, nullptr, nv2, p1, &nv, p2, nullptr, &nv2, cx + cs, 0);
      std::swap(inrow, p2);
      if (nv < 3) continue;

      float smin = p1[1], smax = p1[1];
      for (int i = 1; i < nv; ++i) {
        smin = rcMin(smin, p1[i * 3 + 1]);
        smax = rcMax(smax, p1[i * 3 + 1]);
      }
      smin -= bmin[1];
      smax -= bmin[1];
      if (smax < 0.0f) continue;
      if (smin > by) continue;
      if (smin < 0.0f) smin = 0;
      if (smax > by) smax = by;
      const auto ismin = static_cast<unsigned short>(rcClamp(static_cast<int>(std::floor(smin * ich)), 0, RC_SPAN_MAX_HEIGHT));
      const auto ismax = static_cast<unsigned short>(
          rcClamp(static_cast<int>(std::ceil(smax * ich)), static_cast<int>(ismin) + 1, RC_SPAN_MAX_HEIGHT));
      if (!addSpan(hf, st, x, y, ismin, ismax, area, flagMergeThr)) return false;
    }
  }
  return true;
}

// Every triangle's spans in rows [yb, ye), in triangle order. False when a span could not be had.
bool bandRows(const float* verts, const int* tris, const unsigned char* areas, int nt, rcHeightfield& hf, SpanStore& st,
              int flagMergeThr, int yb, int ye) {
  for (int t = 0; t < nt; ++t) {
    const float* v0 = &verts[tris[t * 3 + 0] * 3];
    const float* v1 = &verts[tris[t * 3 + 1] * 3];
    const float* v2 = &verts[tris[t * 3 + 2] * 3];
    const bool ok = flat(v0, v1, v2) ? flatRows(v0, v1, v2, areas[t], hf, st, flagMergeThr, yb, ye)
                                     : slopedRows(v0, v1, v2, areas[t], hf, st, flagMergeThr, yb, ye);
    if (!ok) return false;
  }
  return true;
}

// Where `count` bands of rows of about equal work begin, and where the last ends. A row costs about a
// step for each cell a triangle may cover in it and a few for cutting the row off the triangle. Every
// band cuts the rows below it off each triangle again, so the bands are as few as the threads.
std::vector<int> bandsOf(const float* verts, const int* tris, int nt, const rcHeightfield& hf, int count) {
  constexpr long long kRowCut = 4;
  const int h = hf.height, w = hf.width;
  const float ics = 1.0f / hf.cs;
  std::vector<long long> step(static_cast<std::size_t>(h) + 1, 0);
  for (int t = 0; t < nt; ++t) {
    const float* v0 = &verts[tris[t * 3 + 0] * 3];
    const float* v1 = &verts[tris[t * 3 + 1] * 3];
    const float* v2 = &verts[tris[t * 3 + 2] * 3];
    const float lx = std::min({v0[0], v1[0], v2[0]}), hx = std::max({v0[0], v1[0], v2[0]});
    const float lz = std::min({v0[2], v1[2], v2[2]}), hz = std::max({v0[2], v1[2], v2[2]});
    if (!std::isfinite(lx) || !std::isfinite(hx) || !std::isfinite(lz) || !std::isfinite(hz)) continue;
    // Clamped in floats first: a box far off the grid must not overflow the conversion.
    const int x0 = static_cast<int>(rcClamp((lx - hf.bmin[0]) * ics, 0.0f, static_cast<float>(w - 1)));
    const int x1 = static_cast<int>(rcClamp((hx - hf.bmin[0]) * ics, 0.0f, static_cast<float>(w - 1)));
    const int y0 = static_cast<int>(rcClamp((lz - hf.bmin[2]) * ics, 0.0f, static_cast<float>(h - 1)));
    const int y1 = static_cast<int>(rcClamp((hz - hf.bmin[2]) * ics, 0.0f, static_cast<float>(h - 1)));
    if (!(x0 <= x1 && y0 <= y1)) continue;
    const long long row = kRowCut + (x1 - x0 + 1);
    step[static_cast<std::size_t>(y0)] += row;
    step[static_cast<std::size_t>(y1) + 1] -= row;
  }
  long long total = 0, perRow = 0;
  for (int y = 0; y < h; ++y) total += (perRow += step[static_cast<std::size_t>(y)]) + 1;
  std::vector<int> first{0};
  long long sum = 0;
  perRow = 0;
  for (int y = 0; y < h && static_cast<int>(first.size()) < count; ++y) {
    sum += (perRow += step[static_cast<std::size_t>(y)]) + 1;
    if (sum * count >= total * static_cast<long long>(first.size()) && y + 1 < h) first.push_back(y + 1);
  }
  first.push_back(h);
  return first;
}

// A band's pools and free spans handed to the heightfield, which frees the pools with its own.
void join(rcHeightfield& hf, SpanStore& band) {
  if (band.pools) {
    rcSpanPool* last = band.pools;
    while (last->next) last = last->next;
    last->next = hf.pools;
    hf.pools = band.pools;
  }
  if (band.freelist) {
    rcSpan* last = band.freelist;
    while (last->next) last = last->next;
    last->next = hf.freelist;
    hf.freelist = band.freelist;
  }
  band = {};
}

}  // namespace

bool rasterizeFlatTriangle(rcContext* ctx, const float* v0, const float* v1, const float* v2, unsigned char area,
                           rcHeightfield& hf, int flagMergeThr) {
  SpanStore st{hf.pools, hf.freelist};
  const bool ok = flatRows(v0, v1, v2, area, hf, st, flagMergeThr, 0, hf.height);
  hf.pools = st.pools;
  hf.freelist = st.freelist;
  return ok || outOfMemory(ctx);
}

bool rasterizeTriangles(rcContext* ctx, const float* verts, int nv, const int* tris, const unsigned char* areas, int nt,
                        rcHeightfield& hf, int flagMergeThr) {
  int t = 0;
  while (t < nt) {
    const float* v0 = &verts[tris[t * 3 + 0] * 3];
    const float* v1 = &verts[tris[t * 3 + 1] * 3];
    const float* v2 = &verts[tris[t * 3 + 2] * 3];
    if (flat(v0, v1, v2)) {
      if (!rasterizeFlatTriangle(ctx, v0, v1, v2, areas[t], hf, flagMergeThr)) return false;
      ++t;
      continue;
    }
    // A run of sloped and upright triangles goes to Recast in one call.
    int end = t + 1;
    while (end < nt && !flat(&verts[tris[end * 3 + 0] * 3], &verts[tris[end * 3 + 1] * 3], &verts[tris[end * 3 + 2] * 3]))
      ++end;
    if (!rcRasterizeTriangles(ctx, verts, nv, tris + t * 3, areas + t, end - t, hf, flagMergeThr)) return false;
    t = end;
  }
  return true;
}

bool rasterizeTriangles(rcContext* ctx, const float* verts, int nv, const int* tris, const unsigned char* areas, int nt,
                        rcHeightfield& hf, int flagMergeThr, BuildThreads& threads) {
  if (threads.count() <= 1) return rasterizeTriangles(ctx, verts, nv, tris, areas, nt, hf, flagMergeThr);
  const std::vector<int> first = bandsOf(verts, tris, nt, hf, threads.count());
  const int bands = static_cast<int>(first.size()) - 1;
  std::vector<SpanStore> stores(static_cast<std::size_t>(bands));
  std::vector<char> ok(static_cast<std::size_t>(bands), 0);
  threads.run(bands, [&](int b) {
    const int yb = first[static_cast<std::size_t>(b)], ye = first[static_cast<std::size_t>(b) + 1];
    // The band's store on its own stack while it works: side by side in `stores` the bands' stores
    // would share a cache line that every span taken writes.
    SpanStore own;
    ok[static_cast<std::size_t>(b)] = bandRows(verts, tris, areas, nt, hf, own, flagMergeThr, yb, ye) ? 1 : 0;
    stores[static_cast<std::size_t>(b)] = own;
  });
  bool all = true;
  for (int b = 0; b < bands; ++b) {
    join(hf, stores[static_cast<std::size_t>(b)]);
    all = all && ok[static_cast<std::size_t>(b)];
  }
  return all || outOfMemory(ctx);
}

}  // namespace bg::nav
