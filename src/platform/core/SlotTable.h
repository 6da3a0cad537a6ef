// A slot table: values in a growing array, a free list of the slots given back, and each slot's
// generation. Behind the engine's objects, components and routines, and the physics world's entries.
//
// Slot 0 is never handed out, so index 0 (the default of every handle and entry index) never aliases
// a live slot. A freed slot is reused before the array grows (the last freed first), so steady churn
// allocates nothing once the table has reached its size. Releasing a slot raises its generation: a
// SlotId made before reads as stale (see Handle.h). Values are not reset here; the owner clears what it
// put in, because it alone knows what a free slot must look like.
//
// A table may keep a SlotView up to date (mirror): the arrays' addresses and length, which change only
// when the table grows or is dropped, so that a reader can check a handle inline, without a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Handle.h"

namespace bg {

/// A table's arrays as a reader checks a handle against them: `values[i]` is current for a handle of
/// slot i with generation g when i - 1 < limit (slot 0 and slots past the end fail as one unsigned
/// test) and generations[i] == g. Empty (limit 0) reads every handle as none.
template <class T>
struct SlotView {
  const std::uint32_t* generations = nullptr;
  const T* values = nullptr;
  std::uint32_t limit = 0;

  bool current(SlotId id) const { return id.index - 1u < limit && generations[id.index] == id.generation; }
};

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
    publish();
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
    publish();
  }

  /// Keeps `*view` showing this table from now on, through growth and drop (nullptr: stops; the view
  /// is then left as it was, for its next owner to fill). Only one table at a time may mirror a view.
  void mirror(SlotView<T>* view) {
    view_.to = view;
    publish();
  }

 private:
  void publish() {
    SlotView<T>* v = view_.to;
    if (!v) return;
    v->generations = generations_.data();
    v->values = values_.data();
    v->limit = values_.empty() ? 0 : static_cast<std::uint32_t>(values_.size() - 1);
  }
  // Not carried over by a copy: a copy is another table, which no view shows.
  struct ViewLink {
    SlotView<T>* to = nullptr;
    ViewLink() = default;
    ViewLink(const ViewLink&) {}
    ViewLink& operator=(const ViewLink&) { return *this; }
  };
  std::vector<T> values_;
  std::vector<std::uint32_t> generations_;
  std::vector<std::uint32_t> free_;
  ViewLink view_;
};

}  // namespace bg
