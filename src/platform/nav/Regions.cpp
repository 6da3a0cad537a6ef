#include "platform/nav/Regions.h"

#include <Recast.h>
#include <RecastAlloc.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

namespace bg::nav {

namespace {

// Working memory comes from the library's allocator, as its own stages take it; running out throws,
// and buildRegions turns that into a false return with the field's regions untouched.
template <class T>
struct RcAllocator {
  using value_type = T;
  RcAllocator() = default;
  template <class U>
  RcAllocator(const RcAllocator<U>&) {}  // NOLINT: rebinding, as containers need
  T* allocate(std::size_t n) {
    void* p = rcAlloc(sizeof(T) * n, RC_ALLOC_TEMP);
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) { rcFree(p); }
  template <class U>
  bool operator==(const RcAllocator<U>&) const {
    return true;
  }
  template <class U>
  bool operator!=(const RcAllocator<U>&) const {
    return false;
  }
};
template <class T>
using Vec = std::vector<T, RcAllocator<T>>;

constexpr int kNoSpan = -1;
constexpr unsigned short kBorder = RC_BORDER_REG;
constexpr int kStacks = 8;  // levels between two full sorts, as the library's level stacks

// Whether each cell's spans follow one another, cell by cell along each row and row by row: then the
// spans' order is the order the library walks the cells in. (A cell without spans may have any index.)
bool laidOutInRows(const rcCompactHeightfield& chf) {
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

// The span each span is connected to in each direction (0 is -x, 1 is +z, 2 is +x, 3 is -z), or
// kNoSpan, four to a span. Returns whether every connection has one back: each link back (-x, -z) is
// checked against its neighbour's link forward, already filled, and when as many check out as there
// are links either way, every link forward has its link back too.
bool fillNeighbours(const rcCompactHeightfield& chf, int* nb) {
  const int w = chf.width;
  const int cells = w * chf.height;
  const int step[4] = {-1, w, 1, -w};
  int forward = 0, back = 0, paired = 0;
  for (int k = 0; k < cells; ++k) {
    const rcCompactCell& c = chf.cells[k];
    for (unsigned int i = c.index, end = c.index + c.count; i < end; ++i) {
      const unsigned int con = chf.spans[i].con;
      int* n = nb + 4 * static_cast<std::size_t>(i);
      for (int dir = 0; dir < 4; ++dir) {
        const unsigned int layer = (con >> (6 * dir)) & 0x3f;
        n[dir] = layer == RC_NOT_CONNECTED ? kNoSpan : static_cast<int>(chf.cells[k + step[dir]].index + layer);
      }
      forward += (n[1] >= 0) + (n[2] >= 0);
      back += (n[0] >= 0) + (n[3] >= 0);
      paired += (n[0] >= 0 && nb[4 * static_cast<std::size_t>(n[0]) + 2] == static_cast<int>(i)) +
                (n[3] >= 0 && nb[4 * static_cast<std::size_t>(n[3]) + 1] == static_cast<int>(i));
    }
  }
  return forward == back && back == paired;
}

// The cells of one level band, in the field's order, dropped as they get a region.
struct Band {
  int* begin = nullptr;
  int* end = nullptr;
};

class Watershed {
 public:
  Watershed(const rcCompactHeightfield& chf, const int* nb, bool symmetric, unsigned short* reg, unsigned short* rdist)
      : chf_(chf), nb_(nb), area_(chf.areas), dist_(chf.dist), reg_(reg), rdist_(rdist), symmetric_(symmetric) {}

  // The whole partition before merging; false on a region number overflow. `regionId` is the next
  // region's number, as the library counts.
  bool run(rcContext* ctx, unsigned short& regionId) {
    const int spans = chf_.spanCount;
    pending_.assign(static_cast<std::size_t>(spans), 0);
    stamp_.assign(static_cast<std::size_t>(spans), 0);
    stack_.reserve(256);
    unsigned short level = static_cast<unsigned short>((chf_.maxDistance + 1) & ~1);
    if (level == 0) return true;  // nothing floods, and growing never starts from a border
    sortByLevel(static_cast<unsigned short>(level - 2));
    int sId = -1;
    while (level > 0) {
      level = level >= 2 ? static_cast<unsigned short>(level - 2) : 0;
      sId = (sId + 1) & (kStacks - 1);
      if (sId == 0) startPeriod(level);
      grow(level, 8, sId);
      // New regions from the cells still left: the newest band first, then the bands above it.
      for (int b = sId; b >= 0; --b) {
        Band& band = bands_[b];
        int* out = band.begin;
        for (int* p = band.begin; p != band.end; ++p) {
          const int i = *p;
          if (reg_[i] != 0) continue;
          if (flood(i, level, regionId)) {
            if (regionId == 0xffff) {
              ctx->log(RC_LOG_ERROR, "rcBuildRegions: Region ID overflow");
              return false;
            }
            ++regionId;
          }
          if (reg_[i] == 0) *out++ = i;
        }
        band.end = out;
      }
    }
    // Then every cell still without a region, grown into until nothing changes.
    grow(0, 0, sId);
    return true;
  }

 private:
  // Every walkable cell without a region, by level (a distance halved), in the field's order within
  // a level; the highest level holds all distances from it up.
  void sortByLevel(unsigned short firstLevel) {
    const int spans = chf_.spanCount;
    top_ = firstLevel >> 1;
    bucketStart_.assign(static_cast<std::size_t>(top_) + 2, 0);
    for (int i = 0; i < spans; ++i)
      if (area_[i] != RC_NULL_AREA && reg_[i] == 0) ++bucketStart_[std::min(dist_[i] >> 1, top_) + 1];
    for (int k = 0; k <= top_; ++k) bucketStart_[k + 1] += bucketStart_[k];
    order_.resize(static_cast<std::size_t>(bucketStart_[top_ + 1]));
    Vec<int> at(bucketStart_.begin(), bucketStart_.end() - 1);
    for (int i = 0; i < spans; ++i)
      if (area_[i] != RC_NULL_AREA && reg_[i] == 0) order_[at[std::min(dist_[i] >> 1, top_)]++] = i;
  }

  // The library's full sort at `level`: the first stack holds every cell without a region at the
  // level or above, in the field's order, the others the next seven levels' cells.
  void startPeriod(unsigned short level) {
    const int key = level >> 1;
    carry_.clear();
    if (started_) {
      for (const Band& band : bands_)
        for (const int* p = band.begin; p != band.end; ++p)
          if (reg_[*p] == 0) carry_.push_back(*p);
      std::sort(carry_.begin(), carry_.end());
    }
    started_ = true;
    // The first stack: the cells carried from the levels above merged with this level's, both
    // in the field's order.
    const int* from = order_.data() + bucketStart_[key];
    const int* to = order_.data() + bucketStart_[key + 1];
    first_.resize(carry_.size() + static_cast<std::size_t>(to - from));
    int* out = first_.data();
    const int* c = carry_.data();
    const int* cEnd = c + carry_.size();
    for (; from != to; ++from) {
      if (reg_[*from] != 0) continue;
      while (c != cEnd && *c < *from) *out++ = *c++;
      *out++ = *from;
    }
    while (c != cEnd) *out++ = *c++;
    bands_[0] = {first_.data(), out};
    for (int b = 1; b < kStacks; ++b) {
      const int k = key - b;
      if (k < 0) {
        bands_[b] = {};
        continue;
      }
      int* bb = order_.data() + bucketStart_[k];
      bands_[b] = {bb, order_.data() + bucketStart_[k + 1]};
    }
  }

  // The region a cell without one would take from its neighbours as they are: the one whose distance
  // is least (the first such in the directions' order), with that distance + 2.
  bool nearest(int i, unsigned short& r, unsigned short& d2) const {
    const unsigned char a = area_[i];
    const int* n = nb_ + 4 * static_cast<std::size_t>(i);
    r = 0;
    d2 = 0xffff;
    for (int dir = 0; dir < 4; ++dir) {
      const int ai = n[dir];
      if (ai < 0 || area_[ai] != a) continue;
      const unsigned short nr = reg_[ai];
      if (nr != 0 && (nr & kBorder) == 0 && static_cast<int>(rdist_[ai]) + 2 < static_cast<int>(d2)) {
        r = nr;
        d2 = static_cast<unsigned short>(rdist_[ai] + 2);
      }
    }
    return r != 0;
  }

  // The library's expandRegions at `level` over the cells without a region at the level or above
  // (the bands up to `lastBand`): at most `maxIter` steps (no limit at level 0), each taking every such
  // cell beside a region from the regions as they were when the step began. After the first step only
  // the cells beside the ones the step before took can take anything.
  void grow(unsigned short level, int maxIter, int lastBand) {
    int iter = 0;
    for (;;) {
      taken_.clear();
      for (int b = 0; b <= lastBand; ++b) {
        Band& band = bands_[b];
        int* out = band.begin;
        for (int* p = band.begin; p != band.end; ++p) {
          const int i = *p;
          if (reg_[i] != 0) continue;
          *out++ = i;
          unsigned short r, d2;
          if (nearest(i, r, d2)) taken_.push_back({i, r, d2});
        }
        band.end = out;
      }
      // Where every connection has one back, the cells beside the ones a step took are those
      // the taken ones connect to; then only they are looked at in the steps after.
      if (symmetric_) break;
      if (taken_.empty()) return;
      apply();
      if (level > 0 && ++iter >= maxIter) return;
    }
    while (!taken_.empty()) {
      apply();
      if (level > 0 && ++iter >= maxIter) break;
      front_.swap(taken_);
      taken_.clear();
      for (const Taken& t : front_) {
        const int* n = nb_ + 4 * static_cast<std::size_t>(t.span);
        const unsigned char a = area_[t.span];
        for (int dir = 0; dir < 4; ++dir) {
          const int c = n[dir];
          if (c < 0 || area_[c] != a || reg_[c] != 0 || pending_[c] || dist_[c] < level) continue;
          unsigned short r, d2;
          nearest(c, r, d2);
          pending_[c] = 1;
          taken_.push_back({c, r, d2});
        }
      }
    }
  }

  void apply() {
    for (const Taken& t : taken_) {
      reg_[t.span] = t.region;
      rdist_[t.span] = t.dist;
      pending_[t.span] = 0;
    }
  }

  // Whether a span of area `a` flooded with region `r` borders another region: a straight neighbour
  // of its area (borders aside), or a diagonal one reached through such a neighbour.
  bool bordersOther(int i, unsigned char a, unsigned short r) const {
    const int* n = nb_ + 4 * static_cast<std::size_t>(i);
    for (int dir = 0; dir < 4; ++dir) {
      const int ai = n[dir];
      if (ai < 0 || area_[ai] != a) continue;
      const unsigned short nr = reg_[ai];
      if (nr & kBorder) continue;
      if (nr != 0 && nr != r) return true;
      const int ai2 = nb_[4 * static_cast<std::size_t>(ai) + ((dir + 1) & 3)];
      if (ai2 < 0 || area_[ai2] != a) continue;
      const unsigned short nr2 = reg_[ai2];
      if (nr2 != 0 && nr2 != r) return true;
    }
    return false;
  }

  // The library's floodRegion: region `r` over the cells reachable from `seed` through cells of its
  // area at least two levels below, without a region, that border no other region. False, with the
  // seed left without a region, when the seed itself borders another.
  bool flood(int seed, unsigned short level, unsigned short r) {
    const unsigned char a = area_[seed];
    if (bordersOther(seed, a, r)) return false;
    const unsigned short lev = level >= 2 ? static_cast<unsigned short>(level - 2) : 0;
    ++floods_;
    reg_[seed] = r;
    rdist_[seed] = 0;
    stack_.clear();
    stack_.push_back(seed);
    while (!stack_.empty()) {
      const int c = stack_.back();
      stack_.pop_back();
      const int* n = nb_ + 4 * static_cast<std::size_t>(c);
      for (int dir = 0; dir < 4; ++dir) {
        const int ai = n[dir];
        if (ai < 0 || area_[ai] != a || dist_[ai] < lev || reg_[ai] != 0 || stamp_[ai] == floods_) continue;
        if (bordersOther(ai, a, r)) {
          stamp_[ai] = floods_;  // tested once a flood: what it borders does not change during one
          continue;
        }
        reg_[ai] = r;
        rdist_[ai] = 0;
        stack_.push_back(ai);
      }
    }
    return true;
  }

  struct Taken {
    int span;
    unsigned short region, dist;
  };

  const rcCompactHeightfield& chf_;
  const int* nb_;
  const unsigned char* area_;
  const unsigned short* dist_;
  unsigned short* reg_;
  unsigned short* rdist_;
  Vec<unsigned char> pending_;
  Vec<int> stamp_;
  int floods_ = 0;
  Vec<int> stack_;
  Vec<Taken> taken_, front_;
  int top_ = 0;
  Vec<int> bucketStart_, order_, carry_, first_;
  Band bands_[kStacks];
  bool started_ = false;
  bool symmetric_;
};

// The merging and filtering of the regions, the library's mergeAndFilterRegions step by step.
struct Region {
  int spanCount = 0;
  unsigned short id = 0;
  unsigned char areaType = 0;
  bool remap = false, visited = false, overlap = false;
  Vec<int> connections, floors;
};

void removeAdjacentNeighbours(Region& reg) {
  for (std::size_t i = 0; i < reg.connections.size() && reg.connections.size() > 1;) {
    const std::size_t ni = (i + 1) % reg.connections.size();
    if (reg.connections[i] == reg.connections[ni])
      reg.connections.erase(reg.connections.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
}

void replaceNeighbour(Region& reg, unsigned short oldId, unsigned short newId) {
  bool changed = false;
  for (int& c : reg.connections)
    if (c == oldId) c = newId, changed = true;
  for (int& f : reg.floors)
    if (f == oldId) f = newId;
  if (changed) removeAdjacentNeighbours(reg);
}

bool canMergeWithRegion(const Region& a, const Region& b) {
  if (a.areaType != b.areaType) return false;
  int n = 0;
  for (const int c : a.connections) n += c == b.id;
  if (n > 1) return false;
  for (const int f : a.floors)
    if (f == b.id) return false;
  return true;
}

void addUniqueFloorRegion(Region& reg, int n) {
  for (const int f : reg.floors)
    if (f == n) return;
  reg.floors.push_back(n);
}

bool mergeRegions(Region& a, Region& b) {
  const unsigned short aid = a.id, bid = b.id;
  const Vec<int> acon = a.connections;
  const Vec<int>& bcon = b.connections;
  const auto insa = std::find(acon.begin(), acon.end(), bid);
  if (insa == acon.end()) return false;
  const auto insb = std::find(bcon.begin(), bcon.end(), aid);
  if (insb == bcon.end()) return false;
  const std::size_t ia = static_cast<std::size_t>(insa - acon.begin()), ib = static_cast<std::size_t>(insb - bcon.begin());
  a.connections.clear();
  for (std::size_t i = 0, ni = acon.size(); i + 1 < ni; ++i) a.connections.push_back(acon[(ia + 1 + i) % ni]);
  for (std::size_t i = 0, ni = bcon.size(); i + 1 < ni; ++i) a.connections.push_back(bcon[(ib + 1 + i) % ni]);
  removeAdjacentNeighbours(a);
  for (const int f : b.floors) addUniqueFloorRegion(a, f);
  a.spanCount += b.spanCount;
  b.spanCount = 0;
  b.connections.clear();
  return true;
}

bool isRegionConnectedToBorder(const Region& reg) {
  for (const int c : reg.connections)
    if (c == 0) return true;
  return false;
}

class Merger {
 public:
  Merger(const rcCompactHeightfield& chf, const int* nb, unsigned short* reg) : chf_(chf), nb_(nb), reg_(reg) {}

  // The region beyond span i's side `dir`: 0 where it is not connected.
  unsigned short beyond(int i, int dir) const {
    const int n = nb_[4 * static_cast<std::size_t>(i) + dir];
    return n >= 0 ? reg_[n] : 0;
  }
  bool isSolidEdge(int i, int dir) const { return beyond(i, dir) != reg_[i]; }

  void walkContour(int i, int dir, Vec<int>& cont) const {
    const int startDir = dir, starti = i;
    unsigned short curReg = beyond(i, dir);
    cont.push_back(curReg);
    int iter = 0;
    while (++iter < 40000) {
      const int n = nb_[4 * static_cast<std::size_t>(i) + dir];
      const unsigned short r = n >= 0 ? reg_[n] : 0;
      if (r != reg_[i]) {
        if (r != curReg) {
          curReg = r;
          cont.push_back(curReg);
        }
        dir = (dir + 1) & 3;
      } else {
        if (n < 0) return;  // the library gives up here, its list as it is
        i = n;
        dir = (dir + 3) & 3;
      }
      if (starti == i && startDir == dir) break;
    }
    if (cont.size() > 1) {
      for (std::size_t j = 0; j < cont.size();) {
        const std::size_t nj = (j + 1) % cont.size();
        if (cont[j] == cont[nj])
          cont.erase(cont.begin() + static_cast<std::ptrdiff_t>(j));
        else
          ++j;
      }
    }
  }

  // Returns how many regions overlap themselves (the library's overlaps list).
  int run(int minRegionArea, int mergeRegionSize, unsigned short& maxRegionId) {
    const int w = chf_.width, h = chf_.height;
    const int nreg = maxRegionId + 1;
    Vec<Region> regions(static_cast<std::size_t>(nreg));
    for (int i = 0; i < nreg; ++i) regions[i].id = static_cast<unsigned short>(i);

    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const rcCompactCell& c = chf_.cells[x + y * w];
        for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i) {
          const unsigned short r = reg_[i];
          if (r == 0 || r >= nreg) continue;
          Region& reg = regions[r];
          ++reg.spanCount;
          for (int j = static_cast<int>(c.index); j < ni; ++j) {
            if (i == j) continue;
            const unsigned short floorId = reg_[j];
            if (floorId == 0 || floorId >= nreg) continue;
            if (floorId == r) reg.overlap = true;
            addUniqueFloorRegion(reg, floorId);
          }
          if (!reg.connections.empty()) continue;
          reg.areaType = chf_.areas[i];
          int ndir = -1;
          for (int dir = 0; dir < 4; ++dir)
            if (isSolidEdge(i, dir)) {
              ndir = dir;
              break;
            }
          if (ndir != -1) walkContour(i, ndir, reg.connections);
        }
      }

    // Remove too small regions, counting each group of connected regions together.
    Vec<int> stack, trace;
    for (int i = 0; i < nreg; ++i) {
      Region& reg = regions[i];
      if (reg.id == 0 || (reg.id & kBorder) || reg.spanCount == 0 || reg.visited) continue;
      bool connectsToBorder = false;
      int spanCount = 0;
      stack.clear();
      trace.clear();
      reg.visited = true;
      stack.push_back(i);
      while (!stack.empty()) {
        const int ri = stack.back();
        stack.pop_back();
        Region& creg = regions[ri];
        spanCount += creg.spanCount;
        trace.push_back(ri);
        for (const int c : creg.connections) {
          if (c & kBorder) {
            connectsToBorder = true;
            continue;
          }
          Region& nei = regions[c];
          if (nei.visited || nei.id == 0 || (nei.id & kBorder)) continue;
          stack.push_back(nei.id);
          nei.visited = true;
        }
      }
      if (spanCount < minRegionArea && !connectsToBorder)
        for (const int t : trace) regions[t].spanCount = 0, regions[t].id = 0;
    }

    // Merge too small regions into their smallest neighbours.
    int mergeCount = 0;
    do {
      mergeCount = 0;
      for (int i = 0; i < nreg; ++i) {
        Region& reg = regions[i];
        if (reg.id == 0 || (reg.id & kBorder) || reg.overlap || reg.spanCount == 0) continue;
        if (reg.spanCount > mergeRegionSize && isRegionConnectedToBorder(reg)) continue;
        int smallest = 0xfffffff;
        unsigned short mergeId = reg.id;
        for (const int c : reg.connections) {
          if (c & kBorder) continue;
          const Region& mreg = regions[c];
          if (mreg.id == 0 || (mreg.id & kBorder) || mreg.overlap) continue;
          if (mreg.spanCount < smallest && canMergeWithRegion(reg, mreg) && canMergeWithRegion(mreg, reg)) {
            smallest = mreg.spanCount;
            mergeId = mreg.id;
          }
        }
        if (mergeId != reg.id) {
          const unsigned short oldId = reg.id;
          Region& target = regions[mergeId];
          if (mergeRegions(target, reg)) {
            for (int j = 0; j < nreg; ++j) {
              if (regions[j].id == 0 || (regions[j].id & kBorder)) continue;
              if (regions[j].id == oldId) regions[j].id = mergeId;
              replaceNeighbour(regions[j], oldId, mergeId);
            }
            ++mergeCount;
          }
        }
      }
    } while (mergeCount > 0);

    // Compress the region numbers.
    for (Region& r : regions) r.remap = r.id != 0 && (r.id & kBorder) == 0;
    unsigned short regIdGen = 0;
    for (int i = 0; i < nreg; ++i) {
      if (!regions[i].remap) continue;
      const unsigned short oldId = regions[i].id;
      const unsigned short newId = ++regIdGen;
      for (int j = i; j < nreg; ++j)
        if (regions[j].id == oldId) regions[j].id = newId, regions[j].remap = false;
    }
    maxRegionId = regIdGen;

    for (int i = 0; i < chf_.spanCount; ++i)
      if ((reg_[i] & kBorder) == 0) reg_[i] = regions[reg_[i]].id;

    int overlaps = 0;
    for (const Region& r : regions) overlaps += r.overlap;
    return overlaps;
  }

 private:
  const rcCompactHeightfield& chf_;
  const int* nb_;
  unsigned short* reg_;
};

void paintRectRegion(int minx, int maxx, int miny, int maxy, unsigned short regId, const rcCompactHeightfield& chf,
                     unsigned short* reg) {
  const int w = chf.width;
  for (int y = miny; y < maxy; ++y)
    for (int x = minx; x < maxx; ++x) {
      const rcCompactCell& c = chf.cells[x + y * w];
      for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i)
        if (chf.areas[i] != RC_NULL_AREA) reg[i] = regId;
    }
}

bool build(rcContext* ctx, rcCompactHeightfield& chf, int borderSize, int minRegionArea, int mergeRegionArea) {
  const int w = chf.width, h = chf.height;
  const auto spans = static_cast<std::size_t>(chf.spanCount);
  Vec<unsigned short> reg(spans, 0), rdist(spans, 0);
  Vec<int> nb(4 * spans);
  const bool symmetric = fillNeighbours(chf, nb.data());

  ctx->startTimer(RC_TIMER_BUILD_REGIONS_WATERSHED);
  unsigned short regionId = 1;
  if (borderSize > 0) {
    const int bw = std::min(w, borderSize), bh = std::min(h, borderSize);
    paintRectRegion(0, bw, 0, h, regionId | kBorder, chf, reg.data());
    ++regionId;
    paintRectRegion(w - bw, w, 0, h, regionId | kBorder, chf, reg.data());
    ++regionId;
    paintRectRegion(0, w, 0, bh, regionId | kBorder, chf, reg.data());
    ++regionId;
    paintRectRegion(0, w, h - bh, h, regionId | kBorder, chf, reg.data());
    ++regionId;
  }
  chf.borderSize = borderSize;
  {
    Watershed ws(chf, nb.data(), symmetric, reg.data(), rdist.data());
    if (!ws.run(ctx, regionId)) return false;
  }
  ctx->stopTimer(RC_TIMER_BUILD_REGIONS_WATERSHED);

  {
    rcScopedTimer timerFilter(ctx, RC_TIMER_BUILD_REGIONS_FILTER);
    chf.maxRegions = regionId;
    Merger merger(chf, nb.data(), reg.data());
    const int overlaps = merger.run(minRegionArea, mergeRegionArea, chf.maxRegions);
    if (overlaps > 0) ctx->log(RC_LOG_ERROR, "rcBuildRegions: %d overlapping regions.", overlaps);
  }
  for (std::size_t i = 0; i < spans; ++i) chf.spans[i].reg = reg[i];
  return true;
}

}  // namespace

bool buildRegions(rcContext* ctx, rcCompactHeightfield& chf, int borderSize, int minRegionArea, int mergeRegionArea) {
  if (!chf.dist || !laidOutInRows(chf)) return rcBuildRegions(ctx, chf, borderSize, minRegionArea, mergeRegionArea);
  rcScopedTimer timer(ctx, RC_TIMER_BUILD_REGIONS);
  try {
    return build(ctx, chf, borderSize, minRegionArea, mergeRegionArea);
  } catch (const std::bad_alloc&) {
    ctx->log(RC_LOG_ERROR, "rcBuildRegions: Out of memory for the regions of %d spans.", chf.spanCount);
    return false;
  }
}

}  // namespace bg::nav
