/*
 * Maps points between screen pixels, canvas units and the 3D world, and registers each canvas with
 * the event system while it is enabled. A nested canvas hands screen mapping to its outermost
 * canvas and reaches its own space by way of world positions. A root canvas then either scales by
 * screen height or, in the world, goes through the event system's camera matrix. No mapping is
 * cached, so each call uses the current screen size, transforms and camera.
 */
#include "platform/ui/Canvas.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/ui/EventSystem.h"

namespace bg {

BG_COMPONENT(Canvas, f) {
  f.field("worldSpace", &Canvas::worldSpace);
  f.field("sortOrder", &Canvas::sortOrder);
  f.field("receivesPointer", &Canvas::receivesPointer);
}

void Canvas::whenEnabled() {
  if (EventSystem* es = EventSystem::of(engine())) es->addCanvas(*this);
}

void Canvas::whenDisabled() {
  if (EventSystem* es = EventSystem::of(engine())) es->removeCanvas(*this);
}

// Keeps overwriting the result on the way up, so the last canvas found wins. Disabled canvases
// count too, as their state is not asked.
const Canvas& Canvas::rootCanvas() const {
  const Canvas* root = this;
  for (const GameObject* o = gameObject().parent(); o; o = o->parent()) {
    if (const Canvas* c = o->get<Canvas>()) root = c;
  }
  return *root;
}

glm::vec2 Canvas::screenSize() const { return engine().input().screenSize; }

float Canvas::scaleFactorFor(glm::vec2 screenSize) {
  // A minimised window reports a zero height; keep the mapping finite rather than divide by zero.
  return screenSize.y > 0.0f ? screenSize.y / kReferenceHeight : 1.0f;
}

// Y flips because pixels run down and canvas units up. On a 540 x 960 screen k is 0.5, so pixel
// (0, 0) becomes (-540, 960).
glm::vec2 Canvas::screenToReference(glm::vec2 screen, glm::vec2 screenSize) {
  const float k = scaleFactorFor(screenSize);
  return {(screen.x - screenSize.x * 0.5f) / k, (screenSize.y * 0.5f - screen.y) / k};
}

glm::vec2 Canvas::referenceToScreen(glm::vec2 p, glm::vec2 screenSize) {
  const float k = scaleFactorFor(screenSize);
  return {screenSize.x * 0.5f + p.x * k, screenSize.y * 0.5f - p.y * k};
}

float Canvas::scaleFactor() const { return scaleFactorFor(screenSize()); }

glm::vec2 Canvas::size() const { return screenSize() / scaleFactor(); }

glm::vec3 Canvas::canvasToWorld(glm::vec3 p) const { return gameObject().transformPoint(p); }

glm::vec2 Canvas::worldToCanvas(glm::vec3 world) const { return glm::vec2(gameObject().inverseTransformPoint(world)); }

glm::vec3 Canvas::canvasToWorldVector(glm::vec2 d) const {
  // The w of 0 leaves translation out, so only rotation and scale act on the displacement.
  return glm::vec3(gameObject().localToWorld() * glm::vec4(d, 0.0f, 0.0f));
}

std::optional<glm::vec2> Canvas::screenToCanvas(glm::vec2 screen, float* depth) const {
  const Canvas& root = rootCanvas();
  if (&root != this) {
    auto p = root.screenToCanvas(screen, depth);
    if (!p) return std::nullopt;
    // Going through the world accounts for the offset and scale between the two canvases; depth
    // stays the root's.
    return worldToCanvas(root.canvasToWorld(*p));
  }
  if (!worldSpace) {
    if (depth) *depth = 0.0f;
    return screenToReference(screen, screenSize());
  }
  const EventSystem* es = EventSystem::of(engine());
  const glm::mat4* vp = es ? es->camera() : nullptr;
  const glm::vec2 s = screenSize();
  if (!vp || s.x <= 0.0f || s.y <= 0.0f) return std::nullopt;
  // The pixel's ray from the near to the far plane, taken into the canvas's local space, where the
  // canvas plane is z = 0.
  const glm::vec2 ndc(2.0f * screen.x / s.x - 1.0f, 1.0f - 2.0f * screen.y / s.y);
  const glm::mat4 toLocal = gameObject().worldToLocal() * glm::inverse(*vp);
  glm::vec4 a = toLocal * glm::vec4(ndc, -1.0f, 1.0f);
  glm::vec4 b = toLocal * glm::vec4(ndc, 1.0f, 1.0f);
  if (a.w == 0.0f || b.w == 0.0f) return std::nullopt;
  const glm::vec3 na = glm::vec3(a) / a.w;
  const glm::vec3 nb = glm::vec3(b) / b.w;
  const float dz = nb.z - na.z;
  if (std::abs(dz) < 1e-9f) return std::nullopt;  // looking along the plane
  // Solves na.z + t * dz = 0: with na.z = 2 and nb.z = -6, dz is -8 and t is 0.25.
  const float t = -na.z / dz;
  if (t < 0.0f || t > 1.0f) return std::nullopt;  // behind the camera or beyond the far plane
  if (depth) *depth = t;
  const glm::vec3 hit = na + (nb - na) * t;
  return glm::vec2(hit);
}

std::optional<glm::vec2> Canvas::canvasToScreen(glm::vec2 p) const {
  const Canvas& root = rootCanvas();
  if (&root != this) return root.canvasToScreen(root.worldToCanvas(canvasToWorld(p)));
  if (!worldSpace) return referenceToScreen(p, screenSize());
  const EventSystem* es = EventSystem::of(engine());
  const glm::mat4* vp = es ? es->camera() : nullptr;
  if (!vp) return std::nullopt;
  const glm::vec4 clip = *vp * glm::vec4(canvasToWorld(p), 1.0f);
  // At w = 0 the division below fails, and for a point behind the camera it would give a mirrored
  // position.
  if (clip.w <= 0.0f) return std::nullopt;
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  const glm::vec2 s = screenSize();
  return glm::vec2((ndc.x + 1.0f) * 0.5f * s.x, (1.0f - ndc.y) * 0.5f * s.y);
}

}  // namespace bg
