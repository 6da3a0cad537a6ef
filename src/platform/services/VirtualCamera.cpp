/*
 * Registers a view with the camera director while it is enabled, and computes its pose afresh at
 * each call; with no director, enabling and disabling do nothing.
 */
#include "platform/services/VirtualCamera.h"

#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/services/CameraDirector.h"

namespace bg {

BG_COMPONENT(VirtualCamera, f) {
  f.field("priority", &VirtualCamera::priority);
  f.field("blendTime", &VirtualCamera::blendTime);
  f.field("lookAt", &VirtualCamera::lookAt);
  f.field("fieldOfView", &VirtualCamera::fieldOfView);
  f.method("SetPriority", &VirtualCamera::SetPriority);
}

void VirtualCamera::whenEnabled() {
  if (CameraDirector* d = CameraDirector::of(engine())) d->add(*this);
}

void VirtualCamera::whenDisabled() {
  if (CameraDirector* d = CameraDirector::of(engine())) d->remove(*this);
}

glm::vec3 VirtualCamera::viewPosition() const { return gameObject().position(); }

glm::quat VirtualCamera::viewRotation() const {
  if (const GameObject* target = lookAt.get()) {
    const glm::vec3 d = target->position() - gameObject().position();
    // The dot product is a squared length, so a target within about 1e-6 units gives no usable
    // direction and the object's own rotation applies.
    if (glm::dot(d, d) > 1e-12f) return lookRotation(d, {0.0f, 1.0f, 0.0f});
  }
  return gameObject().rotation();
}

}  // namespace bg
