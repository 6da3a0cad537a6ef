/*
 * Lists the line in its engine's VisualRegistry while enabled, and guards indexed access to its
 * public points.
 */
#include "platform/visual/LineRenderer.h"

#include <algorithm>

#include "platform/data/ComponentRegistry.h"

namespace bg {

BG_COMPONENT(LineRenderer, f) {
  f.field("points", &LineRenderer::points);
  f.field("width", &LineRenderer::width);
  f.field("color", &LineRenderer::color);
  f.field("tileTexture", &LineRenderer::tileTexture);
  f.field("textureScale", &LineRenderer::textureScale);
}

void LineRenderer::whenEnabled() { VisualRegistry::of(engine()).add(this); }
void LineRenderer::whenDisabled() { VisualRegistry::of(engine()).remove(this); }

// Negative counts become 0 before the cast, which would otherwise turn -1 into an enormous size.
void LineRenderer::setPositionCount(int n) { points.resize(static_cast<std::size_t>(std::max(n, 0))); }

void LineRenderer::setPosition(int i, const glm::vec3& p) {
  if (i >= 0 && i < positionCount()) points[static_cast<std::size_t>(i)] = p;
}

// An index out of range yields the origin, indistinguishable from a point really there.
glm::vec3 LineRenderer::position(int i) const {
  return i >= 0 && i < positionCount() ? points[static_cast<std::size_t>(i)] : glm::vec3(0.0f);
}

}  // namespace bg
