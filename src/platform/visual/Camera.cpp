#include "platform/visual/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/visual/VisualRegistry.h"

namespace bg {

BG_COMPONENT(Camera, f) {
  f.field("fieldOfView", &Camera::fieldOfView);
  f.field("nearClip", &Camera::nearClip);
  f.field("farClip", &Camera::farClip);
  f.field("backgroundColor", &Camera::backgroundColor);
}

void Camera::whenEnabled() { VisualRegistry::of(engine()).add(this); }
void Camera::whenDisabled() { VisualRegistry::of(engine()).remove(this); }

Camera* Camera::main() {
  Engine* e = Engine::currentOrNull();
  if (!e) return nullptr;
  return VisualRegistry::of(*e).mainCamera();
}

float Camera::aspect() const {
  const glm::vec2 s = engine().input().screenSize;
  return s.x > 0.0f && s.y > 0.0f ? s.x / s.y : 9.0f / 16.0f;
}

glm::mat4 Camera::viewMatrix() const {
  // The game's camera looks along +Z; GL's eye looks along -Z. Mirroring Z maps one onto the other
  // while keeping +X right and +Y up on screen.
  const GameObject& o = gameObject();
  const glm::mat4 eye = glm::translate(glm::mat4(1.0f), o.position()) * glm::mat4_cast(o.rotation());
  return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(eye);
}

glm::mat4 Camera::projectionMatrix() const {
  const float n = std::max(nearClip, 1e-3f);
  const float f = std::max(farClip, n * 1.001f);
  const float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
  return glm::perspective(glm::radians(fov), aspect(), n, f);
}

glm::vec3 Camera::worldToScreenPoint(const glm::vec3& world) const {
  const glm::vec2 s = engine().input().screenSize;
  const glm::vec4 clip = viewProjection() * glm::vec4(world, 1.0f);
  // clip.w is the distance along the view axis; a point on the camera plane has no screen position,
  // so it is placed at the centre rather than at infinity.
  const float depth = clip.w;
  const glm::vec2 ndc = std::abs(depth) > 1e-6f ? glm::vec2(clip) / depth : glm::vec2(0.0f);
  return {(ndc.x + 1.0f) * 0.5f * s.x, (1.0f - ndc.y) * 0.5f * s.y, depth};
}

Ray Camera::screenPointToRay(glm::vec2 screen) const {
  const glm::vec2 s = engine().input().screenSize;
  const glm::vec2 ndc(s.x > 0.0f ? 2.0f * screen.x / s.x - 1.0f : 0.0f, s.y > 0.0f ? 1.0f - 2.0f * screen.y / s.y : 0.0f);
  const glm::mat4 inv = glm::inverse(viewProjection());
  const glm::vec4 a = inv * glm::vec4(ndc, -1.0f, 1.0f);
  const glm::vec4 b = inv * glm::vec4(ndc, 1.0f, 1.0f);
  Ray r;
  r.origin = glm::vec3(a) / a.w;
  r.direction = glm::normalize(glm::vec3(b) / b.w - r.origin);
  return r;
}

}  // namespace bg
