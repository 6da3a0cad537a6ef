// The engine: owner of every scene object and component, the frame loop, time, routines and scenes.
//
// One frame, in this order (the headless runner and the window run the same loop):
//   1. a scene load asked for in an earlier frame: the old scene's objects are disabled and destroyed
//      (objects marked to survive stay); the new scene is built and, object by object in file order,
//      its components get atLoad, then whenEnabled; then `sceneLoaded` is raised
//   2. atFirstFrame for every enabled component that has not had it yet
//   3. physics steps: the scaled frame time is added to an accumulator; while it holds a whole step of
//      0.02 s, one step runs: every component's physicsStep, then the systems' physics (rigid bodies,
//      trigger pairs)
//   4. everyFrame of enabled components on active objects, then the systems' frame step (navigation)
//   5. routines resume (one-frame waits, and scaled or real-time waits that are over)
//   6. systems: animation; 7. systems: tweens (with their callbacks)
//   8. render (window only, through `renderHook`)
//   9. end of frame: objects and components marked for destruction are destroyed (whenDisabled, their
//      routines end, systems drop what they held on them)
//
// Data structures: objects, components and routines live in slot tables (SlotTable.h, Handle.h);
// per-frame hooks are visited through lists of just the components that override them and are live,
// kept in the order they became live. Removal leaves a hole that is compacted after the pass, so a
// hook may enable, disable, create or destroy anything while the lists are walked.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"
#include "platform/core/Input.h"
#include "platform/core/Random.h"
#include "platform/core/Routine.h"
#include "platform/core/SlotTable.h"
#include "platform/core/SystemSlot.h"

namespace bg {

class PreferenceStore;
class Vibration;
class Analytics;
class ClonePool;

/// Frame time. `deltaTime` is the scaled frame time, or the physics step length while physics runs.
struct Time {
  static constexpr float kPhysicsStep = 0.02f;  ///< s
  float deltaTime = 0.0f;          ///< s, scaled
  float unscaledDeltaTime = 0.0f;  ///< s, real
  float timeScale = 1.0f;
  double time = 0.0;               ///< s, scaled time since start
  double realTime = 0.0;           ///< s, real time since start
  std::uint64_t frameCount = 0;    ///< frames begun so far (1 during the first frame)
  bool inPhysics = false;
};

/// The phases of a frame, in frame order (see the top of this file), for the per-phase timing.
enum class FramePhase : std::uint8_t { SceneLoad, FirstFrame, Physics, EveryFrame, Routines, Animation, Tweens, Render,
                                       EndOfFrame, Count };
/// What each phase of the last frame took, s; all zero unless Engine::timePhases is on.
struct FramePhaseTimes {
  double seconds[static_cast<int>(FramePhase::Count)] = {};
  double operator[](FramePhase p) const { return seconds[static_cast<int>(p)]; }
};

/// A stored object tree that can be cloned into the scene. Built by the data layer from a template
/// file, or in code by tests.
class Template {
 public:
  Template();
  virtual ~Template() = default;
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;
  /// Creates the staged (not yet placed) object tree; the engine places it and runs its hooks.
  virtual GameObject* build(Engine& engine) const = 0;
  virtual const std::string& path() const = 0;
  /// Whether every build holds nothing but what its components' field tables, enabled flags and the
  /// objects' names, tags, layers, active flags and poses say, so that a destroyed clone can be made
  /// into a new one by copying those (ClonePool.h). A template that sets anything else in code says no.
  virtual bool recyclable() const { return false; }
  /// A number no other template of the run has, by which the clone pool knows it.
  std::uint64_t serial() const { return serial_; }

