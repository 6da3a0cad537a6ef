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
//
// A rope at rest sleeps: once a step has left every point exactly where it was, the next step with the
// same inputs (both ends, the frame time and the settings) would do so again, so it is skipped until
// one of them changes. A sleeping rope therefore holds the very numbers it would have simulated.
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
  /// Whether the rope is at rest and skips its steps until an end or a setting changes.
  bool asleep() const { return resting_; }

 private:
  /// Everything a step reads besides the points themselves.
  struct StepInputs {
    glm::vec3 anchor{0.0f}, end{0.0f};
    float dt = 0.0f, gravity = 0.0f, damping = 0.0f, length = 0.0f, floor = 0.0f;
    bool hasHandle = false;
    bool sameAs(const StepInputs& o) const;  // bit for bit
  };
  void reset();
  void step(const StepInputs& in);
  std::vector<glm::vec3> points_, previous_;
  StepInputs lastInputs_;
  bool resting_ = false;  // the last step, with lastInputs_, changed no point
  float lineRadius_ = 0.0f;  // half the drawn width: the rope rests on the floor, not in it
  bool started_ = false;
};

}  // namespace bg
