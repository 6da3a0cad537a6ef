// The animation controller of one model: parameters, states with procedural clips, transitions and
// state hooks, described in the level file (AnimatorController.h).
//
// Each frame, in phase 6 (AnimationSystem), an enabled animator on an active object:
//   1. advances the current state's time by the frame time times the state's and its own speed;
//   2. takes at most one transition: a state asked for with play(), else the first any-state ("*")
//      transition whose conditions hold, else the first of the current state's, in file order;
//      triggers tested by the transition taken are consumed;
//   3. calls the hooks: the old state's onStateExit, then the new state's onStateEnter (the first
//      frame of an animator enters its default state this way), then the current state's onStateUpdate;
//   4. poses the clip's objects (blending from the old clip over the transition's duration).
// Parameters set during a frame (by components in phase 4, routines in phase 5, or hooks) are read by
// the next transition step, so a trigger set by a hook is taken at the next frame.
//
// A disabled animator (or one on an inactive object) is asleep: it costs nothing, keeps its state and
// parameters and carries on from them when it wakes. Its hooks are not told of the pause; destruction
// does not call onStateExit either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationStateHook.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Component.h"

namespace bg {

class AnimationSystem;
class Engine;

class Animator : public Component {
 public:
  /// The controller's description (level design).
  AnimatorController controller;
  /// Multiplies every state's speed (level design).
  float speed = 1.0f;

  /// The number a parameter or state name is known by; usable in place of the name everywhere.
  static int stringToHash(std::string_view name) { return AnimatorController::hashName(name); }

  /// Sets a bool parameter; false (and nothing changes) when the controller has no such bool.
  bool setBool(std::string_view name, bool value);
  bool setBool(int id, bool value);
  /// A bool parameter's value (false when there is no such bool).
  bool getBool(std::string_view name) const;
  bool getBool(int id) const;
  /// Sets a trigger until a transition consumes it; false when there is no such trigger.
  bool setTrigger(std::string_view name);
  bool setTrigger(int id);
  bool resetTrigger(std::string_view name);
  /// Whether a trigger is set and waiting for its transition.
  bool triggerSet(std::string_view name) const;
  bool hasParameter(std::string_view name) const { return controller.findParameter(name) >= 0; }

  /// The current state's name (empty until the animator's first frame has entered its default state).
  std::string_view currentStateName() const;
  bool isInState(std::string_view name) const { return currentStateName() == name; }
  AnimatorStateInfo currentStateInfo() const;
  /// Whether the pose is still blending from the previous state.
  bool blending() const { return previous_ >= 0; }
  /// Goes to `state` at the next frame's transition step, whatever the conditions; false when there
  /// is no such state.
  bool play(std::string_view state);

  /// Attaches a hook made in code to a state (the animator owns it); false when there is no such state.
  bool addHook(std::string_view state, std::unique_ptr<AnimationStateHook> hook);
  /// Replaces the description (for controllers built in code). Throws std::invalid_argument naming
  /// the fault when it does not compile. The animator starts again from the default state.
  void setController(AnimatorController c);

  void atLoad() override;
  void whenEnabled() override;
  void whenDisabled() override;

  /// One frame of phase 6 (called by AnimationSystem).
  void update(float dt);
  /// Cache hints for an animator a few places ahead in the pass (AnimationSystem): its own fields,
  /// then (once those are near) what its frame reads through them. They change nothing.
  void prefetchOwn() const;
  void prefetchData() const;
  void prefetchTargets(const Engine& engine) const;

  /// For callback lists and play scripts ("Animator.SetTrigger", "Animator.Play"): the same as
  /// setTrigger and play; unknown names are ignored.
  void setTriggerByName(std::string name);
  void playByName(std::string state);

 private:
  friend class AnimationSystem;

  /// An object some clip of this controller moves, with the pose it rests in.
  struct Binding {
    ObjRef target;
    glm::vec3 restPosition{0.0f};
    glm::quat restRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool movesPosition = false;
    bool turns = false;
    // The pose of what `target` led to when last read: only ever a cache hint (prefetchTargets), never
    // followed.
    const void* seenPose = nullptr;
  };

