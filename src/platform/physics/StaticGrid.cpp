/*
 * Keeps the item records and the hashed cell table in step. An insertion puts the item either in
 * each cell of its range or in the large list, and removal undoes that from the stored range.
 * Cells are found by linear probing, which relies on a power-of-two table with free cells left.
 */
#include "platform/physics/StaticGrid.h"

namespace bg {

void StaticGrid::insert(std::uint32_t item, const Bounds& b) {
  // Must run before the record is overwritten, since removal needs the old range to find the old
  // slots.
  if (contains(item)) remove(item);
  ++version_;
  if (item >= items_.size()) items_.resize(item + 1);
  Item& it = items_[item];
  it.bounds = b;
  it.range = rangeOf(b);
  it.present = true;
  it.large = it.range.count() > kMaxCellsPerItem;
  it.allIndex = static_cast<std::uint32_t>(all_.size());
  all_.push_back(item);
  if (it.large) {
    large_.push_back(item);
    return;
  }
  const CellRange r = it.range;
  for (int x = r.lo.x; x <= r.hi.x; ++x)
    for (int y = r.lo.y; y <= r.hi.y; ++y)
      for (int z = r.lo.z; z <= r.hi.z; ++z) findOrAdd(key(x, y, z)).slots.push_back({b, r.lo, item});
}

void StaticGrid::remove(std::uint32_t item) {
  if (!contains(item)) return;
  ++version_;
  Item& it = items_[item];
  it.present = false;
  // The last item fills the gap, so removal needs no search but changes the order of all_.
  const std::uint32_t last = all_.back();
  all_[it.allIndex] = last;
  items_[last].allIndex = it.allIndex;
  all_.pop_back();
  if (it.large) {
    std::erase(large_, item);
    return;
  }
  for (int x = it.range.lo.x; x <= it.range.hi.x; ++x)
    for (int y = it.range.lo.y; y <= it.range.hi.y; ++y)
      for (int z = it.range.lo.z; z <= it.range.hi.z; ++z)
        if (Cell* c = find(key(x, y, z))) std::erase_if(c->slots, [item](const Slot& s) { return s.item == item; });
}

// The returned reference holds only until the next call, which may rebuild the table.
StaticGrid::Cell& StaticGrid::findOrAdd(std::uint64_t k) {
  // With 16 cells, the ninth key triggers growth (18 > 16); an empty table grows at once.
  if ((usedCells_ + 1) * 2 > table_.size()) grow();
  const std::size_t mask = table_.size() - 1;
  for (std::size_t i = slotOf(k, bits_);; i = (i + 1) & mask) {
    Cell& c = table_[i];
    if (c.key == k) return c;
    if (c.key == kNoKey) {
      c.key = k;
      ++usedCells_;
      return c;
    }
  }
}

void StaticGrid::grow() {
  std::vector<Cell> old = std::move(table_);
  // Cells emptied by removals are dropped here; size for the ones left, at most half full.
  std::size_t live = 0;
  for (const Cell& c : old)
    if (c.key != kNoKey && !c.slots.empty()) ++live;
  // Eight live cells ask for 36, giving 64.
  bits_ = 4;
  while ((std::size_t{1} << bits_) < (live + 1) * 4) ++bits_;
  table_.assign(std::size_t{1} << bits_, Cell{});
  usedCells_ = 0;
  const std::size_t mask = table_.size() - 1;
  for (Cell& c : old) {
    if (c.key == kNoKey || c.slots.empty()) continue;
    std::size_t i = slotOf(c.key, bits_);
    while (table_[i].key != kNoKey) i = (i + 1) & mask;
    table_[i] = std::move(c);
    ++usedCells_;
  }
}

}  // namespace bg
