// Procedural clips: the visible motion of an animation state, made from a few numbers instead of
// keyframes. A clip turns (and, for the walk's bob, lifts) named objects of the animated model by
// offsets from their rest pose, as a function of the state's time within one loop (the phase, 0..1).
//
//   None   no motion (states that only carry hooks)
//   Walk   `body` bobs up `bob` m twice a loop (one bob per step); `limbs` swing `amplitude` degrees
//          about `axis`, each limb in the opposite phase of the one before it (arm, arm, leg, leg...)
//   Swing  `targets` (the tool arm) wind up to `from` degrees about `axis`, strike through to `to`,
//          and come back to rest: wind-up over the first 35 % of the loop, the strike over the next
//          25 %, the return over the last 40 %, each eased in and out. The strike is what carries a
//          tool's collider through whatever stands in front: with the arm's rest pose holding the tool
//          clear of the target and the arc passing through it, the tool's trigger volume enters the
//          target during the strike (and again on the way back, which retraces the arc, unless the
//          target has switched itself off meanwhile, as a hit tree's trunk does for half a second).
//          The physics samples poses every 0.02 s, so keep the strike slow enough that the tool moves
//          less than the target's thickness per step: the default strike turns at most about 24
//          degrees per step.
//   Shake  `targets` wobble `amplitude` degrees about `axis`, `vibrations` times a loop, dying away
//   Spin   `targets` turn `turns` whole turns about `axis` per loop (blades, a rotating glow)
//
// Axes are in each target's own rest frame. A clip owns the local rotation of its targets (and the
// local position of the walk's body) while its controller runs: do not tween those same properties.
// Targets are object references (paths from the scene root, or from a template's root), so a missing
// one is a load error.
#pragma once

#include <cstddef>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Ref.h"
#include "platform/data/FieldTable.h"

namespace bg {

enum class ClipKind { None, Walk, Swing, Shake, Spin };
BG_ENUM_NAMES(ClipKind, "None", "Walk", "Swing", "Shake", "Spin")

/// The pose change a clip gives one object, on top of its rest pose.
struct ClipOffset {
  glm::vec3 position{0.0f};                   ///< m, in the parent's space
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  ///< after the rest rotation
};

struct ProceduralClip {
  ClipKind kind = ClipKind::None;
  float length = 1.0f;           ///< s, one loop at speed 1
  std::vector<ObjRef> targets;   ///< Swing, Shake, Spin: the objects turned
  ObjRef body;                   ///< Walk: the object that bobs (may be none)
  std::vector<ObjRef> limbs;     ///< Walk: the objects that swing
  glm::vec3 axis{1, 0, 0};       ///< rotation axis in each target's rest frame
  float amplitude = 0.0f;        ///< degrees: Walk limb swing, Shake wobble
  float bob = 0.0f;              ///< m: Walk
  float from = 0.0f;             ///< degrees: Swing wind-up
  float to = 0.0f;               ///< degrees: Swing follow-through
  float turns = 1.0f;            ///< Spin: whole turns per loop
  float vibrations = 3.0f;       ///< Shake: wobbles per loop

  /// Sets every setting to the kind's own defaults (what a level file leaves out).
  void applyDefaults(ClipKind k);

  /// The moving objects of the clip, in order: Walk has the body (channel 0) then the limbs.
  std::size_t channelCount() const;
  ObjRef channelTarget(std::size_t channel) const;
  bool channelMovesPosition(std::size_t channel) const;
  bool channelTurns(std::size_t channel) const;
  /// The offset of `channel` at `phase` (0..1 of a loop).
  ClipOffset evaluate(std::size_t channel, float phase) const;

  /// Every channel's offset at one phase. All channels but a walk's move alike, and a walk's limbs
  /// swing in two groups, so a frame needs at most three offsets however many objects the clip moves.
  struct Frame {
    ClipOffset body;        ///< Walk: channel 0
    ClipOffset even, odd;   ///< Walk: limbs 0, 2, ... and 1, 3, ...; other kinds: `even` for every channel
    ClipKind kind = ClipKind::None;
    const ClipOffset& of(std::size_t channel) const {
      if (kind != ClipKind::Walk) return even;
      return channel == 0 ? body : ((channel - 1) % 2 == 0 ? even : odd);
    }
  };
  Frame frameAt(float phase) const;

  /// The numbers frameAt reads, held by value: an animator keeps one per state beside the rest of what
  /// its frame reads, and frameOf(shape(), p) is frameAt(p) to the bit.
  struct Shape {
    ClipKind kind = ClipKind::None;
    glm::vec3 unitAxis{1, 0, 0};  // the axis made a unit once, instead of at every turn
    bool noAxis = false;          // too short to turn about
    float amplitude = 0.0f, bob = 0.0f, from = 0.0f, to = 0.0f, turns = 1.0f, vibrations = 3.0f;
  };
  Shape shape() const;
  static Frame frameOf(const Shape& shape, float phase);

  static void describe(Fields<ProceduralClip>& f);
};

/// Clips are read kind first, so that the kind's defaults fill what the file leaves out.
template <>
struct FieldCodec<ProceduralClip> {
  static void read(ProceduralClip& v, const Json& j, LoadContext& cx, const std::string& p);
};

}  // namespace bg
