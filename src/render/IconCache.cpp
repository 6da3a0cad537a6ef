/*
 * Looks an icon up by name and, on a miss, reserves atlas space, paints it there and remembers the
 * region.
 */
#include "render/IconCache.h"

#include "render/IconPainter.h"

namespace bg {

const Icon& IconCache::get(const std::string& name) {
  if (!whiteMade_) {
    white_.region.uvMin = white_.region.uvMax = atlas_.whiteUv();
    whiteMade_ = true;
  }
  if (name.empty()) return white_;
  auto it = icons_.find(name);
  if (it != icons_.end()) return it->second;
  // Starting from white means a full atlas leaves the white block stored under this name, with no
  // later retry.
  Icon icon = white_;
  if (auto r = atlas_.allocate(IconPainter::kSize, IconPainter::kSize)) {
    IconPainter::paint(name, atlas_.pixel(r->origin.x, r->origin.y), Atlas::kSize * 4, font_);
    atlas_.touch(*r);
    icon.region = *r;
    icon.nineSlice = IconPainter::isNineSlice(name);
  }
  return icons_.emplace(name, icon).first->second;
}

}  // namespace bg
