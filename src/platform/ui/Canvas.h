// A canvas: the root of a tree of UI objects and the space their positions are written in.
//
// UI objects are ordinary scene objects under the canvas object; their local positions, sizes and
// scales are canvas units. "Canvas space" is the canvas object's own local space: origin at the
// canvas centre, +X right, +Y up.
//
// A screen canvas (the default) covers the screen. Its reference resolution is 1080 x 1920 canvas
// units, portrait, scaled to the screen by matching heights: one canvas unit is
// screenHeight / 1920 pixels, so the canvas is always 1920 units tall and as wide as the screen's
// aspect makes it (1080 on a 9:16 phone). The canvas object's own transform plays no part in that
// mapping; it only carries its children.
//
// A world canvas sits in the 3D world (price labels and bars over stations). Its transform maps canvas
// units to world units directly. Mapping it to the screen needs the camera the event system was given
// (EventSystem::setCamera); without one, world canvases are drawn by the renderer but cannot be
// pointed at.
//
// Canvases nested in another canvas take their parent canvas's mapping; disabling a nested canvas
// hides its subtree from the pointer. Only root canvases are ordered by `sortOrder`.
#pragma once

#include <optional>

#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace bg {

class Canvas : public Component {
 public:
  static constexpr float kReferenceWidth = 1080.0f;   ///< canvas units
  static constexpr float kReferenceHeight = 1920.0f;  ///< canvas units

  /// Placed in the 3D world instead of over the screen (level design).
  bool worldSpace = false;
  /// Root canvases with a higher order are drawn over, and hit before, lower ones (level design).
  int sortOrder = 0;
  /// Whether this canvas's widgets can be pointed at; display-only canvases (world labels) turn it off
  /// so that they never swallow a touch meant for the play area (level design).
  bool receivesPointer = true;

  void whenEnabled() override;
  void whenDisabled() override;

  /// The outermost canvas among this object's parents, or this canvas when it is not nested.
  const Canvas& rootCanvas() const;
  bool isRoot() const { return &rootCanvas() == this; }

  /// Screen pixels per canvas unit of a screen canvas (screenHeight / 1920).
  float scaleFactor() const;
  /// Size of a screen canvas in canvas units (width follows the screen's aspect, height is 1920).
  glm::vec2 size() const;

  /// The canvas-space point under a screen point (pixels, origin top-left). For a world canvas: where
  /// the camera ray through that pixel meets the canvas plane, with the distance along the ray (in
  /// units of the near-to-far span) in `depth`; none without a camera or when the plane is missed.
  std::optional<glm::vec2> screenToCanvas(glm::vec2 screen, float* depth = nullptr) const;
  /// The screen point (pixels, origin top-left) of a canvas-space point; none for a world canvas
  /// without a camera or behind it.
  std::optional<glm::vec2> canvasToScreen(glm::vec2 canvasPoint) const;
  /// World position of a canvas-space point (z is depth in the canvas's own units, 0 on its plane).
  glm::vec3 canvasToWorld(glm::vec3 canvasPoint) const;
  glm::vec3 canvasToWorld(glm::vec2 canvasPoint) const { return canvasToWorld(glm::vec3(canvasPoint, 0.0f)); }
  /// Canvas-space point of a world position (the canvas plane's z is dropped).
  glm::vec2 worldToCanvas(glm::vec3 world) const;
  /// A canvas-space displacement as a world displacement.
  glm::vec3 canvasToWorldVector(glm::vec2 delta) const;

  /// Screen canvas mapping for a given screen size, for code that has no canvas at hand.
  static float scaleFactorFor(glm::vec2 screenSize);
  static glm::vec2 screenToReference(glm::vec2 screen, glm::vec2 screenSize);
  static glm::vec2 referenceToScreen(glm::vec2 canvasPoint, glm::vec2 screenSize);

 private:
  glm::vec2 screenSize() const;
};

}  // namespace bg
