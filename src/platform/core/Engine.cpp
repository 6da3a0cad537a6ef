#include "platform/core/Engine.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/core/ClonePool.h"
#include "platform/services/PreferenceStore.h"

namespace bg {

namespace {
Engine* gCurrent = nullptr;

// Reads the clock after each phase when there is somewhere to write the laps; otherwise each lap is
// one untaken branch, so the timing can stay compiled into every frame.
class PhaseClock {
 public:
  explicit PhaseClock(FramePhaseTimes* out) : out_(out) {
    if (out_) last_ = std::chrono::steady_clock::now();
  }
  void lap(FramePhase p) {
    if (!out_) return;
    const auto now = std::chrono::steady_clock::now();
    out_->seconds[static_cast<int>(p)] = std::chrono::duration<double>(now - last_).count();
    last_ = now;
  }

 private:
  FramePhaseTimes* out_;
  std::chrono::steady_clock::time_point last_{};
};

using SystemFactories = std::array<Engine::SystemFactory, static_cast<std::size_t>(SystemSlot::Count)>;
SystemFactories& systemFactories() {
  static SystemFactories f;
  return f;
}
std::vector<std::function<void()>>& teardowns() {
  static std::vector<std::function<void()>> t;
  return t;
}

// Waits of scaled or real seconds are met to within this much, so that n frames of 1/n s make a second
// despite rounding.
constexpr double kWaitEpsilon = 1e-6;
// At most this many physics steps per frame: a long stall (a debugger, a slow first frame) must not make
// the next frame spend even longer catching up.
constexpr int kMaxPhysicsStepsPerFrame = 10;
}  // namespace

namespace detail {
SlotView<std::unique_ptr<GameObject>> gObjectView;
SlotView<Component*> gComponentView;
}  // namespace detail

void Engine::makeCurrent() {
  // Only the current engine's tables show in the views that refs read.
  if (gCurrent && gCurrent != this) {
    gCurrent->objectSlots_.mirror(nullptr);
    gCurrent->componentSlots_.mirror(nullptr);
  }
  gCurrent = this;
  objectSlots_.mirror(&detail::gObjectView);
  componentSlots_.mirror(&detail::gComponentView);
}

void Engine::registerTeardown(std::function<void()> f) { teardowns().push_back(std::move(f)); }

Template::Template() {
  static std::atomic<std::uint64_t> next{1};
  serial_ = next.fetch_add(1, std::memory_order_relaxed);
}

void Engine::registerSystem(SystemSlot slot, SystemFactory f) {
  const auto i = static_cast<std::size_t>(slot);
  if (i >= systemFactories().size()) throw std::logic_error("no such system slot");
  if (systemFactories()[i]) throw std::logic_error("system slot " + std::to_string(i) + " is taken twice");
  systemFactories()[i] = std::move(f);
}

Engine::Engine() : clones_(std::make_unique<ClonePool>(*this)) {
  makeCurrent();
  const SystemFactories& factories = systemFactories();
  for (std::size_t i = 0; i < factories.size(); ++i) {
    if (!factories[i]) continue;
    systems_.push_back(factories[i](*this));
    bySlot_[i] = systems_.back().get();
  }
}

Engine::~Engine() {
  // Tear down without hooks: routines first (their frames may hold references), then objects.
  for (std::uint32_t i = 1; i < routineSlots_.size(); ++i) {
    auto& s = routineSlots_[i];
    if (s.handle) s.handle.destroy();
    s.handle = {};
    s.dead = true;
  }
  everyFrameList_.clear();
  physicsList_.clear();
  startQueue_.clear();
  roots_.clear();
  clones_->clear();
  for (auto& o : objectSlots_) {
    if (o) {
      for (auto& c : o->components_) c->destroyed_ = true;
      o->children_.clear();
    }
  }
  objectSlots_.drop();
  systems_.clear();
  for (auto& t : teardowns()) t();
  if (gCurrent == this) {
    objectSlots_.mirror(nullptr);
    componentSlots_.mirror(nullptr);
    detail::gObjectView = {};
    detail::gComponentView = {};
    gCurrent = nullptr;
  }
}

Engine& Engine::current() {
  assert(gCurrent);
  return *gCurrent;
}
Engine* Engine::currentOrNull() { return gCurrent; }

GameObject* Engine::objectAt(SlotId id) const {
  return objectSlots_.current(id) ? objectSlots_[id.index].get() : nullptr;
}

Component* Engine::componentAt(SlotId id) const {
  return componentSlots_.current(id) ? componentSlots_[id.index] : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Objects

GameObject* Engine::newObject(std::string name, GameObject* parent, bool inScene) {
  const std::uint32_t index = objectSlots_.acquire();
  auto& slot = objectSlots_[index];
  slot = std::make_unique<GameObject>(*this, std::move(name));
  GameObject* o = slot.get();
  o->id_ = objectSlots_.id(index);
  o->inScene_ = inScene;
  o->parent_ = parent;
  if (parent) {
    parent->children_.push_back(o);
  } else if (inScene) {
    roots_.push_back(o);
  }
  o->activeInHierarchy_ = inScene && (!parent || parent->activeInHierarchy_);
  ++liveObjects_;
  return o;
}

GameObject* Engine::create(std::string name, GameObject* parent) { return newObject(std::move(name), parent, true); }

GameObject* Engine::createStaged(std::string name, GameObject* parent) {
  return newObject(std::move(name), parent, false);
}

void Engine::markInScene(GameObject& o) {
  o.inScene_ = true;
  for (auto* c : o.children_) markInScene(*c);
}

void Engine::place(GameObject* root, GameObject* parent) {
  if (!root || root->inScene_) return;
  markInScene(*root);
  root->parent_ = parent;
  if (parent) {
    parent->children_.push_back(root);
  } else {
    roots_.push_back(root);
  }
  root->activeInHierarchy_ = false;
  objectBecameActive(*root);
}

GameObject* Engine::makeClone(const Template& t) {
  const bool recycled = recycleClones && t.recyclable() && clones_->prepare(t);
  GameObject* root = recycled ? clones_->take(t) : nullptr;
  if (!root) root = t.build(*this);
  if (root && recycled) root->cloneOf_ = t.serial();
  return root;
}

std::size_t Engine::keptClones() const { return clones_->kept(); }

GameObject* Engine::instantiate(const Template& t, const glm::vec3& position, const glm::quat& rotation,
                                GameObject* parent) {
  GameObject* root = makeClone(t);
  if (!root) return nullptr;
  // Pose first, hooks after: the clone's atLoad must already see where it stands.
  root->localPosition_ = parent ? parent->inverseTransformPoint(position) : position;
  root->localRotation_ = glm::normalize(parent ? glm::inverse(parent->rotation()) * rotation : rotation);
  place(root, parent);
  return root;
}

GameObject* Engine::instantiate(const Template& t, GameObject* parent) {
  GameObject* root = makeClone(t);
  if (!root) return nullptr;
  place(root, parent);
  return root;
}

void Engine::markSurvive(GameObject* o) {
  if (!o) return;
  if (o->parent_) o->setParent(nullptr, true);
  o->survives_ = true;
}

void Engine::destroy(GameObject* o, float delay) {
  if (!o || o->pendingDestroy_) return;
  if (delay > 0.0f) {
    delayedDestroys_.push_back({o->ref(), delay});
    return;
  }
  o->pendingDestroy_ = true;
  ++pendingDestroys_;
  destroyQueue_.push_back(o->ref());
}

void Engine::destroy(Component* c) {
  if (!c || c->destroyed_) return;
  componentDestroyQueue_.push_back(Ref<Component>(c));
}

void Engine::detach(GameObject* o) {
  auto& list = o->parent_ ? o->parent_->children_ : roots_;
  // From the back: what leaves a list (a piece picked up or spent, a customer gone) mostly came late,
  // and the erase moves only what lies behind it, so taking a new object off a level's thousands of
  // roots costs its distance from the end, not the length of the list.
  const auto it = std::find(list.rbegin(), list.rend(), o);
  if (it != list.rend()) list.erase(std::next(it).base());
  o->parent_ = nullptr;
}

void Engine::destroyNow(GameObject* o, bool mayRecycle) {
  if (!o) return;
  // Disable the subtree (whenDisabled, routines end) while it is still whole.
  if (o->activeInHierarchy_) {
    o->activeSelf_ = false;
    objectBecameActive(*o);
  }
  std::function<void(GameObject&)> drop = [&](GameObject& x) {
    for (auto* ch : x.children_) drop(*ch);
    for (auto& c : x.components_) {
      killRoutinesOf(*c);
      for (auto& s : systems_) s->componentDestroyed(*c);
      c->destroyed_ = true;
      std::erase(startQueue_, c.get());
      componentSlots_[c->id_.index] = nullptr;
      componentSlots_.release(c->id_.index);
    }
    for (auto& s : systems_) s->objectDestroyed(x);
  };
  drop(*o);
  detach(o);
  clones_->reclaim(*o);
  // Checked last: a whenDisabled above may have changed the tree.
  if (mayRecycle && o->cloneOf_ != 0 && recycleClones && clones_->fits(*o)) {
    clones_->keep(*o);
    return;
  }
  std::function<void(GameObject&)> release = [&](GameObject& x) {
    for (auto* ch : x.children_) release(*ch);
    x.children_.clear();
    // The slot goes stale before the object is gone: its destructor's lookups already read none.
    objectSlots_.release(x.id_.index);
    --liveObjects_;
    if (x.pendingDestroy_) --pendingDestroys_;
    objectSlots_[x.id_.index].reset();
  };
  release(*o);
}

void Engine::destroyComponentNow(Component* c) {
  if (!c || c->destroyed_) return;
  if (c->live_) deactivateComponent(*c);
  killRoutinesOf(*c);
  for (auto& s : systems_) s->componentDestroyed(*c);
  c->destroyed_ = true;
  std::erase(startQueue_, c);
  componentSlots_[c->id_.index] = nullptr;
  componentSlots_.release(c->id_.index);
  if (c->type_) c->object_->countTriggerListener(*c->type_, false);
  auto& list = c->object_->components_;
  const auto it = std::find_if(list.begin(), list.end(), [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
  if (it == list.end()) return;
  // A clone that may be kept keeps the component's storage for its next life.
  if (recycleClones) clones_->park(*it, static_cast<std::uint32_t>(it - list.begin()));
  list.erase(it);
}

GameObject* Engine::find(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  for (auto* r : roots_) {
    if (r->name_ == head && !r->pendingDestroy_) {
      if (rest.empty()) return r;
      if (auto* f = r->find(rest)) return f;
    }
  }
  if (slash != std::string_view::npos) return nullptr;
  // A bare name: accepted when exactly one object bears it.
  GameObject* found = nullptr;
  int count = 0;
  forEachObject([&](GameObject& o) {
    if (o.name_ == path && !o.pendingDestroy_) {
      found = &o;
      ++count;
    }
  });
  return count == 1 ? found : nullptr;
}

GameObject* Engine::findWithTag(std::string_view tag) const {
  GameObject* found = nullptr;
  forEachObject([&](GameObject& o) {
    if (!found && o.activeInHierarchy_ && o.tag_ == tag && !o.pendingDestroy_) found = &o;
  });
  return found;
}

void Engine::forEachObject(const std::function<void(GameObject&)>& f) const {
  std::function<void(GameObject&)> walk = [&](GameObject& o) {
    f(o);
    for (std::size_t i = 0; i < o.children_.size(); ++i) walk(*o.children_[i]);
  };
  for (std::size_t i = 0; i < roots_.size(); ++i) walk(*roots_[i]);
}

// ---------------------------------------------------------------------------------------------------
// Components and activation

void Engine::registerComponent(GameObject&, Component& c) {
  const std::uint32_t index = componentSlots_.acquire();
  componentSlots_[index] = &c;
  c.id_ = componentSlots_.id(index);
  for (auto& s : systems_) s->componentAdded(c);
}

void Engine::activateComponent(Component& c) {
  c.live_ = true;
  if (c.type_ && c.type_->hasEveryFrame) {
    c.everyFrameSlot_ = static_cast<std::uint32_t>(everyFrameList_.size());
    everyFrameList_.push_back(&c);
  }
  if (c.type_ && c.type_->hasPhysicsStep) {
    c.physicsSlot_ = static_cast<std::uint32_t>(physicsList_.size());
    physicsList_.push_back(&c);
  }
  if (!c.started_ && !c.startQueued_) {
    c.startQueued_ = true;
    startQueue_.push_back(&c);
  }
  c.whenEnabled();
}

void Engine::deactivateComponent(Component& c) {
  c.live_ = false;
  if (c.everyFrameSlot_ != UINT32_MAX) {
    removeFromList(everyFrameList_, c.everyFrameSlot_);
    everyFrameDirty_ = true;
  }
  if (c.physicsSlot_ != UINT32_MAX) {
    removeFromList(physicsList_, c.physicsSlot_);
    physicsDirty_ = true;
  }
  c.whenDisabled();
}

void Engine::removeFromList(std::vector<Component*>& list, std::uint32_t& slot) {
  if (slot < list.size()) list[slot] = nullptr;
  slot = UINT32_MAX;
}

void Engine::compactList(std::vector<Component*>& list, bool everyFrame) {
  std::size_t w = 0;
  for (std::size_t r = 0; r < list.size(); ++r) {
    if (!list[r]) continue;
    list[w] = list[r];
    (everyFrame ? list[w]->everyFrameSlot_ : list[w]->physicsSlot_) = static_cast<std::uint32_t>(w);
    ++w;
  }
  list.resize(w);
}

void Engine::runComponentLoad(GameObject& o) {
  // All atLoad first, then all whenEnabled, so that an object's components have all woken up before
  // any of them is told it is enabled.
  for (std::size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (c.loaded_ || c.destroyed_) continue;
    if (!o.activeInHierarchy_) return;
    c.loaded_ = true;
    c.atLoad();
  }
  for (std::size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (!o.activeInHierarchy_) return;
    if (c.loaded_ && c.enabled_ && !c.live_ && !c.destroyed_) activateComponent(c);
  }
}

void Engine::objectBecameActive(GameObject& o) {
  // Re-evaluates `o`'s subtree after its own flag or its parent changed: flags first for the whole
  // subtree, then hooks in tree order, each object checked again because a hook may change things.
  const bool parentActive = o.parent_ ? o.parent_->activeInHierarchy_ : o.inScene_;
  const bool was = o.activeInHierarchy_;
  const bool now = parentActive && o.activeSelf_;
  if (was == now && !now) return;
  if (now) {
    o.refreshActive(parentActive);
    wakeSubtree(o);
  } else {
    o.refreshActive(parentActive);
    objectBecameInactive(o);
  }
}

void Engine::wakeSubtree(GameObject& o) {
  if (!o.activeInHierarchy_) return;
  runComponentLoad(o);
  for (std::size_t i = 0; i < o.children_.size(); ++i) wakeSubtree(*o.children_[i]);
}

void Engine::objectBecameInactive(GameObject& o) {
  for (std::size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (c.live_) deactivateComponent(c);
    killRoutinesOf(c);
  }
  for (std::size_t i = 0; i < o.children_.size(); ++i) objectBecameInactive(*o.children_[i]);
}

// ---------------------------------------------------------------------------------------------------
// Routines

RoutineHandle Engine::beginRoutine(Component& owner, Routine r) {
  if (!r.valid() || owner.destroyed_ || !owner.object_->activeInHierarchy_) return {};
  const std::uint32_t index = routineSlots_.acquire();
  auto& s = routineSlots_[index];
  s.handle = r.release();
  s.owner = &owner;
  s.dead = false;
  s.running = false;
  s.waited = 0.0;
  const RoutineHandle h{routineSlots_.id(index)};
  // Room for a few at the first: a component seldom runs more at once, so its list hardly ever grows
  // again (and a recycled clone keeps it, see ClonePool.h).
  if (owner.routines_.capacity() == 0) owner.routines_.reserve(4);
  owner.routines_.push_back(index);
  resumeSlot(index);
  return h;
}

void Engine::resumeSlot(std::uint32_t index) {
  {
    auto& s = routineSlots_[index];
    s.running = true;
    s.waited = 0.0;
    s.handle.promise().waitKind = WaitKind::None;
    s.handle.resume();
  }
  auto& s = routineSlots_[index];  // the table may have grown during the step
  s.running = false;
  s.suspendedFrame = time_.frameCount;
  if (s.dead || s.handle.done()) killRoutineSlot(index);
}

void Engine::killRoutineSlot(std::uint32_t index) {
  auto& s = routineSlots_[index];
  if (!s.handle) return;
  if (s.running) {
    s.dead = true;  // destroyed as soon as it suspends
    return;
  }
  if (s.owner) std::erase(s.owner->routines_, index);
  Routine::Handle h = s.handle;
  s.handle = {};
  s.owner = nullptr;
  s.dead = true;
  routineSlots_.release(index);
  h.destroy();
}

void Engine::killRoutinesOf(Component& c) {
  // Copy: killing removes entries from the owner's list.
  std::size_t n = c.routines_.size();
  while (n > 0) {
    const std::uint32_t idx = c.routines_[n - 1];
    killRoutineSlot(idx);
    if (c.routines_.size() >= n && c.routines_[n - 1] == idx) {
      // Running routine marked dead: leave it listed until it suspends.
      --n;
      continue;
    }
    n = std::min(n - 1, c.routines_.size());
  }
}

void Engine::stopRoutine(RoutineHandle h) {
  if (routineSlots_.current(h.id)) killRoutineSlot(h.id.index);
}

bool Engine::routineRunning(RoutineHandle h) const {
  if (!routineSlots_.current(h.id)) return false;
  const auto& s = routineSlots_[h.id.index];
  return s.handle && !s.dead;
}

std::size_t Engine::routineCount() const {
  std::size_t n = 0;
  for (std::size_t i = 1; i < routineSlots_.size(); ++i) n += routineSlots_[i].handle && !routineSlots_[i].dead;
  return n;
}

void Engine::runRoutines() {
  const std::size_t n = routineSlots_.size();
  // Read once: no step changes the frame's count or times, and each resume is opaque to the compiler.
  const std::uint64_t frame = time_.frameCount;
  const double dt = time_.deltaTime;
  const double realDt = time_.unscaledDeltaTime;
  // Each routine's frame is asked for its wait before it runs: with thousands of routines the frames
  // no longer stay in the caches, so the one a few slots ahead is fetched while this one runs.
  constexpr std::uint32_t kAhead = 4;
  for (std::uint32_t i = 1; i < n; ++i) {
    if (i + kAhead < n) {
      if (void* ahead = routineSlots_[i + kAhead].handle.address()) __builtin_prefetch(ahead);
    }
    auto& s = routineSlots_[i];
    if (!s.handle || s.dead || s.running || s.suspendedFrame >= frame) continue;
    const auto& p = s.handle.promise();
    bool ready = false;
    switch (p.waitKind) {
      case WaitKind::None:
      case WaitKind::Frame:
        ready = true;
        break;
      case WaitKind::Seconds:
        s.waited += dt;
        ready = s.waited + kWaitEpsilon >= p.waitSeconds;
        break;
      case WaitKind::RealSeconds:
        s.waited += realDt;
        ready = s.waited + kWaitEpsilon >= p.waitSeconds;
        break;
      case WaitKind::Routine:
        ready = !routineRunning(p.waitFor);
        break;
    }
    if (ready) resumeSlot(i);
  }
}

// ---------------------------------------------------------------------------------------------------
// Scenes

std::string Engine::activeSceneName() const {
  return sceneSource_ && activeScene_ >= 0 ? sceneSource_->name(activeScene_) : std::string{};
}

void Engine::checkScene(const std::vector<GameObject*>& roots) {
  ++scenesChecked_;
  for (auto& s : systems_) s->sceneBuilt(roots);
  for (auto& s : systems_) s->sceneAccepted(roots);
}

void Engine::loadScene(int index) {
  if (!sceneSource_ || index < 0 || index >= sceneSource_->count()) return;
  pendingScene_ = index;
}

void Engine::doSceneLoad() {
  const int index = pendingScene_;
  pendingScene_ = -1;
  std::vector<GameObject*> old;
  for (auto* r : roots_)
    if (!r->survives_) old.push_back(r);
  for (auto* r : old) {
    if (r->activeSelf_) {
      r->activeSelf_ = false;
      objectBecameActive(*r);
    }
  }
  for (auto* r : old) destroyNow(r);
  // The next scene clones other templates: what the last one kept would only take up memory.
  clones_->clear();
  std::erase_if(destroyQueue_, [](const ObjRef& r) { return !r; });
  std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return !d.object; });
  activeScene_ = index;
  std::vector<GameObject*> built = sceneSource_->build(*this, index);
  try {
    if (!sceneSource_->lastBuildChecked(*this)) checkScene(built);
  } catch (const SceneRefused& e) {
    for (auto* r : built) destroyNow(r);
    sceneSource_->refuse(index, e.what());
  }
  // Attach every root first, then wake them in file order: an atLoad may look up any object.
  for (auto* r : built) {
    markInScene(*r);
    r->parent_ = nullptr;
    roots_.push_back(r);
    r->refreshActive(true);
  }
  for (auto* r : built)
    if (objectAt(r->id_)) wakeSubtree(*r);
  // A scene load is a natural pause: fold the write-ahead log back so it never grows for a whole session.
  if (prefs_) prefs_->checkpoint();
  sceneLoaded.raise(index);
}

// ---------------------------------------------------------------------------------------------------
// The frame

void Engine::runStarts() {
  const std::size_t n = startQueue_.size();
  for (std::size_t i = 0; i < n && i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i];
    if (!c) continue;
    c->startQueued_ = false;
    startQueue_[i] = nullptr;
    if (c->started_ || c->destroyed_ || !c->live_) continue;
    c->started_ = true;
    c->atFirstFrame();
  }
  std::erase(startQueue_, nullptr);
}

void Engine::runPhysics() {
  physicsAccumulator_ += time_.deltaTime;
  const float frameDt = time_.deltaTime;
  int steps = 0;
  while (physicsAccumulator_ + 1e-9 >= Time::kPhysicsStep) {
    physicsAccumulator_ -= Time::kPhysicsStep;
    if (++steps > kMaxPhysicsStepsPerFrame) {
      physicsAccumulator_ = 0.0;
      break;
    }
    time_.inPhysics = true;
    time_.deltaTime = Time::kPhysicsStep;
    const std::size_t n = physicsList_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Component* c = physicsList_[i];
      if (c && c->started_) c->physicsStep();
    }
    if (physicsDirty_) {
      compactList(physicsList_, false);
      physicsDirty_ = false;
    }
    for (auto& s : systems_) s->physicsStep(Time::kPhysicsStep);
    time_.inPhysics = false;
    time_.deltaTime = frameDt;
  }
}

