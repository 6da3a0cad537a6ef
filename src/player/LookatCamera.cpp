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
  o.lookAt(o.position() + r * glm::vec3(0.0f, 0.0f, -1.0f), r * glm::vec3(0.0f, 1.0f, 0.0f));
}

}  // namespace bg
