// The broad phase of colliders that do not move: a uniform grid hashed by cell.
//
// A static collider is inserted once, into every cell its bounds touch, and stays until it is
// disabled, destroyed or told it moved. A collider that would span more than kMaxCellsPerItem cells
// (a ground plane, a long wall) is kept in a short list of large items that every query visits
// instead, so one huge box does not fill thousands of cells. A query whose bounds cover more cells than
// there are items simply visits all of them.
//
// The cells live in one open-addressed table, each holding its items' bounds and lowest cell, so a
// query rejects most candidates without leaving the cell, and reports an item met in several of its
// cells only in the lowest cell of the two ranges' overlap (the first it visits), without per-item
// marks in memory it would otherwise have to touch. Emptied cells stay in the table until it grows.
//
// Items are small integers chosen by the owner (the physics world's entry indices).
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "platform/physics/Bounds.h"

namespace bg {

class StaticGrid {
 public:
  static constexpr float kCellSize = 4.0f;  ///< m
  static constexpr long long kMaxCellsPerItem = 64;

  static constexpr int kKeyBias = 1048576;  ///< cell coordinates are stored offset by it, 21 bits each
  static constexpr std::uint64_t kKeyMask = (1ull << 21) - 1;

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
    return ((static_cast<std::uint64_t>(x + kKeyBias) & kKeyMask) << 42) |
           ((static_cast<std::uint64_t>(y + kKeyBias) & kKeyMask) << 21) |
           (static_cast<std::uint64_t>(z + kKeyBias) & kKeyMask);
  }
  /// The cell a key was made from (for cells that cellOf can give).
  static glm::ivec3 cellOfKey(std::uint64_t k) {
    return {static_cast<int>((k >> 42) & kKeyMask) - kKeyBias, static_cast<int>((k >> 21) & kKeyMask) - kKeyBias,
            static_cast<int>(k & kKeyMask) - kKeyBias};
  }
  /// Where a key lands in a table of 2^bits slots: the keys of neighbouring cells differ in few bits.
  static std::size_t slotOf(std::uint64_t key, int bits) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
  }

  void insert(std::uint32_t item, const Bounds& b);
  void remove(std::uint32_t item);
  bool contains(std::uint32_t item) const { return item < items_.size() && items_[item].present; }
  std::size_t size() const { return all_.size(); }

  /// Counts every insertion and removal: what was found before is still true while it stays the same.
  std::uint64_t version() const { return version_; }

  /// Calls visit(item) once for each item whose bounds overlap `b`, cell by cell in ascending key order
  /// and, within a cell, in the order the items were inserted; or visit(item, itemBounds) where the
  /// visitor takes both.
  template <class F>
  void query(const Bounds& b, F&& visit) const {
    auto report = [&](std::uint32_t item, const Bounds& itemBounds) {
      if constexpr (std::is_invocable_v<F&, std::uint32_t, const Bounds&>) visit(item, itemBounds);
      else visit(item);
    };
    const CellRange r = rangeOf(b);
    if (r.count() > static_cast<long long>(all_.size())) {
      for (std::uint32_t item : all_)
        if (items_[item].bounds.overlaps(b)) report(item, items_[item].bounds);
      return;
    }
    for (int x = r.lo.x; x <= r.hi.x; ++x)
      for (int y = r.lo.y; y <= r.hi.y; ++y)
        for (int z = r.lo.z; z <= r.hi.z; ++z) {
          const Cell* c = find(key(x, y, z));
          if (!c) continue;
          for (const Slot& s : c->slots) {
            if (!s.bounds.overlaps(b)) continue;
            if (x != std::max(r.lo.x, s.lo.x) || y != std::max(r.lo.y, s.lo.y) || z != std::max(r.lo.z, s.lo.z))
              continue;  // met already in an earlier cell of this query
            report(s.item, s.bounds);
          }
        }
    for (std::uint32_t item : large_)
      if (items_[item].bounds.overlaps(b)) report(item, items_[item].bounds);
  }

 private:
  static constexpr std::uint64_t kNoKey = ~0ull;  // keys use 63 bits
  struct Item {
    Bounds bounds;
    CellRange range;
    std::uint32_t allIndex = 0;
    bool present = false;
    bool large = false;
  };
  struct Slot {
    Bounds bounds;
    glm::ivec3 lo;  // the item's lowest cell
    std::uint32_t item;
  };
  struct Cell {
    std::uint64_t key = kNoKey;
    std::vector<Slot> slots;
  };

  const Cell* find(std::uint64_t k) const {
    if (table_.empty()) return nullptr;
    const std::size_t mask = table_.size() - 1;
    for (std::size_t i = slotOf(k, bits_);; i = (i + 1) & mask) {
      const Cell& c = table_[i];
      if (c.key == k) return &c;
      if (c.key == kNoKey) return nullptr;
    }
  }
  Cell* find(std::uint64_t k) { return const_cast<Cell*>(std::as_const(*this).find(k)); }
  Cell& findOrAdd(std::uint64_t k);
  void grow();

  std::vector<Item> items_;
  std::vector<Cell> table_;  // 2^bits_ cells, at most half in use
  int bits_ = 0;
  std::size_t usedCells_ = 0;
  std::vector<std::uint32_t> large_;
  std::vector<std::uint32_t> all_;
  std::uint64_t version_ = 1;
};

}  // namespace bg
