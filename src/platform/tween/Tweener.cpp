#include "platform/tween/Tweener.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace bg {

namespace {

const bool registered = [] {
  Engine::registerSystem(SystemSlot::Tweens, [](Engine& e) { return std::make_unique<Tweener>(e); });
  return true;
}();

// The same tolerance as routine waits, so that a tween and a wait of the same length end together.
constexpr double kTimeEpsilon = 1e-6;

template <class T>
T blend(const T& a, const T& b, float t) {
  // Exact ends: a tween must leave its target on the end value, not a rounding away from it.
  if (t == 1.0f) return b;
  if (t == 0.0f) return a;
  return a + (b - a) * t;
}

float wrapDegrees(float d) {
  d = std::fmod(d, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return d;
}

float sanitized(float seconds) { return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f; }

}  // namespace

Tweener::Tweener(Engine& engine) : engine_(engine) {}

Tweener::~Tweener() = default;

Tweener& Tweener::of(Engine& engine) {
  auto* t = engine.system<Tweener>();
  assert(t && "the tweener is created with every engine");
  return *t;
}

// ---------------------------------------------------------------------------------------------------
// Records

Tweener::Record* Tweener::find(TweenHandle h) {
  if (h.id.isNone() || h.id.index >= recordCount_) return nullptr;
  Record& r = at(h.id.index);
  return r.live && r.generation == h.id.generation ? &r : nullptr;
}

const Tweener::Record* Tweener::find(TweenHandle h) const {
  if (h.id.isNone() || h.id.index >= recordCount_) return nullptr;
  const Record& r = at(h.id.index);
  return r.live && r.generation == h.id.generation ? &r : nullptr;
}

bool Tweener::alive(TweenHandle h) const { return find(h) != nullptr; }

TweenHandle Tweener::begin(Kind kind, SlotId target, bool targetIsComponent, float duration) {
  std::uint32_t i;
  if (!free_.empty()) {
    i = free_.back();
    free_.pop_back();
  } else {
    if (recordCount_ == chunks_.size() * kChunkSize) chunks_.push_back(std::make_unique<Record[]>(kChunkSize));
    i = recordCount_++;
  }
  Record& r = at(i);
  const std::uint32_t generation = r.generation;
  std::vector<glm::vec3> path = std::move(r.path);  // keep its capacity for the next shake
  path.clear();
  r = Record{};
  r.generation = generation;
  r.path = std::move(path);
  r.live = true;
  r.kind = kind;
  r.target = target;
  r.targetIsComponent = targetIsComponent;
  r.duration = sanitized(duration);
  r.createdFrame = engine_.time().frameCount;
  link(i);
  ++liveCount_;
  const TweenHandle h{SlotId{i, generation}};
  running_.push_back(h);
  return h;
}

void Tweener::link(std::uint32_t i) {
  Record& r = at(i);
  auto& heads = headsFor(r.targetIsComponent);
  if (heads.size() <= r.target.index) heads.resize(r.target.index + 1, kNoRecord);
  const std::uint32_t head = heads[r.target.index];
  r.prevOnTarget = kNoRecord;
  r.nextOnTarget = head;
  if (head != kNoRecord) at(head).prevOnTarget = i;
  heads[r.target.index] = i;
}

void Tweener::unlink(std::uint32_t i) {
  Record& r = at(i);
  auto& heads = headsFor(r.targetIsComponent);
  if (r.prevOnTarget != kNoRecord) {
    at(r.prevOnTarget).nextOnTarget = r.nextOnTarget;
  } else if (r.target.index < heads.size() && heads[r.target.index] == i) {
    heads[r.target.index] = r.nextOnTarget;
  }
  if (r.nextOnTarget != kNoRecord) at(r.nextOnTarget).prevOnTarget = r.prevOnTarget;
  r.prevOnTarget = r.nextOnTarget = kNoRecord;
}

void Tweener::release(std::uint32_t i) {
  Record& r = at(i);
  if (!r.live) return;
  r.live = false;
  unlink(i);
  --liveCount_;
  if (busy_ > 0) {
    // A callback of this record may be running right now: its function object must outlive the call.
    released_.push_back(i);
  } else {
    recycle(i);
  }
}

void Tweener::recycle(std::uint32_t i) {
  Record& r = at(i);
  ++r.generation;
  if (r.generation == 0) r.generation = 1;
  r.onUpdate = nullptr;
  r.onStepComplete = nullptr;
  r.onComplete = nullptr;
  r.setter = nullptr;
  r.link = nullptr;
  free_.push_back(i);
}

void Tweener::flushReleased() {
  if (busy_ > 0) return;
  // Recycling drops callbacks, whose destructors may in principle kill tweens: take the list first.
  while (!released_.empty()) {
    const std::uint32_t i = released_.back();
    released_.pop_back();
    recycle(i);
  }
}

// ---------------------------------------------------------------------------------------------------
// Targets

GameObject* Tweener::targetObject(const Record& r) const {
  return r.targetIsComponent ? nullptr : engine_.objectAt(r.target);
}

Component* Tweener::targetComponent(const Record& r) const {
  return r.targetIsComponent ? engine_.componentAt(r.target) : nullptr;
}

bool Tweener::targetPresent(const Record& r) const {
  const bool there = r.targetIsComponent ? engine_.componentAt(r.target) != nullptr : engine_.objectAt(r.target) != nullptr;
  return there && (!r.linked || r.link.get() != nullptr);
}

void Tweener::objectDestroyed(GameObject& o) { killChain(false, o.id().index, false); }

void Tweener::componentDestroyed(Component& c) { killChain(true, c.id().index, false); }

int Tweener::killChain(bool component, std::uint32_t slotIndex, bool complete) {
  auto& heads = headsFor(component);
  if (slotIndex >= heads.size()) return 0;
  int n = 0;
  if (!complete) {
    // No callback runs, so the chain can be walked while it is cut.
    std::uint32_t i = heads[slotIndex];
    while (i != kNoRecord) {
      const std::uint32_t next = at(i).nextOnTarget;
      release(i);
      ++n;
      i = next;
    }
    flushReleased();
    return n;
  }
  // Completion callbacks may begin or kill anything: gather the handles first.
  std::vector<TweenHandle> hs;
  for (std::uint32_t i = heads[slotIndex]; i != kNoRecord; i = at(i).nextOnTarget)
    hs.push_back(TweenHandle{SlotId{i, at(i).generation}});
  for (TweenHandle h : hs) {
    if (!alive(h)) continue;
    kill(h, true);
    ++n;
  }
  return n;
}

int Tweener::killAll(const GameObject& target, bool complete) { return killChain(false, target.id().index, complete); }

int Tweener::killAll(const Component& target, bool complete) { return killChain(true, target.id().index, complete); }

int Tweener::countOn(const GameObject& target) const {
  const std::uint32_t slot = target.id().index;
  if (slot >= objectHeads_.size()) return 0;
  int n = 0;
  for (std::uint32_t i = objectHeads_[slot]; i != kNoRecord; i = at(i).nextOnTarget) ++n;
  return n;
}

// ---------------------------------------------------------------------------------------------------
// Running

void Tweener::kill(TweenHandle h, bool complete) {
  Record* r = find(h);
  if (!r) return;
  if (!complete) {
    release(h.id.index);
    return;
  }
  ++busy_;
  if (targetPresent(*r)) {
    if (!r->started) start(*r);
    // The end of the last loop: a yoyo with an even number of loops comes home to its start.
    const bool backHome = r->loopType == LoopType::Yoyo && r->loops > 0 && r->loops % 2 == 0;
    apply(*r, evaluateEase(r->ease, backHome ? 0.0f : 1.0f, r->easeParams));
  }
  finish(h.id.index);
  --busy_;
  flushReleased();
}

void Tweener::finish(std::uint32_t i) {
  Record& r = at(i);
  r.completing = true;
  release(i);  // first, so that the callback sees the tween as over and may start a new one in its place
  if (r.onComplete) r.onComplete();
}

void Tweener::tween(float dt) {
  const std::uint64_t frame = engine_.time().frameCount;
  const double realDt = engine_.time().unscaledDeltaTime;
  ++busy_;
  const std::size_t n = running_.size();
  for (std::size_t k = 0; k < n; ++k) {
    const TweenHandle h = running_[k];
    Record* r = find(h);
    if (!r || r->createdFrame == frame) continue;
    advance(h.id.index, r->ignoreTimeScale ? realDt : static_cast<double>(dt));
  }
  std::erase_if(running_, [this](TweenHandle h) { return find(h) == nullptr; });
  --busy_;
  flushReleased();
}

bool Tweener::advance(std::uint32_t i, double dt) {
  Record& r = at(i);
  const TweenHandle self{SlotId{i, r.generation}};
  if (!targetPresent(r)) {
    release(i);
    return false;
  }
  if (r.delayLeft > 0.0) {
    if (r.delayLeft > dt + kTimeEpsilon) {
      r.delayLeft -= dt;
      return true;
    }
    dt = std::max(0.0, dt - r.delayLeft);
    r.delayLeft = 0.0;
  }
  if (!r.started) start(r);
  r.elapsed += dt;
  // Loops that ended in this frame (several, if the frame was long).
  while (r.duration <= 0.0f || r.elapsed + kTimeEpsilon >= r.duration) {
    const bool backward = r.loopType == LoopType::Yoyo && r.loopsDone % 2 == 1;
    const float loopEnd = evaluateEase(r.ease, backward ? 0.0f : 1.0f, r.easeParams);
    const bool last = r.loops >= 0 && r.loopsDone + 1 >= r.loops;
    if (last) {
      apply(r, loopEnd);
      if (r.onUpdate) r.onUpdate();
      if (!alive(self)) return false;
      finish(i);
      return false;
    }
    ++r.loopsDone;
    if (r.onStepComplete) {
      r.onStepComplete();
      if (!alive(self)) return false;
    }
    if (r.duration <= 0.0f) {
      // An instant loop that never ends: one loop a frame, not an endless spin inside one frame.
      r.elapsed = 0.0;
      apply(r, loopEnd);
      if (r.onUpdate) r.onUpdate();
      return alive(self);
    }
    r.elapsed = std::max(0.0, r.elapsed - r.duration);
  }
  float t = static_cast<float>(r.elapsed / r.duration);
  if (r.loopType == LoopType::Yoyo && r.loopsDone % 2 == 1) t = 1.0f - t;
  apply(r, evaluateEase(r.ease, t, r.easeParams));
  if (r.onUpdate) r.onUpdate();
  return alive(self);
}

void Tweener::start(Record& r) {
  r.started = true;
  GameObject* o = targetObject(r);
  Component* c = targetComponent(r);
  switch (r.kind) {
    case Kind::Move: r.from = o->position(); break;
    case Kind::LocalMove:
    case Kind::LocalJump: r.from = o->localPosition(); break;
    case Kind::MoveY: r.from.x = o->position().y; break;
    case Kind::Scale: r.from = o->localScale(); break;
    case Kind::Rotate:
    case Kind::LocalRotate: {
      r.from = r.kind == Kind::Rotate ? o->eulerAngles() : o->localEulerAngles();
      if (r.rotateMode == RotateMode::Fast) {
        for (int a = 0; a < 3; ++a) r.to[a] = r.from[a] + wrapDegrees(r.to[a] - r.from[a]);
      }
      break;
    }
    case Kind::ShakeScale: {
      r.from = o->localScale();
      // The path: `segments` straight runs through random offsets, each pointing roughly away from the
      // last (within `randomness` degrees of the opposite direction), shrinking to nothing with fadeOut,
      // and ending on zero so the scale comes home. Drawn once, here, from the engine's seeded source.
      Random& rnd = engine_.random();
      const int segments = std::max(2, static_cast<int>(std::lround(static_cast<double>(r.count) * r.duration)));
      r.path.assign(static_cast<std::size_t>(segments) + 1, glm::vec3(0.0f));
      const float z = rnd.range(-1.0f, 1.0f);
      const float phi = rnd.range(0.0f, glm::two_pi<float>());
      const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
      glm::vec3 dir(ring * std::cos(phi), ring * std::sin(phi), z);
      for (int k = 1; k < segments; ++k) {
        if (k > 1) {
          // Turn the opposite of the last direction by up to `randomness` degrees about a random
          // axis at right angles to it.
          const glm::vec3 back = -dir;
          glm::vec3 helper = std::abs(back.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
          const glm::vec3 u = glm::normalize(glm::cross(back, helper));
          const glm::vec3 v = glm::cross(back, u);
          const float psi = rnd.range(0.0f, glm::two_pi<float>());
          const glm::vec3 axis = std::cos(psi) * u + std::sin(psi) * v;
          const float angle = glm::radians(rnd.range(-r.randomness, r.randomness));
          dir = glm::normalize(back * std::cos(angle) + glm::cross(axis, back) * std::sin(angle) +
                               axis * glm::dot(axis, back) * (1.0f - std::cos(angle)));
        }
        const float fade = r.fadeOut ? static_cast<float>(segments - k) / static_cast<float>(segments - 1) : 1.0f;
        r.path[static_cast<std::size_t>(k)] = dir * r.strength * fade;
      }
      break;
    }
    case Kind::SliderValue: r.from.x = static_cast<Slider*>(c)->value; break;
    case Kind::ImageAlpha: r.from.x = static_cast<Image*>(c)->color.w; break;
    case Kind::TextAlpha: r.from.x = static_cast<Text*>(c)->color.w; break;
    case Kind::Value: break;  // from and to were given
  }
}

void Tweener::apply(Record& r, float e) {
  GameObject* o = targetObject(r);
  Component* c = targetComponent(r);
  switch (r.kind) {
    case Kind::Move: o->setPosition(blend(r.from, r.to, e)); break;
    case Kind::LocalMove: o->setLocalPosition(blend(r.from, r.to, e)); break;
    case Kind::MoveY: {
      glm::vec3 p = o->position();
      p.y = blend(r.from.x, r.to.x, e);
      o->setPosition(p);
      break;
    }
    case Kind::LocalJump: {
      glm::vec3 p = blend(r.from, r.to, e);
      // Each hop is a parabola over its share of the way, `power` high at its middle.
      const float hops = e * static_cast<float>(r.count);
      const float f = hops - std::floor(hops);
      if (e > 0.0f && e < 1.0f) p.y += r.power * 4.0f * f * (1.0f - f);
      o->setLocalPosition(p);
      break;
    }
    case Kind::Scale: o->setLocalScale(blend(r.from, r.to, e)); break;
    case Kind::ShakeScale: {
      const std::size_t segments = r.path.size() - 1;
      const float x = std::clamp(e, 0.0f, 1.0f) * static_cast<float>(segments);
      const std::size_t k = std::min(segments - 1, static_cast<std::size_t>(x));
      const glm::vec3 offset = blend(r.path[k], r.path[k + 1], x - static_cast<float>(k));
      o->setLocalScale(e >= 1.0f ? r.from : r.from + offset);
      break;
    }
    case Kind::Rotate: o->setRotation(eulerToQuat(blend(r.from, r.to, e))); break;
    case Kind::LocalRotate: o->setLocalRotation(eulerToQuat(blend(r.from, r.to, e))); break;
    case Kind::SliderValue: {
      float v = blend(r.from.x, r.to.x, e);
      if (r.snapping) v = std::round(v);
      static_cast<Slider*>(c)->setValue(v);
      break;
    }
    case Kind::ImageAlpha: static_cast<Image*>(c)->color.w = blend(r.from.x, r.to.x, e); break;
    case Kind::TextAlpha: static_cast<Text*>(c)->color.w = blend(r.from.x, r.to.x, e); break;
    case Kind::Value:
      if (r.setter) r.setter(blend(r.from.x, r.to.x, e));
      break;
  }
}

}  // namespace bg
