/*
 * Drives a state machine that poses objects with procedural clips. bind() flattens the
 * controller's description into one memory block of plans, parameter values, target bindings and
 * pose buffers. frame() then works mostly from that block: it advances the clocks, takes at most
 * one transition, runs the state's hooks and writes the pose. Parameter setters and play() just
 * leave a value or a request behind, which a later frame() acts on. Since a hook may stop or
 * destroy the animator, frame() gives up as soon as callHooks() returns false.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "platform/anim/AnimationSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/ComponentRegistry.h"

namespace bg {

BG_COMPONENT(Animator, f) {
  f.field("controller", &Animator::controller);
  f.field("speed", &Animator::speed);
  f.method("SetTrigger", &Animator::setTriggerByName);
  f.method("Play", &Animator::playByName);
}

namespace {
// Stands in the channel list for a channel whose target did not exist at binding; addPose() skips
// it.
constexpr std::uint32_t kNoBinding = UINT32_MAX;
constexpr std::size_t kBlockAlign = 64;
enum HookCall { kEnter, kUpdate, kExit };
// Exit times are met to within this much, like routine waits.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

// ---------------------------------------------------------------------------------------------------
// Set-up

void Animator::atLoad() {
  // A controller that is not compiled yet is bound later, by the first frame() or parameter setter
  // that finds it compiled.
  if (controller.compiled()) bind();
}

void Animator::whenEnabled() {
  system_ = &AnimationSystem::of(engine());
  system_->add(*this);
}

// system_ is null when the animator was never enabled, and then there is no list to leave.
void Animator::whenDisabled() {
  if (system_) system_->remove(*this);
}

// Compiles before any member changes, so a faulty description throws and leaves the old controller
// running. Afterwards the animator starts over: a pending play() is dropped, and the next frame or
// setter binds again.
void Animator::setController(AnimatorController c) {
  if (auto fault = c.compile()) throw std::invalid_argument("animator controller: at " + fault->path + ": " + fault->expected);
  hookHint_ = nullptr;  // its hooks go with the old description
  controller = std::move(c);
  bound_ = false;
  current_ = -1;
  previous_ = -1;
  pending_ = -1;
  entered_ = false;
  atRest_ = true;
  time_ = 0.0;
}

// Needs a compiled controller, because it uses the resolved indices of transitions and conditions.
// The sizes are not known beforehand, so everything is gathered in vectors first and then copied
// into one block. Parameter values start again from the description.
void Animator::bind() {
  bound_ = true;
  hookHint_ = nullptr;
  std::vector<Binding> bindings;
  std::vector<std::uint32_t> channelBindings;
  std::vector<StatePlan> statePlans(controller.states.size());
  std::vector<TransitionPlan> transitionPlans;
  std::vector<ConditionPlan> conditionPlans;
  for (std::size_t s = 0; s < controller.states.size(); ++s) {
    auto& state = controller.states[s];
    const ProceduralClip& clip = state.clip;
    StatePlan& plan = statePlans[s];
    plan.speed = state.speed;
    plan.length = clip.length;
    plan.loop = state.loop;
    plan.moving = clip.kind != ClipKind::None;
    plan.shape = clip.shape();
    plan.name = state.name;
    plan.hash = state.hash;
    plan.hookCount = static_cast<std::uint32_t>(state.hooks.size());
    plan.firstHook = state.hooks.empty() ? nullptr : state.hooks.front().hook.get();
    // Each state owns a half-open range of one shared list: if the first state has 3 channels and
    // the second 2, their ranges are 0 to 3 and 3 to 5.
    plan.channelsBegin = static_cast<std::uint32_t>(channelBindings.size());
    for (std::size_t ch = 0; ch < clip.channelCount(); ++ch) {
      const ObjRef ref = clip.channelTarget(ch);
      GameObject* o = ref.get();
      if (!o) {
        // A missing target still takes an entry, so that the n-th entry of the range keeps
        // matching the n-th channel of the clip.
        channelBindings.push_back(kNoBinding);
        continue;
      }
      // Bindings are shared by all states, one per target object, so channels that move the same
      // object add up in one offset and its rest pose is captured once.
      std::uint32_t b = 0;
      while (b < bindings.size() && bindings[b].target.id() != ref.id()) ++b;
      // The pose the object has at this moment becomes the rest pose that every later offset is
      // applied to.
      if (b == bindings.size()) bindings.push_back({ref, o->localPosition(), o->localRotation(), false, false, &o->localRotation()});
      // The flags gather over all states. An object turned in one state therefore has its rotation
      // written in the others too, which brings it back to rest there.
      bindings[b].movesPosition |= clip.channelMovesPosition(ch);
      bindings[b].turns |= clip.channelTurns(ch);
      channelBindings.push_back(b);
    }
    plan.channelsEnd = static_cast<std::uint32_t>(channelBindings.size());
    // Transitions from any state come first: they are the interruptions ("whatever it does, on this").
    plan.transitionsBegin = static_cast<std::uint32_t>(transitionPlans.size());
    // Within each pass the description's order is kept, and that order is the priority. For state
    // A, the list A to B, any to C, A to D is stored as C, B, D.
    for (int pass = 0; pass < 2; ++pass) {
      for (const auto& t : controller.transitions) {
        const bool fromAny = t.fromIndex < 0;
        if (fromAny != (pass == 0)) continue;
        // A transition from any state is left out for its own target, or a bool that stays true
        // would restart that state every frame. One that names the state as both source and target
        // is kept and does restart it.
        if (fromAny ? t.toIndex == static_cast<int>(s) : t.fromIndex != static_cast<int>(s)) continue;
        TransitionPlan tp;
        tp.to = t.toIndex;
        tp.exitTime = t.exitTime;
        tp.duration = t.duration;
        tp.hasExitTime = t.hasExitTime;
        tp.conditionsBegin = static_cast<std::uint32_t>(conditionPlans.size());
        for (const auto& c : t.conditions) {
          const auto k = static_cast<std::size_t>(c.index);
          conditionPlans.push_back(
              {static_cast<std::uint32_t>(k), c.is, controller.parameters[k].kind == ParameterKind::Trigger});
        }
        tp.conditionsEnd = static_cast<std::uint32_t>(conditionPlans.size());
        transitionPlans.push_back(tp);
      }
    }
    plan.transitionsEnd = static_cast<std::uint32_t>(transitionPlans.size());
  }
  std::vector<std::uint8_t> values(controller.parameters.size(), 0);
  for (std::size_t i = 0; i < controller.parameters.size(); ++i) {
    const auto& p = controller.parameters[i];
    // Triggers start unset, whatever value the description gives them.
    values[i] = p.kind == ParameterKind::Bool && p.value ? 1 : 0;
  }
  const std::vector<ClipOffset> rest(bindings.size(), ClipOffset{});

  // Laid out in the order a frame reads them; every run starts on 8 bytes, which suits them all (the
  // plans, first, start on the block's line).
  std::size_t at = 0;
  auto offsetOf = [&at](std::size_t bytes) {
    const std::size_t here = at;
    // Rounds the size up to a multiple of 8, so the next run starts aligned: 5 parameter bytes
    // take (5 + 7) & ~7 = 8 bytes.
    at += (bytes + 7) & ~std::size_t{7};
    return static_cast<std::uint32_t>(here);
  };
  // The plans take offset 0, which is why the result is dropped and place() is given a literal 0
  // for them.
  offsetOf(statePlans.size() * sizeof(StatePlan));
  transitionsAt_ = offsetOf(transitionPlans.size() * sizeof(TransitionPlan));
  conditionsAt_ = offsetOf(conditionPlans.size() * sizeof(ConditionPlan));
  valuesAt_ = offsetOf(values.size());
  channelsAt_ = offsetOf(channelBindings.size() * sizeof(std::uint32_t));
  bindingsAt_ = offsetOf(bindings.size() * sizeof(Binding));
  poseNowAt_ = offsetOf(bindings.size() * sizeof(ClipOffset));
  posePreviousAt_ = offsetOf(bindings.size() * sizeof(ClipOffset));
  // Asks for at least one byte, even when there is nothing to store. A block from an earlier
  // binding is freed here, once the new one has been allocated.
  block_.reset(static_cast<std::byte*>(::operator new(std::max<std::size_t>(at, 1), std::align_val_t{kBlockAlign})));
  auto place = [this]<class T>(std::uint32_t offset, const std::vector<T>& from) {
    // The block is released as raw memory and no destructors run, so only types that need none may
    // be stored in it.
    static_assert(std::is_trivially_destructible_v<T> && alignof(T) <= kBlockAlign);
    T* p = reinterpret_cast<T*>(block_.get() + offset);
    for (std::size_t i = 0; i < from.size(); ++i) new (p + i) T(from[i]);
  };
  place(0, statePlans);
  place(transitionsAt_, transitionPlans);
  place(conditionsAt_, conditionPlans);
  place(valuesAt_, values);
  place(channelsAt_, channelBindings);
  place(bindingsAt_, bindings);
  place(poseNowAt_, rest);
  place(posePreviousAt_, rest);
}

// The alignment must be the one the block was allocated with, as C++ requires of aligned new and
// delete.
void Animator::BlockDelete::operator()(std::byte* p) const { ::operator delete(p, std::align_val_t{kBlockAlign}); }

// ---------------------------------------------------------------------------------------------------
// Parameters

int Animator::parameterByName(std::string_view name, ParameterKind kind) const {
  // A parameter of that name but of the other kind counts as not found.
  const int i = controller.findParameter(name);
  return i >= 0 && controller.parameters[static_cast<std::size_t>(i)].kind == kind ? i : -1;
}

// The first parameter that matches both hash and kind wins. Gives -1 when there is none or the
// controller is not compiled.
int Animator::parameterById(int id, ParameterKind kind) const {
  if (!controller.compiled()) return -1;
  for (std::size_t i = 0; i < controller.parameters.size(); ++i) {
    const auto& p = controller.parameters[i];
    if (p.hash == id && p.kind == kind) return static_cast<int>(i);
  }
  return -1;
}

bool Animator::setBool(std::string_view name, bool value) { return setBool(stringToHash(name), value); }

bool Animator::setBool(int id, bool value) {
  const int i = parameterById(id, ParameterKind::Bool);
  if (i < 0) return false;
  // Values live in the block, so it must exist before the write. A value set before the first
  // frame survives, because frame() does not bind a second time.
  if (!bound_) bind();
  values()[static_cast<std::size_t>(i)] = value ? 1 : 0;
  return true;
}

bool Animator::getBool(std::string_view name) const { return getBool(stringToHash(name)); }

bool Animator::getBool(int id) const {
  const int i = parameterById(id, ParameterKind::Bool);
  if (i < 0) return false;
  const auto k = static_cast<std::size_t>(i);
  // Before binding, the description's starting value is the answer.
  return bound_ ? values()[k] != 0 : controller.parameters[k].value;
}

bool Animator::setTrigger(std::string_view name) { return setTrigger(stringToHash(name)); }

// The trigger stays set until a transition that tests it is taken or resetTrigger() clears it.
// Setting it twice before that counts once.
bool Animator::setTrigger(int id) {
  const int i = parameterById(id, ParameterKind::Trigger);
  if (i < 0) return false;
  if (!bound_) bind();
  values()[static_cast<std::size_t>(i)] = 1;
  return true;
}

bool Animator::resetTrigger(std::string_view name) {
  const int i = parameterByName(name, ParameterKind::Trigger);
  if (i < 0) return false;
  if (!bound_) bind();
  values()[static_cast<std::size_t>(i)] = 0;
  return true;
}

bool Animator::triggerSet(std::string_view name) const {
  const int i = parameterByName(name, ParameterKind::Trigger);
  return i >= 0 && bound_ && values()[static_cast<std::size_t>(i)] != 0;
}

// ---------------------------------------------------------------------------------------------------
// States

std::string_view Animator::currentStateName() const {
  return current_ >= 0 ? std::string_view(controller.states[static_cast<std::size_t>(current_)].name)
                       : std::string_view();
}

// Counts whole loops as well: 1.5 s into a 0.6 s clip gives 2.5. Needs a bound block and a length
// above zero.
double Animator::normalizedTime(int state, double time) const {
  return time / statePlans()[static_cast<std::size_t>(state)].length;
}

// Turns the time into a place within the clip. A looping state keeps the fraction, so 2.5 gives
// 0.5 and, through floor, -0.25 gives 0.75; a state that does not loop stops at 1.
float Animator::phaseOf(int state, double time) const {
  const double nt = normalizedTime(state, time);
  if (!statePlans()[static_cast<std::size_t>(state)].loop) return static_cast<float>(std::min(nt, 1.0));
  return static_cast<float>(nt - std::floor(nt));
}

AnimatorStateInfo Animator::infoOf(int state, double time) const {
  const StatePlan& plan = statePlans()[static_cast<std::size_t>(state)];
  AnimatorStateInfo info;
  info.name = plan.name;
  info.nameHash = plan.hash;
  info.normalizedTime = static_cast<float>(normalizedTime(state, time));
  info.length = static_cast<float>(plan.length);
  info.speed = static_cast<float>(plan.speed) * speed;
  info.loop = plan.loop;
  return info;
}

AnimatorStateInfo Animator::currentStateInfo() const {
  return current_ >= 0 ? infoOf(current_, time_) : AnimatorStateInfo{};
}

// Records a request for the next transition check; a later call replaces an earlier one. Before
// the first frame the default state is still entered first, and the request is met one frame
// later. Naming the current state restarts it.
bool Animator::play(std::string_view state) {
  const int i = controller.findState(state);
  if (i < 0) return false;
  pending_ = i;
  return true;
}

bool Animator::addHook(std::string_view state, std::unique_ptr<AnimationStateHook> hook) {
  const int i = controller.findState(state);
  if (i < 0 || !hook) return false;
  auto& hooks = controller.states[static_cast<std::size_t>(i)].hooks;
  hooks.push_back({std::string(), std::move(hook)});
  // The plan holds its own copy of the count and the first hook, so both must follow the list; an
  // unbound animator gets them in bind(). A hook added after the state's enter calls are over
  // receives updates without an onStateEnter.
  if (bound_) {
    StatePlan& plan = statePlans()[static_cast<std::size_t>(i)];
    plan.hookCount = static_cast<std::uint32_t>(hooks.size());
    plan.firstHook = hooks.front().hook.get();
  }
  return true;
}

// ---------------------------------------------------------------------------------------------------
// The frame

// A crowd's animators, their descriptions and the objects they pose lie all over the heap, so with a
// thousand of them the pass waits on memory rather than computing; these hints let the loads of the
// next animators overlap the work on this one.
void Animator::prefetchOwn() const {
  const char* p = reinterpret_cast<const char*>(this);
  for (std::size_t off = 0; off < sizeof(Animator); off += 64) __builtin_prefetch(p + off);
}

namespace {
void prefetchSpan(const void* begin, std::size_t bytes) {
  const char* p = static_cast<const char*>(begin);
  // A few lines at most: a hint for a long list would only push out what the pass still needs.
  bytes = std::min<std::size_t>(bytes, 8 * 64);
  for (std::size_t off = 0; off < bytes; off += 64) __builtin_prefetch(p + off);
  // The span need not start on a cache line, so its last byte can lie one line beyond those the
  // loop touched. Callers pass at least one byte.
  __builtin_prefetch(p + bytes - 1);
}
template <class T>
void prefetchVector(const std::vector<T>& v) {
  if (!v.empty()) prefetchSpan(v.data(), v.size() * sizeof(T));
}
}  // namespace

void Animator::prefetchData() const {
  if (current_ < 0 || !bound_) return;
  __builtin_prefetch(hookHint_);
  const StatePlan* plan = &statePlans()[static_cast<std::size_t>(current_)];
  prefetchSpan(plan, sizeof(StatePlan));
  // The rest of the block after the plans: transitions, conditions, values, bindings and the pose.
  if (posePreviousAt_ > transitionsAt_) prefetchSpan(block_.get() + transitionsAt_, posePreviousAt_ - transitionsAt_);
}

// Only the plans and bindings, which prefetchData has brought near, are read here: each object or hook
// is hinted by the pointer kept from binding or from the last frame, not looked up, so that no hint
// waits on memory itself.
void Animator::prefetchTargets(const Engine& eng) const {
  if (current_ < 0 || !bound_) return;
  const StatePlan& plan = statePlans()[static_cast<std::size_t>(current_)];
  // This is a real virtual call, not just a hint, so hookHint_ must point to a living hook or be
  // null. That is why setController() and bind() clear it.
  if (hookHint_) hookHint_->prefetch(eng);
  if (!plan.moving && previous_ < 0 && atRest_) return;  // poses nothing
  const Run<Binding> bindingRun = bindings();
  for (std::uint32_t i = 0, n = bindingCount(); i < n; ++i) {
    const Binding& b = bindingRun[i];
    eng.prefetchObjectSlot(b.target.id());
    // Just the address is used, so it does no harm if the object has gone since the last frame.
    __builtin_prefetch(b.seenPose);
  }
}

void Animator::update(float dt) { frame(dt, engine()); }

// The order matters: clocks, transition with its exit hooks, enter hooks, update hooks, then the
// pose. The first frame enters the default state at time 0 and does not add dt.
void Animator::frame(float dt, const Engine& eng) {
  if (!controller.compiled()) return;
  if (!bound_) bind();
  if (current_ < 0) {
    enterState(controller.defaultIndex(), 0.0f);
  } else {
    // With dt 0.02, a state speed of 1.5 and an animator speed of 2, the clock moves on by 0.06 s.
    time_ += static_cast<double>(dt) * statePlans()[static_cast<std::size_t>(current_)].speed * speed;
    if (previous_ >= 0) {
      previousTime_ += static_cast<double>(dt) * statePlans()[static_cast<std::size_t>(previous_)].speed * speed;
      // The state being left keeps playing at its own speed, but the blend counts plain dt, so its
      // duration does not change with either speed.
      blendElapsed_ += dt;
      if (blendElapsed_ >= blendDuration_) previous_ = -1;
    }
    float blend = 0.0f;
    const int next = chooseTransition(blend);
    if (next >= 0) {
      // Exit hooks run while the old state is still current. If one stops the animator, the frame
      // ends here and the old state stays current.
      if (entered_ && !callHooks(eng, current_, kExit)) return;
      enterState(next, blend);
    }
  }
  if (!entered_) {
    // Set before the calls, so that an enter hook that switches the animator off does not bring a
    // second round of enter calls when it runs again.
    entered_ = true;
    if (!callHooks(eng, current_, kEnter)) return;
  }
  if (!callHooks(eng, current_, kUpdate)) return;
  applyPose();
  // Reached only when the animator has survived all its hooks, so the plan can still be read.
  hookHint_ = statePlans()[static_cast<std::size_t>(current_)].firstHook;
}

// A play() request beats every transition and cuts over without a blend. Otherwise the first
// transition in plan order that passes its exit time and all its conditions is taken; -1 means
// stay.
int Animator::chooseTransition(float& blend) {
  if (pending_ >= 0) {
    const int s = pending_;
    pending_ = -1;
    blend = 0.0f;
    return s;
  }
  const double nt = normalizedTime(current_, time_);
  const StatePlan& plan = statePlans()[static_cast<std::size_t>(current_)];
  for (std::uint32_t i = plan.transitionsBegin; i < plan.transitionsEnd; ++i) {
    const TransitionPlan& t = transitionPlans()[i];
    // Whole loops count, so an exit time of 0.9 holds from 90% of the first loop onward, not just
    // near the end of each loop. The tolerance lets 0.9999995 pass for 1.
    if (t.hasExitTime && nt + kTimeEpsilon < t.exitTime) continue;
    bool holds = true;
    for (std::uint32_t c = t.conditionsBegin; c < t.conditionsEnd; ++c) {
      if ((values()[conditionPlans()[c].parameter] != 0) != conditionPlans()[c].is) {
        holds = false;
        break;
      }
    }
    if (!holds) continue;
    // Triggers are cleared only once every condition holds, so a transition that matches in part
    // leaves them set for another one or a later frame.
    for (std::uint32_t c = t.conditionsBegin; c < t.conditionsEnd; ++c) {
      if (conditionPlans()[c].trigger) values()[conditionPlans()[c].parameter] = 0;
    }
    blend = t.duration;
    return t.to;
  }
  return -1;
}

void Animator::enterState(int state, float blendDuration) {
  if (blendDuration > 0.0f && current_ >= 0) {
    // At most two states are mixed: a transition taken during a blend drops the older state and
    // blends from the one that was current.
    previous_ = current_;
    previousTime_ = time_;
    blendElapsed_ = 0.0f;
    blendDuration_ = blendDuration;
  } else {
    previous_ = -1;
  }
  current_ = state;
  time_ = 0.0;
  entered_ = false;
}

bool Animator::stillRunning(const Engine& eng, SlotId id, const Animator* self) {
  // Compared by address first, without touching it: a hook may have destroyed the animator outright,
  // and then nothing of it may be read (not even through a member call).
  return eng.componentAt(id) == self && self->isActiveAndEnabled() && self->systemSlot_ != UINT32_MAX;
}

// False means the animator no longer runs and may be destroyed, so the caller must return without
// touching any member.
bool Animator::callHooks(const Engine& eng, int state, int which) {
  const auto k = static_cast<std::size_t>(state);
  if (statePlans()[k].hookCount == 0) return true;
  // Copied to locals before the first call, since the members cannot be read once a hook has
  // destroyed the animator.
  const SlotId self = id();
  const Animator* me = this;
  // By index, and the count read again each time: a hook may attach another hook.
  for (std::uint32_t i = 0; i < statePlans()[k].hookCount; ++i) {
    AnimationStateHook* h = i == 0 ? statePlans()[k].firstHook : controller.states[k].hooks[i].hook.get();
    if (!h) continue;
    // Built anew for each hook, so a change one hook makes to the speed is seen by the next.
    const AnimatorStateInfo info = infoOf(state, time_);
    switch (which) {
      case kEnter: h->onStateEnter(*this, info, 0); break;
      case kUpdate: h->onStateUpdate(*this, info, 0); break;
      default: h->onStateExit(*this, info, 0); break;
    }
    // Must come before the loop condition, which reads the block again.
    if (!stillRunning(eng, self, me)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Pose

void Animator::addPose(int state, double time, ClipOffset* into) const {
  // Adds the state's offsets to `into`, which needs one entry per binding, set to no offset
  // beforehand. Positions add up; rotations multiply in channel order, so swapping two channels on
  // one object can change the result.
  const StatePlan& plan = statePlans()[static_cast<std::size_t>(state)];
  const ProceduralClip::Frame frame = ProceduralClip::frameOf(plan.shape, phaseOf(state, time));
  for (std::uint32_t ch = 0; ch < plan.channelsEnd - plan.channelsBegin; ++ch) {
    const std::uint32_t b = channelBindings()[plan.channelsBegin + ch];
    if (b == kNoBinding) continue;
    const ClipOffset& o = frame.of(ch);
    into[b].position += o.position;
    into[b].rotation = into[b].rotation * o.rotation;
  }
}

void Animator::applyPose() {
  const std::uint32_t n = bindingCount();
  if (n == 0) return;
  const bool moving = statePlans()[static_cast<std::size_t>(current_)].moving || previous_ >= 0;
  // A state without motion writes the rest pose once and then leaves the model alone.
  if (!moving && atRest_) return;
  ClipOffset* now = poseNow().p;
  std::fill(now, now + n, ClipOffset{});
  addPose(current_, time_, now);
  if (previous_ >= 0) {
    ClipOffset* before = posePrevious().p;
    std::fill(before, before + n, ClipOffset{});
    addPose(previous_, previousTime_, before);
    // The current state's share: 0.1 s into a 0.4 s blend gives 0.25, so three quarters still come
    // from the previous state.
    const float w = blendDuration_ > 0.0f ? std::clamp(blendElapsed_ / blendDuration_, 0.0f, 1.0f) : 1.0f;
    for (std::uint32_t b = 0; b < n; ++b) {
      now[b].position = glm::mix(before[b].position, now[b].position, w);
      now[b].rotation = glm::slerp(before[b].rotation, now[b].rotation, w);
    }
  }
  Binding* bindingRun = bindings().p;
  for (std::uint32_t b = 0; b < n; ++b) {
    Binding& bd = bindingRun[b];
    // Looked up anew each frame, because a target may be destroyed at any time; a missing one is
    // skipped and the others are still posed.
    GameObject* o = bd.target.get();
    bd.seenPose = o ? &o->localRotation() : nullptr;
    if (!o) continue;
    // Offsets are applied to the stored rest pose, not to last frame's result, so errors do not
    // pile up. The turn is made in the object's own rest axes, while the position offset is added
    // in its parent's.
    if (bd.turns) o->setLocalRotation(bd.restRotation * now[b].rotation);
    if (bd.movesPosition) o->setLocalPosition(bd.restPosition + now[b].position);
  }
  // After one motionless pass the early return above applies until something moves again, so other
  // code may pose the targets meanwhile.
  atRest_ = !moving;
}

// Drops the result, so a name that matches no trigger is passed over silently.
void Animator::setTriggerByName(std::string name) { setTrigger(name); }

void Animator::playByName(std::string state) { play(state); }

}  // namespace bg