  /// What a frame reads of a state, copied out of the description when the animator binds, so that a
  /// frame reads nothing of the description: a crowd's pass touches a few packed lines per animator
  /// instead of the description's scattered ones. A plan fills two whole lines of the block.
  struct alignas(64) StatePlan {
    double speed = 1.0;
    double length = 1.0;  // s, the clip's loop
    std::uint32_t channelsBegin = 0, channelsEnd = 0;          // into channelBindings_
    std::uint32_t transitionsBegin = 0, transitionsEnd = 0;    // into transitionPlans_
    ProceduralClip::Shape shape;
    // The state's name in the description, which stays where it is while the animator is bound.
    std::string_view name;
    int hash = 0;
    // The state's hooks: how many, and the first (hooks are owned by the description and only ever
    // added, through addHook, which keeps both up to date).
    std::uint32_t hookCount = 0;
    AnimationStateHook* firstHook = nullptr;
    bool loop = true;
    bool moving = false;  // its clip moves something
  };
  /// A transition as the state it leaves sees it: the any-state ones first, then its own, in file order.
  struct TransitionPlan {
    int to = -1;
    float exitTime = 0.0f;
    float duration = 0.0f;
    std::uint32_t conditionsBegin = 0, conditionsEnd = 0;  // into conditionPlans_
    bool hasExitTime = false;
  };
  struct ConditionPlan {
    std::uint32_t parameter = 0;
    bool is = true;
    bool trigger = false;
  };
  /// An array inside block_, found by run<T>() from its distance in bytes from the block's start.
  template <class T>
  struct Run {
    T* p;
    T& operator[](std::size_t i) const { return p[i]; }
  };
  struct BlockDelete {
    void operator()(std::byte* p) const;
  };
  template <class T>
  Run<T> run(std::uint32_t at) const {
    return {reinterpret_cast<T*>(block_.get() + at)};
  }
  Run<StatePlan> statePlans() const { return run<StatePlan>(0); }
  Run<TransitionPlan> transitionPlans() const { return run<TransitionPlan>(transitionsAt_); }
  Run<ConditionPlan> conditionPlans() const { return run<ConditionPlan>(conditionsAt_); }
  Run<std::uint8_t> values() const { return run<std::uint8_t>(valuesAt_); }         // per parameter: bool value / trigger set
  Run<std::uint32_t> channelBindings() const { return run<std::uint32_t>(channelsAt_); }  // per state (its plan's range), per clip channel
  Run<Binding> bindings() const { return run<Binding>(bindingsAt_); }
  std::uint32_t bindingCount() const { return (poseNowAt_ - bindingsAt_) / sizeof(Binding); }
  Run<ClipOffset> poseNow() const { return run<ClipOffset>(poseNowAt_); }  // per binding, reused every frame
  Run<ClipOffset> posePrevious() const { return run<ClipOffset>(posePreviousAt_); }

  void frame(float dt, const Engine& eng);
  void bind();
  int chooseTransition(float& blend);
  void enterState(int state, float blendDuration);
  bool callHooks(const Engine& eng, int state, int which);  // false when the animator stopped running meanwhile
  static bool stillRunning(const Engine& eng, SlotId id, const Animator* self);
  AnimatorStateInfo infoOf(int state, double time) const;
  double normalizedTime(int state, double time) const;
  float phaseOf(int state, double time) const;
  void addPose(int state, double time, ClipOffset* into) const;
  void applyPose();
  int parameterById(int id, ParameterKind kind) const;
  int parameterByName(std::string_view name, ParameterKind kind) const;

  // What a frame reads of the animator itself lies together, just after `speed`, on two lines with the
  // description's `compiled` flag; everything else it reads lies in one block, its arrays in the order
  // the frame reads them, so that an animator's frame touches a few neighbouring lines.
  bool bound_ = false;
  bool entered_ = false;       // onStateEnter of the current state has been called
  bool atRest_ = true;         // the last pose written was the rest pose
  std::unique_ptr<std::byte, BlockDelete> block_;  // starts on a cache line
  // The current state's first hook as of the last frame, for the hint of prefetchData (the plan it
  // comes from is not near yet when that runs); reset whenever the hooks may go.
  const AnimationStateHook* hookHint_ = nullptr;
  double time_ = 0.0;          // s of state time (speeds applied)
  std::uint32_t transitionsAt_ = 0, conditionsAt_ = 0, valuesAt_ = 0, channelsAt_ = 0, bindingsAt_ = 0,
                poseNowAt_ = 0;
  int current_ = -1;
  int previous_ = -1;          // the state blended from, while blending
  int pending_ = -1;           // play()
  std::uint32_t systemSlot_ = UINT32_MAX;
  // Read only while blending.
  double previousTime_ = 0.0;
  float blendElapsed_ = 0.0f;
  float blendDuration_ = 0.0f;
  std::uint32_t posePreviousAt_ = 0;
  AnimationSystem* system_ = nullptr;
};

}  // namespace bg
