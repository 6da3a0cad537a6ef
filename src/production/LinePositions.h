// A straight line between two objects, redrawn every frame so it follows them. Its dash pattern is
// tiled by the line's start width, so the dashes keep their size however long the line gets.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bg {

class LineRenderer;

class LinePositions : public Component {
 public:
  /// The drawn line (level design).
  Ref<LineRenderer> line;
  /// The two end points (level design).
  ObjRef pos1, pos2;
  /// The line's start width, m, read at the first frame.
  float width = 0.0f;

  void atFirstFrame() override;
  void everyFrame() override;
};

}  // namespace bg
