// The rectangle of a UI element: its size and pivot in canvas units, on an ordinary scene object
// whose local position (under the canvas object) places the pivot.
//
// The element's rectangle in canvas space follows the whole transform chain up to its canvas,
// scale included: a panel whose parent has been shrunk to zero by a fade has zero size there and
// cannot be hit. Hit tests honour rotation in the canvas plane; `rectIn`/`canvasRect` give the
// axis-aligned bounds of the turned rectangle.
#pragma once

#include <optional>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/ui/Rect.h"

namespace bg {

class Canvas;
class GameObject;

class UIRect : public Component {
 public:
  /// Width and height before scaling, canvas units (level design).
  glm::vec2 size{100.0f, 100.0f};
  /// The point of the rectangle that sits at the object's position, as a fraction of the size from the
  /// lower-left corner: (0.5, 0.5) is the centre, (0, 0) the lower-left corner (level design).
  glm::vec2 pivot{0.5f, 0.5f};

  /// The nearest canvas on this object or its parents, or nullptr outside any canvas.
  Canvas* canvas() const;

  /// The rectangle in the element's own units, relative to its pivot.
  Rect localRect() const;
  /// The transform from the element's own units into `space`'s local units (nullptr: world).
  glm::mat4 toSpaceOf(const GameObject* space) const;
  /// Axis-aligned bounds of the element in `space`'s local units (nullptr: world).
  Rect rectIn(const GameObject* space) const;
  /// Axis-aligned bounds of the element in its canvas's space (world space outside a canvas).
  Rect canvasRect() const;

  /// Whether a point of its canvas's space lies on the element.
  bool contains(glm::vec2 canvasPoint) const;
  /// Whether a point given in `space`'s local units (nullptr: world, z ignored) lies on the element.
  bool containsIn(const GameObject* space, glm::vec2 point) const;

  /// The point of the element's own rectangle (relative to its pivot, own units) under a screen
  /// point; none when the element has no size on screen or its canvas cannot map that pixel.
  std::optional<glm::vec2> localPointOf(glm::vec2 screen) const;
  static std::optional<glm::vec2> screenPointToLocalPoint(const UIRect& rect, glm::vec2 screen) {
    return rect.localPointOf(screen);
  }
  /// The screen point (pixels, origin top-left) at the centre of the element; none when its canvas
  /// cannot be mapped to the screen.
  std::optional<glm::vec2> screenCenter() const;
};

}  // namespace bg
