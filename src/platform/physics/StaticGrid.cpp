#include "platform/physics/StaticGrid.h"

#include <algorithm>

namespace bg {

void StaticGrid::insert(std::uint32_t item, const Bounds& b) {
  if (contains(item)) remove(item);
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
  for (int x = it.range.lo.x; x <= it.range.hi.x; ++x)
    for (int y = it.range.lo.y; y <= it.range.hi.y; ++y)
      for (int z = it.range.lo.z; z <= it.range.hi.z; ++z) cells_[key(x, y, z)].push_back({b, item});
}

void StaticGrid::remove(std::uint32_t item) {
  if (!contains(item)) return;
  Item& it = items_[item];
  it.present = false;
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
      for (int z = it.range.lo.z; z <= it.range.hi.z; ++z) {
        auto c = cells_.find(key(x, y, z));
        if (c == cells_.end()) continue;
        std::erase_if(c->second, [item](const Slot& s) { return s.item == item; });
        if (c->second.empty()) cells_.erase(c);
      }
}

}  // namespace bg
