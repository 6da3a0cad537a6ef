/*
 * Links a controller's description by index and refuses one whose names or numbers do not fit
 * together. The describe functions tie JSON keys to members; the codec fills the record through
 * them, then runs compile. Parameters and states are checked before transitions, because a
 * transition's names are resolved to positions in those two lists. The links are plain positions,
 * so a later change to either list needs another compile.
 */
#include "platform/anim/AnimatorController.h"

#include <cmath>
#include <cstdint>

namespace bg {

void AnimatorController::Parameter::describe(Fields<Parameter>& f) {
  f.field("name", &Parameter::name);
  f.field("kind", &Parameter::kind);
  f.field("value", &Parameter::value);
}

void AnimatorController::Condition::describe(Fields<Condition>& f) {
  f.field("parameter", &Condition::parameter);
  f.field("is", &Condition::is);
}

void AnimatorController::State::describe(Fields<State>& f) {
  f.field("name", &State::name);
  f.field("clip", &State::clip);
  f.field("speed", &State::speed);
  f.field("loop", &State::loop);
  f.field("hooks", &State::hooks);
}

void AnimatorController::Transition::describe(Fields<Transition>& f) {
  f.field("from", &Transition::from);
  f.field("to", &Transition::to);
  f.field("conditions", &Transition::conditions);
  f.field("hasExitTime", &Transition::hasExitTime);
  f.field("exitTime", &Transition::exitTime);
  f.field("duration", &Transition::duration);
}

void AnimatorController::describe(Fields<AnimatorController>& f) {
  f.field("parameters", &AnimatorController::parameters);
  f.field("states", &AnimatorController::states);
  f.field("transitions", &AnimatorController::transitions);
  f.field("defaultState", &AnimatorController::defaultState);
}

// XORs each byte in before multiplying, and relies on unsigned arithmetic wrapping at 32 bits.
// Reading bytes as unsigned char keeps values above 127 from being sign-extended into the upper
// bits. The result may be negative: an empty name gives 2166136261, which becomes -2128831035 as
// an int, so the sign of an id says nothing about whether it is valid.
int AnimatorController::hashName(std::string_view name) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

// Returns the first match, which the duplicate check in compile depends on.
int AnimatorController::findState(std::string_view name) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

int AnimatorController::findParameter(std::string_view name) const {
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

std::optional<AnimatorController::Fault> AnimatorController::compile() {
  // Cleared first, so that each early return below leaves the description marked unusable, even if
  // an earlier compile had succeeded.
  compiled_ = false;
  // Builds the path below the controller, such as "/states/2/name"; an empty field stops at the
  // element, as in "/transitions/1".
  auto at = [](const char* list, std::size_t i, const char* field) {
    return std::string("/") + list + "/" + std::to_string(i) + (field[0] ? std::string("/") + field : std::string());
  };
  if (states.empty()) return Fault{"/states", "at least one state"};
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    Parameter& p = parameters[i];
    if (p.name.empty()) return Fault{at("parameters", i, "name"), "a parameter name"};
    // The lookup gives the first holder of the name, so a different position means a repeat: with
    // names A, B, A, the entry at 2 finds 0 and is refused.
    if (findParameter(p.name) != static_cast<int>(i))
      return Fault{at("parameters", i, "name"), "a name not used by another parameter (\"" + p.name + "\")"};
    if (p.kind == ParameterKind::Trigger && p.value)
      return Fault{at("parameters", i, "value"), "no starting value for a trigger (triggers start unset)"};
    p.hash = hashName(p.name);
  }
  for (std::size_t i = 0; i < states.size(); ++i) {
    State& s = states[i];
    if (s.name.empty() || s.name == "*") return Fault{at("states", i, "name"), "a state name (not \"*\")"};
    if (findState(s.name) != static_cast<int>(i))
      return Fault{at("states", i, "name"), "a name not used by another state (\"" + s.name + "\")"};
    // Written as a negated comparison so that NaN fails too; isfinite then refuses infinity. The
    // exit time and duration checks below work the same way.
    if (!(s.speed >= 0.0f) || !std::isfinite(s.speed)) return Fault{at("states", i, "speed"), "a speed of 0 or more"};
    s.hash = hashName(s.name);
  }
  for (std::size_t i = 0; i < transitions.size(); ++i) {
    Transition& t = transitions[i];
    // Handled before the lookup because -1 also means "not found". No state can be called "*", as
    // the loop above refuses that name, so the two meanings cannot mix.
    if (t.from == "*") {
      t.fromIndex = -1;
    } else if ((t.fromIndex = findState(t.from)) < 0) {
      return Fault{at("transitions", i, "from"), "the name of a state or \"*\", not \"" + t.from + "\""};
    }
    if ((t.toIndex = findState(t.to)) < 0)
      return Fault{at("transitions", i, "to"), "the name of a state, not \"" + t.to + "\""};
    if (t.conditions.empty() && !t.hasExitTime)
      return Fault{at("transitions", i, ""), "a condition or an exit time (it would be taken at every frame)"};
    // Checked even when hasExitTime is false, so an unused exit time must still be a valid number.
    if (!(t.exitTime >= 0.0f) || !std::isfinite(t.exitTime))
      return Fault{at("transitions", i, "exitTime"), "an exit time of 0 or more loops"};
    if (!(t.duration >= 0.0f) || !std::isfinite(t.duration))
      return Fault{at("transitions", i, "duration"), "a blend duration of 0 s or more"};
    for (std::size_t k = 0; k < t.conditions.size(); ++k) {
      Condition& c = t.conditions[k];
      const std::string cp = at("transitions", i, "conditions") + "/" + std::to_string(k);
      // The index is tested before it is used to read the parameter's kind on the following check.
      if ((c.index = findParameter(c.parameter)) < 0)
        return Fault{cp + "/parameter", "the name of a parameter, not \"" + c.parameter + "\""};
      if (parameters[static_cast<std::size_t>(c.index)].kind == ParameterKind::Trigger && !c.is)
        return Fault{cp + "/is", "no \"is\": false for a trigger (a trigger condition holds while it is set)"};
    }
  }
  if (defaultState.empty()) {
    defaultIndex_ = 0;
  } else if ((defaultIndex_ = findState(defaultState)) < 0) {
    // Puts back a valid position after the failed lookup stored -1, so defaultIndex never hands
    // out a negative number.
    defaultIndex_ = 0;
    return Fault{"/defaultState", "the name of a state, not \"" + defaultState + "\""};
  }
  compiled_ = true;
  return std::nullopt;
}

void FieldCodec<AnimatorController>::read(AnimatorController& v, const Json& j, LoadContext& cx,
                                          const std::string& p) {
  // The record must be filled before compile can resolve anything in it. Fault paths start with a
  // slash, so they append directly to this controller's own path.
  RecordCodec<AnimatorController>::read(v, j, cx, p);
  if (auto fault = v.compile()) cx.fail(p + fault->path, fault->expected);
}

}  // namespace bg
