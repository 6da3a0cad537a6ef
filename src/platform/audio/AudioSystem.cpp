/*
 * Carries requests for clips by name through to the back end and keeps the loop slots in step with
 * their owners. One-shot calls resolve the name and pick a variant, then share one gate that
 * applies the listener and rate rules, records the start and plays it. Loops sit in a fixed array
 * of slots, which the end-of-frame pass and component destruction clear. The back end may be
 * missing, so the bookkeeping runs without it too.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/audio/ClipBank.h"
#include "platform/core/GameObject.h"
#include "platform/services/AudioListener.h"

namespace bg {

namespace {
const bool registered = [] {
  Engine::registerSystem(SystemSlot::Audio, [](Engine& e) { return std::make_unique<AudioSystem>(e); });
  return true;
}();
}  // namespace

AudioSystem::AudioSystem(Engine& engine) : engine_(engine), clips_(ClipBank::clips().size()) {
  played_.reserve(kRecordReserve);
}

AudioSystem& AudioSystem::of(Engine& engine) {
  auto* a = engine.system<AudioSystem>();
  assert(a && "the audio layer is created with every engine");
  return *a;
}

bool AudioSystem::audible() const {
  const AudioListener* ear = AudioListener::main();
  return ear && ear->isActiveAndEnabled();
}

bool AudioSystem::play(std::string_view name) {
  const int id = ClipBank::find(name);
  if (id < 0) return false;
  ClipState& s = clips_[static_cast<std::size_t>(id)];
  const int count = std::max(ClipBank::clips()[static_cast<std::size_t>(id)].variants, 1);
  // The turn moves on only after an accepted start, so a refused request does not skip a variant.
  if (!start(id, s.nextVariant % count)) return false;
  s.nextVariant = (s.nextVariant + 1) % count;
  return true;
}

bool AudioSystem::playStep(std::string_view name, float progress) {
  const int id = ClipBank::find(name);
  if (id < 0) return false;
  const int count = std::max(ClipBank::clips()[static_cast<std::size_t>(id)].variants, 1);
  const float p = std::isfinite(progress) ? std::clamp(progress, 0.0f, 1.0f) : 0.0f;
  // With 12 variants, progress 0.5 picks variant 6; progress 1 gives 12, which the cap brings back
  // to 11.
  return start(id, std::min(static_cast<int>(p * static_cast<float>(count)), count - 1));
}

bool AudioSystem::start(int id, int variant) {
  // Refusals return before any state changes, so asking again too early does not push the next
  // allowed start further away.
  if (!audible()) return false;
  ClipState& s = clips_[static_cast<std::size_t>(id)];
  const Time& t = engine_.time();
  if (s.lastFrame == t.frameCount) return false;
  // A hair of slack: a gap of exactly three 1/60 s frames must count as three frames' worth.
  if (t.realTime - s.lastStart + 1e-6 < ClipBank::clips()[static_cast<std::size_t>(id)].minGap) return false;
  s.lastFrame = t.frameCount;
  s.lastStart = t.realTime;
  played_.push_back(static_cast<std::uint16_t>(id));
  if (backend_) backend_->playOnce(id, variant);
  return true;
}

AudioSystem::Loop* AudioSystem::findLoop(const Component& owner, int id) {
  for (Loop& l : loops_)
    if (l.clip == id && l.owner.get() == &owner) return &l;
  return nullptr;
}

bool AudioSystem::loopRunning(const Component& owner, std::string_view name) const {
  const int id = ClipBank::find(name);
  return id >= 0 && std::any_of(loops_.begin(), loops_.end(),
                                [&](const Loop& l) { return l.clip == id && l.owner.get() == &owner; });
}

void AudioSystem::startLoop(Component& owner, std::string_view name) {
  const int id = ClipBank::find(name);
  if (id < 0 || findLoop(owner, id)) return;
  // A negative clip marks a free slot; when none is left the request is dropped.
  auto free = std::find_if(loops_.begin(), loops_.end(), [](const Loop& l) { return l.clip < 0; });
  if (free == loops_.end()) return;
  free->owner = Ref<Component>(&owner);
  free->clip = id;
  // Without a back end or a free voice the slot is still taken, with voice -1, so loopRunning
  // reports it.
  free->voice = backend_ ? backend_->startLoop(id) : -1;
  if (audible()) played_.push_back(static_cast<std::uint16_t>(id));
}

void AudioSystem::stopLoop(Component& owner, std::string_view name) {
  const int id = ClipBank::find(name);
  if (id < 0) return;
  if (Loop* l = findLoop(owner, id)) endLoop(*l);
}

void AudioSystem::endLoop(Loop& l) {
  if (backend_ && l.voice >= 0) backend_->stopLoop(l.voice);
  l = Loop{};
}

void AudioSystem::setBackend(AudioBackend* backend) {
  if (backend_)
    for (Loop& l : loops_)
      if (l.voice >= 0) {
        // Voice numbers belong to the back end that gave them, so they are stopped there before
        // the switch.
        backend_->stopLoop(l.voice);
        l.voice = -1;
      }
  backend_ = backend;
  if (!backend_) return;
  // Mute and pause are passed on before the loops restart, so the new back end knows them when the
  // first voice starts.
  backend_->setMuted(muted_);
  backend_->setPaused(paused_);
  for (Loop& l : loops_)
    if (l.clip >= 0) l.voice = backend_->startLoop(l.clip);
}

void AudioSystem::tween(float) {
  const bool muted = !audible();
  if (muted != muted_) {
    muted_ = muted;
    if (backend_) backend_->setMuted(muted_);
  }
  const bool paused = engine_.time().timeScale <= 0.0f;
  if (paused != paused_) {
    paused_ = paused;
    if (backend_) backend_->setPaused(paused_);
  }
  for (Loop& l : loops_) {
    if (l.clip < 0) continue;
    const Component* owner = l.owner.get();
    // An inactive object ends its loop for good: nothing here starts it again when the object
    // returns.
    if (!owner || !owner->gameObject().activeInHierarchy()) endLoop(l);
  }
}

void AudioSystem::componentDestroyed(Component& c) {
  for (Loop& l : loops_)
    if (l.clip >= 0 && l.owner.get() == &c) endLoop(l);
}

}  // namespace bg
