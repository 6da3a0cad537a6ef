/*
 * Keeps named blend shape weights and passes their effect to mesh renderers, each of which
 * receives one combined weight. A change to one shape goes through show, which finds the renderers
 * it drives, and showOn, which adds up every shape driving that renderer.
 */
#include "platform/anim/SkinnedMesh.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/visual/MeshRenderer.h"

namespace bg {

BG_COMPONENT(SkinnedMesh, f) { f.field("blendShapes", &SkinnedMesh::blendShapes); }

void SkinnedMesh::BlendShape::describe(Fields<BlendShape>& f) {
  f.field("name", &BlendShape::name);
  f.field("weight", &BlendShape::weight);
  f.field("renderers", &BlendShape::renderers);
}

namespace {
// NaN is caught first because clamp's comparisons would let it through.
float clampWeight(float w) { return std::isnan(w) ? 0.0f : std::clamp(w, 0.0f, 100.0f); }
}  // namespace

int SkinnedMesh::blendShapeIndex(std::string_view name) const {
  for (std::size_t i = 0; i < blendShapes.size(); ++i)
    if (blendShapes[i].name == name) return static_cast<int>(i);
  return -1;
}

float SkinnedMesh::getBlendShapeWeight(int index) const {
  if (index < 0 || index >= blendShapeCount()) return 0.0f;
  return blendShapes[static_cast<std::size_t>(index)].weight;
}

bool SkinnedMesh::setBlendShapeWeight(int index, float weight) {
  if (index < 0 || index >= blendShapeCount()) return false;
  blendShapes[static_cast<std::size_t>(index)].weight = clampWeight(weight);
  show(index);
  return true;
}

void SkinnedMesh::atLoad() {
  // Every weight is cleaned before any is shown, since each total may draw on several shapes.
  for (auto& s : blendShapes) s.weight = clampWeight(s.weight);
  for (int i = 0; i < blendShapeCount(); ++i) show(i);
}

void SkinnedMesh::show(int index) {
  const BlendShape& s = blendShapes[static_cast<std::size_t>(index)];
  if (s.renderers.empty()) {
    // Only the first shape falls back to the object's own renderer; a later one without renderers
    // keeps its weight but shows nothing.
    if (index == 0) {
      if (auto* own = gameObject().get<MeshRenderer>()) showOn(*own);
    }
    return;
  }
  for (const auto& r : s.renderers)
    if (MeshRenderer* m = r.get()) showOn(*m);
}

void SkinnedMesh::showOn(MeshRenderer& r) const {
  // The sum over every shape that deforms this renderer, so setting one shape keeps the others' share.
  const MeshRenderer* own = gameObject().get<MeshRenderer>();
  float total = 0.0f;
  for (std::size_t i = 0; i < blendShapes.size(); ++i) {
    const BlendShape& s = blendShapes[i];
    bool drives = s.renderers.empty() && i == 0 && own == &r;
    // A yes or no per shape, so a renderer listed twice in one shape is counted once. Two shapes
    // at 30 and 20 driving the same renderer give it 50.
    for (const auto& x : s.renderers) drives = drives || x.get() == &r;
    if (drives) total += s.weight;
  }
  r.setBlendShapeWeight(total);
}

}  // namespace bg
