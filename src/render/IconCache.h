// Sprite names to atlas regions: each icon is painted into the atlas the first time it is drawn and
// looked up by name after that (no allocation once every name of a scene has been seen).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "render/Atlas.h"

namespace bg {

class Font;

struct Icon {
  AtlasRegion region;
  bool nineSlice = false;
};

class IconCache {
 public:
  IconCache(Atlas& atlas, Font* font) : atlas_(atlas), font_(font) {}
  /// The icon of `name`; the empty name (and a full atlas) give the white block.
  const Icon& get(const std::string& name);

 private:
  Atlas& atlas_;
  Font* font_;
  std::unordered_map<std::string, Icon> icons_;
  Icon white_;
  bool whiteMade_ = false;
};

}  // namespace bg
