// A hanging rope (or cable) from its own object to a handle object, drawn by the LineRenderer on the
// same object: the rope that the player carries from a station to its plug.
//
// The rope is a chain of `segments` links simulated with Verlet steps and distance constraints, its
// first point pinned to this object and its last to `handle`, so whoever moves the handle (the
// player's hand, the plug point) moves the loose end and the rest swings after it. When the ends are
// farther apart than `length` the rope simply stretches: it never pulls the handle back, that is the
// game's business (the range volume of the plug). Slack rope lies on the ground at `floorHeight`
// instead of sinking through it. Simulated in everyFrame with the scaled frame time,
// in the rope's own buffers; nothing allocates after the first frame.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bg {

class LineRenderer;

class Rope : public Component {
 public:
  /// The loose end: the rope's last point follows this object (level design).
  ObjRef handle;
  /// Rest length, metres; 0 takes the distance between the ends at the first frame (level design).
  float length = 0.0f;
  /// Links of the chain; more links hang more smoothly (level design).
  int segments = 12;
  /// Pull along world -Y as a multiple of 9.81 m/s^2 (level design).
  float gravity = 1.0f;
  /// Share of a point's speed it keeps from one frame to the next, 0..1 (level design).
  float damping = 0.96f;
  /// World height of the ground the rope lies on where it sags that far, metres (level design).
  float floorHeight = 0.0f;

  void atFirstFrame() override;
  void everyFrame() override;

  /// The simulated points, anchor first.
  const std::vector<glm::vec3>& points() const { return points_; }

 private:
  void reset();
  void step(float dt);
  std::vector<glm::vec3> points_, previous_;
  float lineRadius_ = 0.0f;  // half the drawn width: the rope rests on the floor, not in it
  bool started_ = false;
};

}  // namespace bg
