// A solid primitive drawn at its object's transform: the game's props, ground and characters are
// built from these.
//
// Every primitive fits the unit cube centred on the object (scale the object to size it):
//   box       1 x 1 x 1
//   sphere    diameter 1
//   cylinder  diameter 1, height 1, along Y
//   cone      base diameter 1 at y = -0.5, tip at y = +0.5
//   capsule   diameter 0.5, height 1, along Y (the usual character proportion)
//   plane     1 x 1 in XZ at y = 0, facing +Y (ground, floor tiles)
//
// `blendShapeWeight` stands in for the blend shapes of a modelled mesh: 0 is the mesh as modelled, 100
// the cut look, which the renderer draws as the weight grows towards it, in one of two styles:
//   squash  the shape sinks towards its base, keeping most of its width, and leans over (a trunk
//           becomes a stump)
//   shrink  the shape shrinks towards its base until little is left (a crown that falls away)
// so a level designer can show the stages of a cut on whichever parts of a tree should show them.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/visual/VisualRegistry.h"

namespace bg {

enum class Primitive : std::uint8_t { Box, Sphere, Cylinder, Cone, Capsule, Plane };
inline constexpr int kPrimitiveCount = 6;

enum class BlendShapeStyle : std::uint8_t { Squash, Shrink };

class MeshRenderer : public Component {
 public:
  /// The shape drawn (level design: "box", "sphere", "cylinder", "cone", "capsule", "plane").
  Primitive primitive = Primitive::Box;
  /// RGBA surface colour, each 0..1 (level design). Alpha below 1 is ignored: meshes are opaque.
  glm::vec4 color{0.8f, 0.8f, 0.8f, 1.0f};
  /// Whether the mesh throws a shadow onto others (level design).
  bool castShadows = true;
  /// Drawn as open water: ripples that move with time across its surface (level design).
  bool water = false;
  /// Deformation of the cut look, 0..100 (see above); write through setBlendShapeWeight.
  float blendShapeWeight = 0.0f;
  /// How the cut look deforms the shape (level design: "squash", "shrink").
  BlendShapeStyle blendShapeStyle = BlendShapeStyle::Squash;

  void whenEnabled() override;
  void whenDisabled() override;

  /// Sets the weight, clamped to 0..100.
  void setBlendShapeWeight(float w);
  /// The weight as a fraction 0..1, as the renderer uses it.
  float blend01() const;

 private:
  friend class VisualRegistry;
  std::uint32_t registrySlot_ = VisualRegistry::kNotListed;
};

}  // namespace bg