void Engine::runEveryFrame() {
  const std::size_t n = everyFrameList_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = everyFrameList_[i];
    if (c && c->started_) c->everyFrame();
  }
  if (everyFrameDirty_) {
    compactList(everyFrameList_, true);
    everyFrameDirty_ = false;
  }
  for (auto& s : systems_) s->everyFrame(time_.deltaTime);
}

void Engine::endOfFrame() {
  for (std::size_t i = 0; i < delayedDestroys_.size();) {
    auto& d = delayedDestroys_[i];
    d.remaining -= time_.deltaTime;
    if (!d.object || d.remaining <= kWaitEpsilon) {
      if (GameObject* o = d.object.get(); o && !o->pendingDestroy_) {
        o->pendingDestroy_ = true;
        ++pendingDestroys_;
        destroyQueue_.push_back(o->ref());
      }
      delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  // Destruction may queue more (a whenDisabled that destroys something): loop until settled.
  // Swapped with scratch lists that keep their capacity, so destruction allocates nothing per frame.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    componentDestroyScratch_.clear();
    componentDestroyScratch_.swap(componentDestroyQueue_);
    for (auto& r : componentDestroyScratch_) destroyComponentNow(r.get());
    destroyScratch_.clear();
    destroyScratch_.swap(destroyQueue_);
    for (auto& r : destroyScratch_) destroyNow(r.get(), true);
  }
}

void Engine::runFrame(float realDt) {
  if (gCurrent != this) makeCurrent();
  ++time_.frameCount;
  time_.unscaledDeltaTime = realDt;
  time_.deltaTime = realDt * time_.timeScale;
  time_.time += time_.deltaTime;
  time_.realTime += realDt;

  PhaseClock clock(timePhases ? &phaseTimes_ : nullptr);
  if (pendingScene_ >= 0) doSceneLoad();
  clock.lap(FramePhase::SceneLoad);
  runStarts();
  clock.lap(FramePhase::FirstFrame);
  runPhysics();
  clock.lap(FramePhase::Physics);
  runEveryFrame();
  clock.lap(FramePhase::EveryFrame);
  runRoutines();
  clock.lap(FramePhase::Routines);
  for (auto& s : systems_) s->animate(time_.deltaTime);
  clock.lap(FramePhase::Animation);
  for (auto& s : systems_) s->tween(time_.deltaTime);
  clock.lap(FramePhase::Tweens);
  if (renderHook) renderHook();
  clock.lap(FramePhase::Render);
  endOfFrame();
  clock.lap(FramePhase::EndOfFrame);
}

}  // namespace bg
