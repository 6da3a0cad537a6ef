// Components: the behaviour attached to scene objects.
//
// The engine calls the hooks below at fixed moments of the frame (see Engine.h for the order):
//   atLoad        once, when the object is first active in the scene (at scene load or clone, or later
//                 when an inactive object is first activated)
//   whenEnabled   each time the component becomes enabled on an active object
//   atFirstFrame  once, before the component's first everyFrame; may begin a routine
//   everyFrame    each frame while enabled on an active object
//   physicsStep   each 0.02 s physics step while enabled on an active object
//   triggerEntry / triggerStay / triggerExit   trigger pairs of a collider of this object (physics)
//   whenDisabled  each time it stops being enabled-and-active, and before destruction
// Only components whose class overrides everyFrame or physicsStep are visited for them, so asleep
// objects cost nothing per frame; trigger pairs likewise go only to classes that override a trigger hook.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace bg {

class Engine;
class Collider;
class GameObject;
struct ComponentType;

class Component {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  virtual void atLoad() {}
  virtual void whenEnabled() {}
  virtual void atFirstFrame() {}
  virtual void everyFrame() {}
  virtual void physicsStep() {}
  virtual void triggerEntry(Collider& /*other*/) {}
  virtual void triggerStay(Collider& /*other*/) {}
  virtual void triggerExit(Collider& /*other*/) {}
  virtual void whenDisabled() {}

  GameObject& gameObject() const { return *object_; }
  Engine& engine() const;
  /// The registered type name ("UIManager"); empty for unregistered types.
  std::string_view typeName() const;
  const ComponentType* type() const { return type_; }

  bool enabled() const { return enabled_; }
  /// Enables or disables this component alone; its routines keep running.
  void setEnabled(bool on);
  /// Enabled and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const;

  /// Begins `r` on this component: its first step runs inside this call.
  RoutineHandle begin(Routine r);
  /// Stops a routine begun on this component; a finished or none handle is ignored.
  void stop(RoutineHandle h);
  /// Stops every routine begun on this component.
  void stopAll();

  SlotId id() const { return id_; }

 private:
  friend class Engine;
  friend class GameObject;
  friend class ClonePool;
  GameObject* object_ = nullptr;
  const ComponentType* type_ = nullptr;
  SlotId id_;
  bool enabled_ = true;
  bool live_ = false;        // currently counted as enabled-and-active (whenEnabled was sent)
  bool loaded_ = false;      // atLoad has run
  bool started_ = false;     // atFirstFrame has run
  bool startQueued_ = false;
  bool destroyed_ = false;
  std::uint32_t everyFrameSlot_ = UINT32_MAX;
  std::uint32_t physicsSlot_ = UINT32_MAX;
  std::vector<std::uint32_t> routines_;  // scheduler slots of routines begun here
};

template <class T>
Ref<T>::Ref(const T* c) : id_(c ? static_cast<const Component*>(c)->id() : SlotId{}) {}

/// Hook flags of a component class, found at compile time from which hooks it overrides.
template <class T>
constexpr bool overridesEveryFrame() {
  return !std::is_same_v<decltype(&T::everyFrame), decltype(&Component::everyFrame)>;
}
template <class T>
constexpr bool overridesPhysicsStep() {
  return !std::is_same_v<decltype(&T::physicsStep), decltype(&Component::physicsStep)>;
}
/// The trigger hooks a class may override, as bits: a pair's event goes only to objects with a hearer.
struct TriggerHook {
  static constexpr std::uint8_t kExit = 1, kEntry = 2, kStay = 4;
  static constexpr int kCount = 3;
  /// 0 for kExit, 1 for kEntry, 2 for kStay.
  static constexpr int indexOf(std::uint8_t hook) { return hook == kExit ? 0 : hook == kEntry ? 1 : 2; }
};
/// The TriggerHook bits of the hooks T overrides.
template <class T>
constexpr std::uint8_t triggerHooksOf() {
  return (std::is_same_v<decltype(&T::triggerExit), decltype(&Component::triggerExit)> ? 0 : TriggerHook::kExit) |
         (std::is_same_v<decltype(&T::triggerEntry), decltype(&Component::triggerEntry)> ? 0 : TriggerHook::kEntry) |
         (std::is_same_v<decltype(&T::triggerStay), decltype(&Component::triggerStay)> ? 0 : TriggerHook::kStay);
}
template <class T>
constexpr bool overridesTriggers() {
  return triggerHooksOf<T>() != 0;
}

}  // namespace bg
