// A skinned mesh's blend shapes: named weights, 0 (as modelled) to 100 (the shape fully applied),
// that the renderer shows on mesh renderers. Trees show their cut stages with them.
//
// The renderer draws primitives (MeshRenderer), each with one deformation weight, so each blend shape
// names the mesh renderers it deforms ("renderers": object paths, from the scene root or the
// template's root). A renderer shows the sum of the weights of the shapes that name it, capped at 100.
// A shape that names none drives the MeshRenderer on this component's own object when it is the first
// shape, and nothing otherwise. Weights are written to the renderers at load and at every change.
//
//   {"type": "SkinnedMesh", "blendShapes": [
//      {"name": "cut", "renderers": ["Tree/Crown"]},
//      {"name": "felled", "renderers": ["Tree/Trunk", "Tree/Crown"]}]}
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/data/FieldTable.h"

namespace bg {

class MeshRenderer;

class SkinnedMesh : public Component {
 public:
  struct BlendShape {
    std::string name;
    float weight = 0.0f;                   ///< 0..100
    std::vector<Ref<MeshRenderer>> renderers;
    static void describe(Fields<BlendShape>& f);
  };

  /// The blend shapes, in index order (level design).
  std::vector<BlendShape> blendShapes;

  int blendShapeCount() const { return static_cast<int>(blendShapes.size()); }
  /// The index of the shape called `name`, or -1.
  int blendShapeIndex(std::string_view name) const;
  /// A shape's weight; 0 for an index out of range.
  float getBlendShapeWeight(int index) const;
  /// Sets a shape's weight, clamped to 0..100 (NaN reads as 0), and shows it; false (nothing changes)
  /// for an index out of range.
  bool setBlendShapeWeight(int index, float weight);

  void atLoad() override;

 private:
  void show(int index);
  void showOn(MeshRenderer& r) const;
};

}  // namespace bg
