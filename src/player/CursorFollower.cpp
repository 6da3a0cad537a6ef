#include "player/CursorFollower.h"

#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/ui/Canvas.h"

namespace bg {

BG_COMPONENT(CursorFollower, f) { f.field("parentCanvas", &CursorFollower::parentCanvas); }

void CursorFollower::everyFrame() {
  const Canvas* canvas = parentCanvas.get();
  if (!canvas) return;
  // A world canvas the camera cannot see has no point under the finger; the element stays put.
  const auto p = canvas->screenToCanvas(engine().input().pointerPosition);
  if (!p) return;
  gameObject().setPosition(canvas->canvasToWorld(glm::vec3(p->x + kRight, p->y - kDown, 0.0f)));
}

}  // namespace bg
