// Keeps a world label or bar turned to the main camera: every frame its forward axis points back
// along the camera's view and its up axis matches the camera's up, so it reads square-on from
// wherever the camera stands.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bg {

class Camera;

class LookatCamera : public Component {
 public:
  /// The main camera, found at the first frame (and again should it go away).
  Ref<Camera> camera;

  void atFirstFrame() override;
  void everyFrame() override;
};

}  // namespace bg
