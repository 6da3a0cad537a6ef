// A slot table: values in a growing array, a free list of the slots given back, and each slot's
// generation. Behind the engine's objects, components and routines, and the physics world's entries.
//
// Slot 0 is never handed out, so index 0 (the default of every handle and entry index) never aliases
// a live slot. A freed slot is reused before the array grows (the last freed first), so steady churn
// allocates nothing once the table has reached its size. Releasing a slot raises its generation: a
// SlotId made before reads as stale (see Handle.h). Values are not reset here; the owner clears what it
// put in, because it alone knows what a free slot must look like.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Handle.h"

namespace bg {

template <class T>
class SlotTable {
 public:
  SlotTable() {
    values_.emplace_back();
    generations_.push_back(1);
  }

  /// Takes a free slot, or a new one at the end (value-initialised); its index. May grow the table, so
  /// references into it are good only until the next acquire.
  std::uint32_t acquire() {
    if (!free_.empty()) {
      const std::uint32_t i = free_.back();
      free_.pop_back();
      return i;
    }
    values_.emplace_back();
    generations_.push_back(1);
    return static_cast<std::uint32_t>(values_.size() - 1);
  }
  /// Gives slot `i` back: handles made for it go stale.
  void release(std::uint32_t i) {
    ++generations_[i];
    free_.push_back(i);
  }
  /// The handle of slot `i` as it is now.
  SlotId id(std::uint32_t i) const { return SlotId{i, generations_[i]}; }
  /// Whether `id` names a slot of this table with its current generation (not stale, not none).
  bool current(SlotId id) const {
    return id.index != 0 && id.index < values_.size() && generations_[id.index] == id.generation;
  }

  /// Cache hints for slot `i`'s generation and value (a pass over many handles fetches them ahead of
  /// reading them). Changes nothing; an index out of range is ignored.
  void prefetch(std::uint32_t i) const {
    if (i >= values_.size()) return;
    __builtin_prefetch(&generations_[i]);
    __builtin_prefetch(&values_[i]);
  }

  T& operator[](std::size_t i) { return values_[i]; }
  const T& operator[](std::size_t i) const { return values_[i]; }
  /// Slots so far, slot 0 and free ones included.
  std::size_t size() const { return values_.size(); }
  /// Every slot's value in index order, slot 0 and free ones included.
  auto begin() { return values_.begin(); }
  auto end() { return values_.end(); }
  auto begin() const { return values_.begin(); }
  auto end() const { return values_.end(); }

  /// Drops every slot, slot 0 included: nothing reads as current any more (an engine being torn down).
  void drop() {
    values_.clear();
    generations_.clear();
    free_.clear();
  }

 private:
  std::vector<T> values_;
  std::vector<std::uint32_t> generations_;
  std::vector<std::uint32_t> free_;
};

}  // namespace bg
