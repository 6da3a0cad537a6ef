// Timed routines that move, scale or rotate scene objects over a number of seconds. A caller builds one
// and begins it on one of its own components; it then runs one step per frame and ends with its owner.
//
// The six timed routines share one step: the first step runs inside the call that begins the routine;
// each step adds the scaled frame time to an elapsed counter and applies its formula at
// t = elapsed / duration (clamped to 0..1); the step after the one that applied t = 1 ends the routine,
// so the end value is reached exactly, one frame before the end. A duration of 0 or less changes
// nothing. A moved object or a target that is destroyed ends the routine at that step, untouched.
// Positions are world positions, scales local scales, rotations world Euler angles in degrees.
#pragma once

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace bg {

class Component;
class GameObject;

struct Helper {
  /// Reveals (target one) or hides (target zero) a panel child by child, last child first: after a
  /// 0.3 s wait each child's local scale goes linearly to `targetSize` in `fadeInOutDuration` seconds,
  /// followed by a 0.1 s pause. Children are looked up by index at every step.
  static Routine FadeIn(glm::vec3 targetSize, ObjRef transformObject, float fadeInOutDuration);

  /// Local scale from `startScale` to `finishScale` in `duration` s, whatever the scale before the call.
  static Routine ScaleChanger(ObjRef changeScaleObject, glm::vec3 startScale, glm::vec3 finishScale, float duration);
  /// World Euler angles (degrees) from `startRotation` to `finishRotation` in `duration` s, component
  /// by component: 0 to 270 turns three quarters, not a quarter back.
  static Routine RotationChanger(ObjRef changeRotationObject, glm::vec3 startRotation, glm::vec3 finishRotation,
                                 float duration);
  /// Straight line from where the object stands at the first step to `stopPos` in `duration` s.
  static Routine MovetoPoint(ObjRef changePositionObject, glm::vec3 stopPos, float duration);
  /// Straight line to a target that may move: the target is read anew at every step, so the object
  /// lands on it exactly at t = 1.
  static Routine MovetoMovingObject(ObjRef changePositionObject, ObjRef stopPos, float duration);
  /// An arc that rises between the start and a moving target: the arc's centre lies 1 m below the
  /// midpoint of start and target, recomputed each step as the target moves.
  static Routine MovetoMovingObjectWithRising(ObjRef changePositionObject, ObjRef stopPos, float duration);
  /// An arc that rises between the start and `jumpPoint`: around a centre 1 m below their midpoint, so
  /// two points D apart at one height are crossed with a peak of sqrt((D/2)^2 + 1) - 1 at mid-motion.
  static Routine MovetoPointWithRising(ObjRef changePositionObject, glm::vec3 jumpPoint, float duration);

  /// A piece leaving a pile for the player (about 0.75 s): it grows to 1.35 and rises to a point 2.75
  /// to 4 m over where the player stood, its first child tumbling on the way; after 0.15 s it dives
  /// into the player (read anew every frame, so a running player is caught) while shrinking, and goes
  /// 0.1 s after arriving. `piece` is a component on the flying object: the growth and the shrink are
  /// begun on it. Ends early, leaving the piece be, when the piece, that component or the player goes.
  static Routine RiseAndDiveIntoPlayer(Component& piece, ObjRef player);

  /// Spherical interpolation of two vectors: the direction turns at a constant angular rate from a's to
  /// b's in the plane they span, the length goes linearly from |a| to |b|. With a zero vector there is
  /// no direction to turn, and the result is the straight lerp.
  static glm::vec3 slerp(glm::vec3 a, glm::vec3 b, float t);
  /// slerp(a, b, t) for one pair of vectors and many t: what does not depend on t is worked out once
  /// (a flight asks for a point of the same turn every frame). Gives exactly what slerp gives.
  class Slerp {
   public:
    Slerp(glm::vec3 a, glm::vec3 b);
    /// (Inline: every flight on an arc takes one a frame.)
    glm::vec3 at(float t) const {
      if (kind_ == Kind::Straight) return a_ + span_ * t;
      const float length = la_ + dl_ * t;
      if (kind_ == Kind::Near) return glm::normalize(ua_ + span_ * t) * length;
      const float angle = angle_ * t;
      return (ua_ * std::cos(angle) + perp_ * std::sin(angle)) * length;
    }

   private:
    enum class Kind : unsigned char { Straight, Near, Turn };
    Kind kind_;
    // `span_` is what the step's lerp moves across: b - a when straight, ub - ua when near; `dl_` is
    // lb - la. Kept rather than taken again at each t: the same differences, so the same numbers.
    glm::vec3 a_, span_, ua_, perp_;
    float la_, dl_, angle_;
  };

  // The pieces of the timed step, shared with the other flights of items.

  /// One timed step: false once `elapsed` has reached `duration` (or the duration is 0 or less, or not a
  /// number); otherwise adds the scaled frame time to `elapsed` and gives the step's t, exactly 1 on the
  /// step that reaches the duration.
  /// (Inline: every flight takes one a frame.)
  static bool TimedStep(float& elapsed, float duration, float& t) {
    // Frame times are floats: ten frames of 0.02 s add up to a hair under 0.2 s. Without this slack a
    // 0.2 s routine at 50 frames per second would take an eleventh step, unlike the scaled-seconds
    // waits of the routine scheduler, which use the same tolerance.
    constexpr float kTimeSlack = 1e-6f;
    if (!(elapsed + kTimeSlack < duration)) return false;
    elapsed += Engine::current().time().deltaTime;
    t = elapsed + kTimeSlack >= duration ? 1.0f : std::clamp(elapsed / duration, 0.0f, 1.0f);
    return true;
  }
  /// The object behind `r`, or nullptr once it is destroyed or marked for destruction this frame.
  static GameObject* Alive(const ObjRef& r);
  /// The rising arc between two points: it turns around a centre 1 m below their midpoint.
  struct RisingArc {
    glm::vec3 centre;
    Slerp turn;  // from the start to the end, around the centre
    RisingArc(glm::vec3 start, glm::vec3 end);
    glm::vec3 at(float t) const { return centre + turn.at(t); }
  };
};

}  // namespace bg
