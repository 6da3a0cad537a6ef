// What the engine knows of a component class: its registered name, how to make one, which per-frame
// hooks it overrides, (for the data layer) its field table and invokable methods, and how a recycled
// clone's component of the class is made fresh again (ClonePool.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace bg {

class FieldTable;
class MethodTable;

/// Turns the ids a template's prototype holds into those of a clone made from it (ClonePool.h); an id of
/// nothing in the prototype comes back as it was.
class IdRemap {
 public:
  virtual SlotId object(SlotId id) const = 0;
  virtual SlotId component(SlotId id) const = 0;

 protected:
  ~IdRemap() = default;
};

struct ComponentType {
  std::string name;
  std::type_index index = typeid(void);
  bool hasEveryFrame = false;
  bool hasPhysicsStep = false;
  bool hasTriggers = false;  ///< overrides triggerEntry, triggerStay or triggerExit
  std::uint8_t triggerHooks = 0;  ///< TriggerHook bits of the trigger hooks it overrides
  std::function<std::unique_ptr<Component>()> create;
  FieldTable* fields = nullptr;    ///< set when the class describes level-design fields
  MethodTable* methods = nullptr;  ///< set when the class offers invokable methods
  /// Destroys `c` (of this class, its hooks and systems done with it) and constructs a new one in its
  /// storage, keeping the buffers of its fields; returns the new one. Set, with copyFields, for classes
  /// whose clones can be recycled. The engine's own bookkeeping of the component is the caller's.
  Component* (*renew)(Component& c) = nullptr;
  /// Copies the level-design fields of `from` into `to`, both of this class, references turned by `ids`.
  std::function<void(Component& to, const Component& from, const IdRemap& ids)> copyFields;
  bool recyclable() const { return renew && copyFields; }
};

/// The one ComponentType of class T (created on first use, named at registration).
template <class T>
ComponentType& componentType() {
  static ComponentType t = [] {
    ComponentType c;
    c.index = typeid(T);
    c.hasEveryFrame = overridesEveryFrame<T>();
    c.hasPhysicsStep = overridesPhysicsStep<T>();
    c.hasTriggers = overridesTriggers<T>();
    c.triggerHooks = triggerHooksOf<T>();
    if constexpr (std::is_default_constructible_v<T>) c.create = [] { return std::make_unique<T>(); };
    return c;
  }();
  return t;
}

}  // namespace bg