 private:
  std::uint64_t serial_;
};

/// A system's refusal of a freshly built scene (see EngineSystem::sceneBuilt); `what()` says why.
class SceneRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Where the scenes of the build list come from.
class SceneSource {
 public:
  virtual ~SceneSource() = default;
  virtual int count() const = 0;
  virtual std::string name(int index) const = 0;
  /// Builds scene `index` as staged roots, in file order, and returns them.
  virtual std::vector<GameObject*> build(Engine& engine, int index) = 0;
  /// True when the roots the last build returned have been shown to every system of `engine` already
  /// (Engine::checkScene) and nothing else has been since: a load need not show them again.
  virtual bool lastBuildChecked(const Engine& /*engine*/) const { return false; }
  /// Reports a system's refusal of scene `index` in the source's own terms (a file source names the
  /// file); never returns.
  [[noreturn]] virtual void refuse(int index, const std::string& why) const {
    throw SceneRefused(name(index) + ": " + why);
  }
};

/// A service that runs at fixed places of the frame (physics, animation, tweens).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  /// A scene's objects have just been built: staged, with their poses and level-design values, no hook
  /// run yet. Inactive objects are included. Throw SceneRefused to refuse the scene.
  virtual void sceneBuilt(const std::vector<GameObject*>& /*roots*/) {}
  /// Every system has taken the scene just shown to sceneBuilt: nothing refused it.
  virtual void sceneAccepted(const std::vector<GameObject*>& /*roots*/) {}
  /// After the components' physicsStep hooks of one step.
  virtual void physicsStep(float /*dt*/) {}
  /// Frame phase 4, after the components' everyFrame hooks.
  virtual void everyFrame(float /*dt*/) {}
  /// Frame phase 6.
  virtual void animate(float /*dt*/) {}
  /// Frame phase 7.
  virtual void tween(float /*dt*/) {}
  /// An object is about to be destroyed: drop everything held on it.
  virtual void objectDestroyed(GameObject& /*o*/) {}
  /// A component has just been added to an object (no hook of it run yet).
  virtual void componentAdded(Component& /*c*/) {}
  /// A component is about to be destroyed.
  virtual void componentDestroyed(Component& /*c*/) {}
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// The engine of this run (there is one at a time).
  static Engine& current();
  static Engine* currentOrNull();

