/*
 * Each frame, tween takes the winner from choose, starts a blend or cuts if it differs from the
 * last one, and writes the resulting pose and field of view to the main camera. Views enter and
 * leave the scanned list through add and remove. A blend starts from values read back off the
 * camera, so it continues from whatever was written there last.
 */
#include "platform/services/CameraDirector.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/services/VirtualCamera.h"
#include "platform/visual/Camera.h"
#include "platform/visual/VisualRegistry.h"

namespace bg {

namespace {
const bool registered = [] {
  Engine::registerSystem(SystemSlot::Camera, [](Engine& e) { return std::make_unique<CameraDirector>(e); });
  return true;
}();

// Ease in and out, as players expect of a camera that sets off and arrives.
float smoothstep(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}
}  // namespace

CameraDirector* CameraDirector::of(Engine& engine) { return engine.system<CameraDirector>(); }

void CameraDirector::add(VirtualCamera& v) {
  // Renewed even for a view already listed, so adding it again wins ties without a second entry.
  v.enabledSerial_ = nextSerial_++;
  if (std::find(views_.begin(), views_.end(), &v) == views_.end()) views_.push_back(&v);
}

void CameraDirector::remove(VirtualCamera& v) { std::erase(views_, &v); }

VirtualCamera* CameraDirector::choose() const {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* v : views_) {
    if (!best || v->priority > best->priority ||
        (v->priority == best->priority && v->enabledSerial_ > best->enabledSerial_))
      best = v;
  }
  return best;
}

void CameraDirector::tween(float dt) {
  Camera* cam = VisualRegistry::of(engine_).mainCamera();
  VirtualCamera* next = choose();
  if (!cam || !next) return;

  // Must run before fieldOfView is overwritten below: views whose own value is zero or less fall
  // back to this one.
  if (driven_.get() != cam) {
    driven_ = Ref<Camera>(cam);
    ownFov_ = cam->fieldOfView;
  }
  GameObject& eye = cam->gameObject();

  if (next != live_.get()) {
    const bool first = !live_;
    live_ = Ref<VirtualCamera>(next);
    if (first || next->blendTime <= 0.0f) {
      blend_.active = false;
    } else {
      blend_.active = true;
      blend_.fromPosition = eye.position();
      blend_.fromRotation = eye.rotation();
      blend_.fromFov = cam->fieldOfView;
      blend_.elapsed = 0.0f;
      blend_.duration = next->blendTime;
    }
  }

  glm::vec3 position = next->viewPosition();
  glm::quat rotation = next->viewRotation();
  float fov = next->fieldOfView > 0.0f ? next->fieldOfView : ownFov_;
  if (blend_.active) {
    // Also runs on the frame that starts the blend, so the camera moves at once; a negative dt
    // counts as zero.
    blend_.elapsed += std::max(dt, 0.0f);
    // Within a microsecond counts as done, so that a second of 1/60 s frames is a second.
    if (blend_.elapsed + 1e-6f >= blend_.duration) {
      blend_.active = false;
    } else {
      // For example, 0.5 s into a 2 s blend gives t = 0.15625, so a field of view going from 60 to
      // 40 reads 56.875.
      const float t = smoothstep(blend_.elapsed / blend_.duration);
      position = glm::mix(blend_.fromPosition, position, t);
      rotation = glm::slerp(blend_.fromRotation, rotation, t);
      fov = blend_.fromFov + (fov - blend_.fromFov) * t;
    }
  }
  eye.setPosition(position);
  eye.setRotation(rotation);
  cam->fieldOfView = fov;
}

}  // namespace bg
