#include "player/LookatCamera.h"

#include "platform/core/GameObject.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/visual/Camera.h"

namespace bg {

BG_COMPONENT(LookatCamera, f) { (void)f; }

void LookatCamera::atFirstFrame() { camera = Ref<Camera>(Camera::main()); }

void LookatCamera::everyFrame() {
  // A scene load or a rig swap can take the camera away; the next main camera takes its place.
  if (!camera) camera = Ref<Camera>(Camera::main());
  const Camera* cam = camera.get();
  if (!cam) return;
  const glm::quat r = cam->gameObject().rotation();
  GameObject& o = gameObject();
  // GameObject::lookAt's steps, the way from here to the target included, with the world position
  // read once instead of twice: each read multiplies the parent chain out.
  const glm::vec3 at = o.position();
  const glm::vec3 d = (at + r * glm::vec3(0.0f, 0.0f, -1.0f)) - at;
  if (glm::dot(d, d) < 1e-12f) return;
  o.setRotation(lookRotation(d, r * glm::vec3(0.0f, 1.0f, 0.0f)));
}

}  // namespace bg
