// One entry of an object pool, filled in the level design: the tag callers ask by, the template the
// pool clones and how many clones it makes at load.
#pragma once

#include <string>

#include "platform/data/FieldTable.h"

namespace bg {

struct Pool {
  /// The name callers ask for ("yellowSplash", "leaderboard").
  std::string tag;
  /// The stored object the pool clones. Named "template" in level files (a C++ keyword here).
  TemplateRef template_;
  /// Clones made at load.
  int size = 0;

  static void describe(Fields<Pool>& f) {
    f.field("tag", &Pool::tag);
    f.field("template", &Pool::template_);
    f.field("size", &Pool::size, Range{0, 1000});  // clones made at load
  }
};

}  // namespace bg
