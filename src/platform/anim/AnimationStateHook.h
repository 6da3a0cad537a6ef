// State hooks: behaviour attached to one state of one animation controller, told when the controller
// enters the state, at every frame it stays in it, and when it leaves it.
//
// A hook class derives from AnimationStateHook and registers itself with BG_STATE_HOOK (see
// StateHookRegistry.h) so that level files can name it in a state's "hooks" list. Every controller
// gets its own instances (a template's clones do not share them), owned by the controller, so a hook
// may keep per-state fields. Hooks run in frame phase 6 (see Animator.h for the order).
//
// A hook may set parameters (they are read at the next frame's transitions), switch objects off or
// destroy them, its own included: the controller checks after every call that it is still running,
// and stops calling hooks for this frame when it is not. It must not replace the controller's
// description (Animator::setController) from inside a hook. Controllers have a single layer, so
// `layer` is always 0.
#pragma once

#include <cstddef>
#include <string_view>

namespace bg {

class Animator;
class Engine;

/// What a hook learns of the state it belongs to.
struct AnimatorStateInfo {
  std::string_view name;      ///< the state's name in the controller description
  int nameHash = 0;           ///< Animator::stringToHash(name)
  float normalizedTime = 0;   ///< loops played: whole loops plus the share of the current one
  float length = 0;           ///< s, one loop of the state's clip at speed 1
  float speed = 1;            ///< the state's speed times the controller's
  bool loop = true;
  bool isName(std::string_view n) const { return name == n; }
};

class AnimationStateHook {
 public:
  virtual ~AnimationStateHook() = default;
  /// The controller has just entered the state (before its first onStateUpdate).
  virtual void onStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layer*/) {}
  /// Every frame in the state, the entry frame included.
  virtual void onStateUpdate(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layer*/) {}
  /// The controller is leaving the state for another (or for itself, when a transition restarts it).
  virtual void onStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layer*/) {}
  /// Cache hints, a few animators ahead of this one in the pass, for what the next onStateUpdate reads
  /// (the table slots of its references, the objects they led to last time). Must change nothing and
  /// dereference nothing that may have gone since.
  virtual void prefetch(const Engine& /*engine*/) const {}

 protected:
  /// A cache hint for `bytes` from `p` (at most a few lines); `p` is never read, so it may be stale or
  /// null.
  static void hint(const void* p, std::size_t bytes) {
    const char* c = static_cast<const char*>(p);
    if (!c) return;
    for (std::size_t off = 0; off < bytes && off < 4 * 64; off += 64) __builtin_prefetch(c + off);
  }
};

}  // namespace bg
