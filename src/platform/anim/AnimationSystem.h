// Frame phase 6: every running animation controller, one after another in the order they woke up.
//
// Animators join the list when they become enabled on an active object and leave it when they stop
// being so, so asleep ones cost nothing. Leaving takes O(1): it leaves a hole, and holes are closed
// once per frame, so a scene unload that puts every animator to sleep stays linear. Hooks run inside
// the pass and may wake or put to sleep any animator; one that wakes during the pass first runs at the
// next frame.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Engine.h"

namespace bg {

class Animator;

class AnimationSystem final : public EngineSystem {
 public:
  explicit AnimationSystem(Engine& engine) : engine_(engine) {}
  static AnimationSystem& of(Engine& engine);

  void add(Animator& a);
  void remove(Animator& a);
  std::size_t runningCount() const { return running_; }

  void animate(float dt) override;

 private:
  void compact();
  Engine& engine_;
  std::vector<Animator*> list_;
  std::size_t running_ = 0;
  bool holes_ = false;
  bool inPass_ = false;
};

}  // namespace bg
