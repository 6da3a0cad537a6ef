#include "platform/anim/AnimationSystem.h"

#include <cassert>

#include "platform/anim/Animator.h"

namespace bg {

namespace {
const bool registered = [] {
  Engine::registerSystem(SystemSlot::Animation, [](Engine&) { return std::make_unique<AnimationSystem>(); });
  return true;
}();
}  // namespace

AnimationSystem& AnimationSystem::of(Engine& engine) {
  auto* s = engine.system<AnimationSystem>();
  assert(s && "the animation system is created with every engine");
  return *s;
}

void AnimationSystem::add(Animator& a) {
  if (a.systemSlot_ != UINT32_MAX) return;
  a.systemSlot_ = static_cast<std::uint32_t>(list_.size());
  list_.push_back(&a);
  ++running_;
}

void AnimationSystem::remove(Animator& a) {
  const std::uint32_t i = a.systemSlot_;
  if (i == UINT32_MAX) return;
  a.systemSlot_ = UINT32_MAX;
  if (i < list_.size() && list_[i] == &a) {
    list_[i] = nullptr;
    holes_ = true;
  }
  --running_;
}

void AnimationSystem::compact() {
  if (!holes_) return;
  std::size_t w = 0;
  for (std::size_t r = 0; r < list_.size(); ++r) {
    if (!list_[r]) continue;
    list_[w] = list_[r];
    list_[w]->systemSlot_ = static_cast<std::uint32_t>(w);
    ++w;
  }
  list_.resize(w);
  holes_ = false;
}

void AnimationSystem::animate(float dt) {
  compact();
  inPass_ = true;
  const std::size_t n = list_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (Animator* a = list_[i]) a->update(dt);
  }
  inPass_ = false;
  compact();
}

}  // namespace bg
