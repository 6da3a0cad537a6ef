#include "platform/anim/AnimationSystem.h"

#include <cassert>

#include "platform/anim/Animator.h"

namespace bg {

namespace {
const bool registered = [] {
  Engine::registerSystem(SystemSlot::Animation, [](Engine& e) { return std::make_unique<AnimationSystem>(e); });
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
  // Three stages of cache hints: an animator's own fields kAhead * 3 places ahead, what they point at
  // kAhead * 2 places ahead, and what that points at kAhead places ahead, each stage reading only what
  // the one before has brought near. Taken before the update, so every pointer is to a live animator
  // (a hook may destroy one further down the list, which leaves a hole there).
  constexpr std::size_t kAhead = 4;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 3 * kAhead < n) {
      if (const Animator* a = list_[i + 3 * kAhead]) a->prefetchOwn();
    }
    if (i + 2 * kAhead < n) {
      if (const Animator* a = list_[i + 2 * kAhead]) a->prefetchData();
    }
    if (i + kAhead < n) {
      if (const Animator* a = list_[i + kAhead]) a->prefetchTargets(engine_);
    }
    if (Animator* a = list_[i]) a->frame(dt, engine_);
  }
  inPass_ = false;
  compact();
}

}  // namespace bg
