// The description of an animation controller, as a level file writes it on an Animator:
//
//   "controller": {
//     "parameters": [{"name": "isWalking", "kind": "Bool"}, {"name": "landed", "kind": "Trigger"}],
//     "defaultState": "Idle",
//     "states": [
//       {"name": "Idle"},
//       {"name": "Walk", "speed": 1.2,
//        "clip": {"kind": "Walk", "body": "Player/Model", "limbs": ["Player/Model/ArmL", "Player/Model/ArmR"]}},
//       {"name": "Fly", "hooks": [{"type": "CustomerFlyingState"}]}],
//     "transitions": [
//       {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "isWalking", "is": true}]},
//       {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "isWalking", "is": false}],
//        "duration": 0.15},
//       {"from": "*", "to": "Fly", "conditions": [{"parameter": "landed"}]},
//       {"from": "Shake", "to": "Idle", "hasExitTime": true, "exitTime": 1}]}
//
// Parameters: "Bool" (with its starting "value") or "Trigger" (set until a transition that tests it is
// taken, which consumes it). States: a name, a procedural clip (ProceduralClip.h; none by default), a
// speed (>= 0, default 1), "loop" (default true: a state that does not loop holds its clip's last pose)
// and hooks. Transitions: from a state, or from any state ("*", never into the state it is in), to a
// state, when every condition holds (a bool "is" true or false, a trigger is set) and, with
// "hasExitTime", once the state has played "exitTime" loops (normalised time; 1 is the end of the first
// loop). "duration" (s) blends the old clip's pose into the new one; hooks switch at once. A transition
// needs a condition or an exit time. "defaultState" is the first state entered (default: the first
// listed). Names that do not match, duplicates and a trigger tested for "is" false are load errors.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/ProceduralClip.h"
#include "platform/anim/StateHookRegistry.h"
#include "platform/data/FieldTable.h"

namespace bg {

enum class ParameterKind { Bool, Trigger };
BG_ENUM_NAMES(ParameterKind, "Bool", "Trigger")

class AnimatorController {
 public:
  struct Parameter {
    std::string name;
    ParameterKind kind = ParameterKind::Bool;
    bool value = false;  ///< a bool's starting value
    int hash = 0;        ///< set by compile
    static void describe(Fields<Parameter>& f);
  };
  struct Condition {
    std::string parameter;
    bool is = true;   ///< bools: the value asked for; triggers: must stay true
    int index = -1;   ///< set by compile
    static void describe(Fields<Condition>& f);
  };
  struct State {
    std::string name;
    ProceduralClip clip;
    float speed = 1.0f;
    bool loop = true;
    std::vector<StateHookSlot> hooks;
    int hash = 0;  ///< set by compile
    static void describe(Fields<State>& f);
  };
  struct Transition {
    std::string from;   ///< a state name, or "*" for any state
    std::string to;
    std::vector<Condition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;   ///< loops of the source state
    float duration = 0.0f;   ///< s of pose blending
    int fromIndex = -1;      ///< set by compile; -1: any state
    int toIndex = -1;        ///< set by compile
    static void describe(Fields<Transition>& f);
  };
  /// What is wrong with a description: the JSON path below the controller and what was expected.
  struct Fault {
    std::string path;
    std::string expected;
  };

  std::vector<Parameter> parameters;
  std::vector<State> states;
  std::vector<Transition> transitions;
  std::string defaultState;  ///< empty: the first state

  /// Checks the names and links them by index; the description is usable only once this succeeded.
  std::optional<Fault> compile();
  bool compiled() const { return compiled_; }
  int defaultIndex() const { return defaultIndex_; }
  int findState(std::string_view name) const;
  int findParameter(std::string_view name) const;

  /// The number a name is known by (32-bit FNV-1a), for lookups that skip comparing strings.
  static int hashName(std::string_view name);

  static void describe(Fields<AnimatorController>& f);

 private:
  bool compiled_ = false;
  int defaultIndex_ = 0;
};

/// Read as a record, then compiled, so that a bad description is refused with the file's JSON path.
template <>
struct FieldCodec<AnimatorController> {
  static void read(AnimatorController& v, const Json& j, LoadContext& cx, const std::string& p);
};

}  // namespace bg