  // Systems, created from the registered factories at construction.
  using SystemFactory = std::function<std::unique_ptr<EngineSystem>(Engine&)>;
  /// Registers the factory of the system that runs in `slot` (SystemSlot.h holds the order). Call from
  /// a static registrar; a slot already taken is a programming error and throws std::logic_error.
  static void registerSystem(SystemSlot slot, SystemFactory f);
  /// Registers a function run when an engine is torn down (class-wide state of the game: singletons
  /// and static events must not outlive the run that filled them). Call from a static registrar.
  static void registerTeardown(std::function<void()> f);
  /// The system in `slot`, nullptr when none is linked in.
  EngineSystem* systemIn(SystemSlot slot) const { return bySlot_[static_cast<std::size_t>(slot)]; }
  template <class T>
  T* system() const {
    for (auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }

  // Services (not owned). Set by the program or the test fixture.
  PreferenceStore* prefs() const { return prefs_; }
  void setPrefs(PreferenceStore* p) { prefs_ = p; }
  Vibration* vibration() const { return vibration_; }
  void setVibration(Vibration* v) { vibration_ = v; }
  Analytics* analytics() const { return analytics_; }
  void setAnalytics(Analytics* a) { analytics_ = a; }
  Random& random() { return random_; }
  Input& input() { return input_; }

  // Time.
  const Time& time() const { return time_; }
  void setTimeScale(float s) { time_.timeScale = s; }
  /// Frame rate the game asks for (0: as fast as possible); the window honours it.
  int targetFrameRate = -1;
  bool vSync = true;
  bool loggingEnabled = true;
  /// This engine only checks scenes and never plays them (a start-up check's child process): systems
  /// may leave out what only play needs.
  bool checkOnly = false;

  /// Runs one whole frame with `realDt` seconds of real time.
  void runFrame(float realDt);
  /// Times each phase of every frame (ten clock reads a frame); off, a frame reads no clock.
  bool timePhases = false;
  /// The phases of the last frame run with `timePhases` on.
  const FramePhaseTimes& phaseTimes() const { return phaseTimes_; }
  /// Called in phase 8 when set (the window's renderer).
  std::function<void()> renderHook;

  // Objects.
  /// Creates an active root object in the scene at once (components added later get their hooks at once).
  GameObject* create(std::string name, GameObject* parent = nullptr);
  /// Creates an object that is not yet in the scene: no hooks run until `place`.
  GameObject* createStaged(std::string name, GameObject* parent = nullptr);
  /// Puts a staged tree into the scene under `parent` (or as a root) and runs its hooks in tree order.
  void place(GameObject* root, GameObject* parent = nullptr);
  /// Clones a template at a world pose; atLoad and whenEnabled of the clone run inside this call. The
  /// clone may be made of a destroyed clone of the same template (see ClonePool.h), fresh all the same.
  GameObject* instantiate(const Template& t, const glm::vec3& position, const glm::quat& rotation,
                          GameObject* parent = nullptr);
  /// Clones a template as a child of `parent`, keeping the template's local pose.
  GameObject* instantiate(const Template& t, GameObject* parent = nullptr);
  /// Destroys `o` and its subtree at the end of this frame, or at the end of the first frame at which
  /// `delay` seconds of scaled time have passed.
  void destroy(GameObject* o, float delay = 0.0f);
  void destroy(Component* c);
  /// Destroys at once (hooks included): for staged trees that were never placed, and tools.
  void destroyImmediate(GameObject* o) { destroyNow(o); }
  /// Keeps a root object (and its subtree) through scene loads.
  void markSurvive(GameObject* o);
  /// Destroyed clones of recyclable templates are kept and made into new clones (ClonePool.h). Off,
  /// every clone is built anew from its template: the game must play the same either way.
  bool recycleClones = true;
  /// Destroyed clones kept for reuse.
  std::size_t keptClones() const;

  /// Root objects, survivors included, in scene order.
  const std::vector<GameObject*>& roots() const { return roots_; }
  /// Object at `path` from its scene root; a bare name is accepted when it is unique.
  GameObject* find(std::string_view path) const;
  /// First active object with this tag, in scene order.
  GameObject* findWithTag(std::string_view tag) const;
  /// Every object in scene order (depth first), active or not.
  void forEachObject(const std::function<void(GameObject&)>& f) const;

  // Scenes.
  void setSceneSource(std::unique_ptr<SceneSource> s) { sceneSource_ = std::move(s); }
  SceneSource* sceneSource() const { return sceneSource_.get(); }
  int sceneCount() const { return sceneSource_ ? sceneSource_->count() : 0; }
  int activeSceneIndex() const { return activeScene_; }
  std::string activeSceneName() const;
  /// Asks for scene `index`; the load happens at the start of the next frame.
  void loadScene(int index);
  bool loadPending() const { return pendingScene_ >= 0; }
  /// Shows freshly built staged roots to every system (EngineSystem::sceneBuilt); scene loads do this
  /// themselves, and so does the start-up check of every scene. Throws SceneRefused.
  void checkScene(const std::vector<GameObject*>& roots);
  /// How many times checkScene has run (a scene source tells by it that nothing was shown since).
  std::uint64_t scenesChecked() const { return scenesChecked_; }
  /// Raised after every scene load with the new scene's index.
  Event<int> sceneLoaded;

  // Routines (used through Component::begin/stop).
  RoutineHandle beginRoutine(Component& owner, Routine r);
  void stopRoutine(RoutineHandle h);
  bool routineRunning(RoutineHandle h) const;
  std::size_t routineCount() const;

  // Table lookups behind ObjRef and Ref<T>.
  GameObject* objectAt(SlotId id) const;
  Component* componentAt(SlotId id) const;
  /// Cache hints for the table slots that objectAt / componentAt will read for `id`; they change nothing.
  void prefetchObjectSlot(SlotId id) const { objectSlots_.prefetch(id.index); }
  void prefetchComponentSlot(SlotId id) const { componentSlots_.prefetch(id.index); }
  std::size_t objectCount() const { return liveObjects_; }
  /// Objects marked for destruction and not yet destroyed (their subtrees not counted): while it is 0,
  /// no object reads as pending destruction, and systems may skip asking each one.
  std::size_t pendingDestroyCount() const { return pendingDestroys_; }

 private:
  friend class GameObject;
  friend class Component;
  friend class ClonePool;

  struct RoutineSlot {
    Routine::Handle handle;
    Component* owner = nullptr;
    std::uint64_t suspendedFrame = 0;
    double waited = 0.0;
    bool running = false;
    bool dead = true;
  };

  /// Makes this the engine of the run, whose tables the refs read (Ref.h).
  void makeCurrent();
  GameObject* newObject(std::string name, GameObject* parent, bool inScene);
  void registerComponent(GameObject& o, Component& c);
  void activateComponent(Component& c);    // becomes live
  void deactivateComponent(Component& c);  // stops being live
  void objectBecameActive(GameObject& o);
  void objectBecameInactive(GameObject& o);
  void wakeSubtree(GameObject& o);
  void runComponentLoad(GameObject& o);
  void killRoutinesOf(Component& c);
  void killRoutineSlot(std::uint32_t index);
  void resumeSlot(std::uint32_t index);
  /// `mayRecycle`: a clone of a recyclable template goes to the clone pool instead of being freed.
  void destroyNow(GameObject* o, bool mayRecycle = false);
  /// A clone of `t`, staged: from the clone pool when it holds one, else built.
  GameObject* makeClone(const Template& t);
  void destroyComponentNow(Component* c);
  void detach(GameObject* o);
  static void markInScene(GameObject& o);
  void doSceneLoad();
  void runStarts();
  void runPhysics();
  void runEveryFrame();
  void runRoutines();
  void endOfFrame();
  static void removeFromList(std::vector<Component*>& list, std::uint32_t& slot);
  static void compactList(std::vector<Component*>& list, bool everyFrame);

  std::vector<std::unique_ptr<EngineSystem>> systems_;  // in slot order
  std::array<EngineSystem*, static_cast<std::size_t>(SystemSlot::Count)> bySlot_{};
  PreferenceStore* prefs_ = nullptr;
  Vibration* vibration_ = nullptr;
  Analytics* analytics_ = nullptr;
  Random random_;
  Input input_;
  Time time_;
  double physicsAccumulator_ = 0.0;
  FramePhaseTimes phaseTimes_;

  SlotTable<std::unique_ptr<GameObject>> objectSlots_;
  SlotTable<Component*> componentSlots_;
  SlotTable<RoutineSlot> routineSlots_;
  std::size_t liveObjects_ = 0;
  std::size_t pendingDestroys_ = 0;
  std::uint64_t scenesChecked_ = 0;

  std::vector<GameObject*> roots_;
  std::vector<Component*> everyFrameList_;
  std::vector<Component*> physicsList_;
  bool everyFrameDirty_ = false;
  bool physicsDirty_ = false;
  std::vector<Component*> startQueue_;
  std::vector<ObjRef> destroyQueue_;
  struct DelayedDestroy {
    ObjRef object;
    double remaining;
  };
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<Ref<Component>> componentDestroyQueue_;
  std::vector<ObjRef> destroyScratch_;
  std::vector<Ref<Component>> componentDestroyScratch_;

  std::unique_ptr<ClonePool> clones_;
  std::unique_ptr<SceneSource> sceneSource_;
  int activeScene_ = -1;
  int pendingScene_ = -1;
};

#define BG_TEARDOWN_CAT2(a, b) a##b
#define BG_TEARDOWN_CAT(a, b) BG_TEARDOWN_CAT2(a, b)
/// Resets a class-wide `Ref` (a singleton's instance) when an engine is torn down; at namespace scope
/// in the class's source file: `BG_CLEAR_ON_TEARDOWN(GM::instance);`
#define BG_CLEAR_ON_TEARDOWN(var)                                                             \
  static const bool BG_TEARDOWN_CAT(bgClearOnTeardown_, __LINE__) = [] {                       \
    ::bg::Engine::registerTeardown([] { var = nullptr; });                                     \
    return true;                                                                               \
  }()

}  // namespace bg
