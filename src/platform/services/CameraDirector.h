// The virtual-camera director: puts the main camera on the view that should be shown.
//
// What it must do. Of the live virtual cameras (enabled, on active objects), the one with the highest
// priority is shown; on a tie the one that became live last wins, so a view switched on for a moment
// takes over from an equal one. When the chosen view changes, the main camera blends from where it is
// now to the new view over the new view's `blendTime`, easing in and out; a blend toward a view that
// moves follows it, and a change in the middle of a blend starts the next blend from the pose the
// camera has reached, so the picture never jumps. With no view live before (the first frame of a
// scene) it cuts.
//
// Assumptions. The main camera is the one VisualRegistry names. Where no virtual camera is live, the
// camera is left where the level put it. Blends run on scaled time, like the camera shows that start
// them.
//
// When. Once per frame in the tween phase, after the tweens (so a tween that moves a view is seen the
// same frame) and before the visual registry hands the camera's view to the pointer event system, so
// world canvases are hit where they are shown.
//
// Data. The live views in a small vector (a level has a handful), scanned once per frame; views join
// and leave it from their enable and disable hooks, which is what makes the plain pointers safe.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Ref.h"

namespace bg {

class Camera;
class VirtualCamera;

class CameraDirector final : public EngineSystem {
 public:
  explicit CameraDirector(Engine& engine) : engine_(engine) {}
  /// The director of `engine` (nullptr only if it is not linked in).
  static CameraDirector* of(Engine& engine);

  void add(VirtualCamera& v);
  void remove(VirtualCamera& v);

  /// The view shown now, or being blended to; nullptr before the first frame with a live view.
  VirtualCamera* liveView() const { return live_.get(); }
  /// Whether the camera is still on its way to the live view.
  bool blending() const { return blend_.active; }
  /// The view that wins right now (what the next frame will show or blend to).
  VirtualCamera* choose() const;

  void tween(float dt) override;

 private:
  struct Blend {
    bool active = false;
    glm::vec3 fromPosition{0.0f};
    glm::quat fromRotation{1.0f, 0.0f, 0.0f, 0.0f};
    float fromFov = 60.0f;
    float elapsed = 0.0f;   // s
    float duration = 0.0f;  // s
  };

  Engine& engine_;
  std::vector<VirtualCamera*> views_;
  std::uint64_t nextSerial_ = 1;
  Ref<VirtualCamera> live_;
  Ref<Camera> driven_;     // the camera last driven, whose own field of view is `ownFov_`
  float ownFov_ = 60.0f;
  Blend blend_;
};

}  // namespace bg
