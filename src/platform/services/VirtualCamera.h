// A view the camera director can show: a pose in the world (this object's position and rotation) with
// a priority. The director puts the main camera on the live view of the highest priority and blends
// to another view when that one takes over.
//
// The view follows its object, so a view parented to a moving rig follows the rig; with `lookAt` set
// it also keeps turning toward that object (its own rotation is then ignored). Priorities are read
// every frame, so raising one for a few seconds is all a camera show needs.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bg {

class VirtualCamera : public Component {
 public:
  /// The live view with the highest priority is shown; on a tie the one enabled last (level design).
  int priority = 10;
  /// s: how long the director blends from the previous view into this one; 0 cuts (level design).
  float blendTime = 1.0f;
  /// Optional object the view keeps facing, world up as up (level design).
  ObjRef lookAt;
  /// Vertical field of view in degrees while this view is shown; 0 keeps the camera's own (level design).
  float fieldOfView = 0.0f;

  void whenEnabled() override;
  void whenDisabled() override;

  void SetPriority(int p) { priority = p; }

  /// Where the view stands and how it is turned now.
  glm::vec3 viewPosition() const;
  glm::quat viewRotation() const;

 private:
  friend class CameraDirector;
  std::uint64_t enabledSerial_ = 0;  // order of becoming live, for ties
};

}  // namespace bg
