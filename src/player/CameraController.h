// The camera rig: it glides after the character every frame, and it holds the three camera shows of
// the tutorial and the special customer, each a virtual camera that it raises above the others for a
// few seconds so that the camera director shows it, then lowers again.
//
// The view itself hangs off the rig in the level design (the main camera and its follow view under
// the rig), so the offset and the angle of the view are not set here.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace bg {

class VirtualCamera;

class CameraController : public Component {
 public:
  /// The rig of the level scene (the last one loaded).
  static Ref<CameraController> instance;

  /// The follow target; the character hands itself over at its first frame.
  ObjRef player;
  /// s: smooth time of the follow, about how long the rig takes to catch up (level design).
  float smoothing = 0.25f;
  /// The camera shows (level design).
  Ref<VirtualCamera> traning1Show, traning2Show, traning3Show;
  /// m/s: the follow's velocity, carried from frame to frame.
  glm::vec3 velocity{0.0f};

  /// Priority a show takes while it runs, and the one it hands back with.
  static constexpr int kShowPriority = 15;
  static constexpr int kRestPriority = 1;

  void atLoad() override;
  void everyFrame() override;

  /// Entry points for scene events: each begins its show on the rig.
  void Traning1Kamera();
  void Traning2Kamera();
  void Traning3Kamera();
  /// The shows: 3 s, 4.5 s and 3 s of scaled time.
  Routine Traning1KameraGecis();
  Routine Traning2KameraGecis();
  Routine Traning3KameraGecis();

  /// Critically damped ease toward `target` (the smoothing of Game Programming Gems 4): accelerates and
  /// slows smoothly, arrives in about `smoothTime` seconds and never passes the target. `velocity`
  /// carries its state; a smooth time of 0 is raised to a tiny minimum, and a frame of no time stays put.
  static glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity,
                              float smoothTime, float dt);

 private:
  Routine show(Ref<VirtualCamera> view, double duration);
};

}  // namespace bg
