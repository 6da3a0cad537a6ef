// The eye of the scene. It looks along its object's +Z with its +Y up; scale plays no part.
//
// Screen points are in pixels of engine().input().screenSize with the origin at the top-left corner
// and +Y down, the same as pointer positions. Matrices follow the OpenGL conventions (view space
// looks down -Z, clip depth -1..1), which is what Canvas and the event system expect of a camera's
// view-projection.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace bg {

struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};  ///< unit
  glm::vec3 at(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
 public:
  /// Vertical field of view, degrees (level design).
  float fieldOfView = 60.0f;
  /// Near and far clip distances, metres (level design).
  float nearClip = 0.3f;
  float farClip = 500.0f;
  /// RGBA the screen is cleared to where nothing is drawn: the sky (level design).
  glm::vec4 backgroundColor{0.55f, 0.78f, 0.95f, 1.0f};

  void whenEnabled() override;
  void whenDisabled() override;

  /// The live camera whose object is tagged "MainCamera", else the first camera that became live;
  /// nullptr when there is none.
  static Camera* main();

  /// Width over height of the screen.
  float aspect() const;
  glm::mat4 viewMatrix() const;
  glm::mat4 projectionMatrix() const;
  glm::mat4 viewProjection() const { return projectionMatrix() * viewMatrix(); }

  /// Pixel position of a world point (x, y) and its distance in front of the camera along the view
  /// axis in metres (z; negative behind the camera).
  glm::vec3 worldToScreenPoint(const glm::vec3& world) const;
  /// The ray from the camera through a pixel, starting on the near plane.
  Ray screenPointToRay(glm::vec2 screen) const;
};

}  // namespace bg
