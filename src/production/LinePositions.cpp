#include "production/LinePositions.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/visual/LineRenderer.h"

namespace bg {

BG_COMPONENT(LinePositions, f) {
  f.field("line", &LinePositions::line);
  f.field("pos1", &LinePositions::pos1);
  f.field("pos2", &LinePositions::pos2);
}

void LinePositions::atFirstFrame() {
  LineRenderer* l = line.get();
  if (!l) return;
  l->setPositionCount(2);
  width = l->width;
}

void LinePositions::everyFrame() {
  LineRenderer* l = line.get();
  if (!l) return;
  // A line of no width would tile without end; it shows nothing either way, so it keeps one repeat.
  const float repeat = width > 0.0f && std::isfinite(1.0f / width) ? 1.0f / width : 1.0f;
  l->textureScale = {repeat, 1.0f};
  if (const GameObject* a = pos1.get()) l->setPosition(0, a->position());
  if (const GameObject* b = pos2.get()) l->setPosition(1, b->position());
}

}  // namespace bg
