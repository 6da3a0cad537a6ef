// The broad phase of colliders that do not move: a uniform grid hashed by cell.
//
// A static collider is inserted once, into every cell its bounds touch, and stays until it is
// disabled, destroyed or told it moved. A collider that would span more than kMaxCellsPerItem cells
// (a ground plane, a long wall) is kept in a short list of large items that every query visits
// instead, so one huge box does not fill thousands of cells. Queries visit each item once (a stamp per
// item), and a query whose bounds cover more cells than there are items simply visits all of them.
//
// Items are small integers chosen by the owner (the physics world's entry indices).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/physics/Bounds.h"

namespace bg {

class StaticGrid {
 public:
  static constexpr float kCellSize = 4.0f;  ///< m
  static constexpr long long kMaxCellsPerItem = 64;

  /// The cells that bounds touch, inclusive.
  struct CellRange {
    glm::ivec3 lo{0}, hi{0};
    long long count() const {
      return static_cast<long long>(hi.x - lo.x + 1) * (hi.y - lo.y + 1) * (hi.z - lo.z + 1);
    }
  };
  static int cellOf(float x) {
    // Far-out coordinates (and NaN) share the border cells rather than wrapping around the key. The
    // floor is done by hand: without SSE4.1 std::floor is a library call, and this runs for every pair.
    constexpr float kLimit = 1048575.0f;
    float c = x * (1.0f / kCellSize);
    if (!(c > -kLimit)) c = -kLimit;
    if (c > kLimit) c = kLimit;
    const int i = static_cast<int>(c);
    return c < static_cast<float>(i) ? i - 1 : i;
  }
  static CellRange rangeOf(const Bounds& b) {
    return {{cellOf(b.min.x), cellOf(b.min.y), cellOf(b.min.z)}, {cellOf(b.max.x), cellOf(b.max.y), cellOf(b.max.z)}};
  }
  static std::uint64_t key(int x, int y, int z) {
    constexpr std::uint64_t kMask = (1ull << 21) - 1;
    return ((static_cast<std::uint64_t>(x + 1048576) & kMask) << 42) |
           ((static_cast<std::uint64_t>(y + 1048576) & kMask) << 21) | (static_cast<std::uint64_t>(z + 1048576) & kMask);
  }

  void insert(std::uint32_t item, const Bounds& b);
  void remove(std::uint32_t item);
  bool contains(std::uint32_t item) const { return item < items_.size() && items_[item].present; }
  std::size_t size() const { return all_.size(); }

  /// Calls visit(item) once for each item whose bounds overlap `b`.
  template <class F>
  void query(const Bounds& b, F&& visit) {
    const CellRange r = rangeOf(b);
    if (r.count() > static_cast<long long>(all_.size())) {
      for (std::uint32_t item : all_)
        if (items_[item].bounds.overlaps(b)) visit(item);
      return;
    }
    ++stamp_;
    for (int x = r.lo.x; x <= r.hi.x; ++x)
      for (int y = r.lo.y; y <= r.hi.y; ++y)
        for (int z = r.lo.z; z <= r.hi.z; ++z) {
          auto it = cells_.find(key(x, y, z));
          if (it == cells_.end()) continue;
          // Bounds are copied into the cells: most candidates are turned away without leaving the cell.
          for (const Slot& s : it->second) {
            if (!s.bounds.overlaps(b) || items_[s.item].stamp == stamp_) continue;
            items_[s.item].stamp = stamp_;
            visit(s.item);
          }
        }
    for (std::uint32_t item : large_)
      if (items_[item].bounds.overlaps(b)) visit(item);
  }

 private:
  struct Item {
    Bounds bounds;
    CellRange range;
    std::uint32_t allIndex = 0;
    std::uint32_t stamp = 0;
    bool present = false;
    bool large = false;
  };
  struct Slot {
    Bounds bounds;
    std::uint32_t item;
  };
  std::vector<Item> items_;
  std::unordered_map<std::uint64_t, std::vector<Slot>> cells_;
  std::vector<std::uint32_t> large_;
  std::vector<std::uint32_t> all_;
  std::uint32_t stamp_ = 0;
};

}  // namespace bg
