// The sun's depth picture of the scene: a square depth texture seen along the light, fitted each
// frame around what the camera sees up to `kDistance` metres, and snapped to whole texels so that
// shadow edges do not crawl as the camera follows the character.
#pragma once

#include <epoxy/gl.h>
#include <glm/glm.hpp>

namespace bg {

class ShadowMap {
 public:
  static constexpr int kSize = 1024;         ///< texels, square
  static constexpr float kDistance = 32.0f;  ///< m of view covered
  static constexpr float kCasterReach = 60.0f;  ///< m behind the view towards the sun that still casts

  ShadowMap();
  ~ShadowMap();
  ShadowMap(const ShadowMap&) = delete;
  ShadowMap& operator=(const ShadowMap&) = delete;

  /// Fits the light's view-projection around the camera's view (inverse of its view-projection,
  /// `nearDistance` and `farDistance` along its axis) for light travelling along `direction`.
  void fit(const glm::mat4& cameraInverseViewProjection, float nearDistance, float farDistance, const glm::vec3& direction);
  const glm::mat4& viewProjection() const { return viewProjection_; }
  /// Size of one texel, metres (for the bias along surface normals).
  float texelSize() const { return texel_; }

  /// Binds the depth target with its viewport, cleared.
  void begin() const;
  GLuint texture() const { return texture_; }

 private:
  GLuint fbo_ = 0, texture_ = 0;
  glm::mat4 viewProjection_{1.0f};
  float texel_ = 0.01f;
};

}  // namespace bg
