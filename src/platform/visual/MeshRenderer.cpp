/*
 * Lists the mesh in its engine's VisualRegistry while enabled, and keeps the cut weight within
 * range both when it is set and when it is read.
 */
#include "platform/visual/MeshRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/data/ComponentRegistry.h"

namespace bg {

BG_ENUM_NAMES(Primitive, "box", "sphere", "cylinder", "cone", "capsule", "plane")
BG_ENUM_NAMES(BlendShapeStyle, "squash", "shrink")

BG_COMPONENT(MeshRenderer, f) {
  f.field("primitive", &MeshRenderer::primitive);
  f.field("color", &MeshRenderer::color);
  f.field("castShadows", &MeshRenderer::castShadows);
  f.field("water", &MeshRenderer::water);
  f.field("blendShapeWeight", &MeshRenderer::blendShapeWeight);
  f.field("blendShapeStyle", &MeshRenderer::blendShapeStyle);
  f.method("SetBlendShapeWeight", &MeshRenderer::setBlendShapeWeight);
}

void MeshRenderer::whenEnabled() { VisualRegistry::of(engine()).add(this); }
void MeshRenderer::whenDisabled() { VisualRegistry::of(engine()).remove(this); }

// NaN is tested first because std::clamp would let it through; 130 is stored as 100, -5 as 0.
void MeshRenderer::setBlendShapeWeight(float w) { blendShapeWeight = std::isnan(w) ? 0.0f : std::clamp(w, 0.0f, 100.0f); }

// A weight of 25 gives 0.25; the field itself stays as written, even when out of range.
float MeshRenderer::blend01() const {
  // The field may have been written directly (a level file, a tween): clamp on read as well.
  return std::isnan(blendShapeWeight) ? 0.0f : std::clamp(blendShapeWeight, 0.0f, 100.0f) / 100.0f;
}

}  // namespace bg
