// What the engine knows of a component class: its registered name, how to make one, which per-frame
// hooks it overrides, and (for the data layer) its field table and invokable methods.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>

#include "platform/core/Component.h"

namespace bg {

class FieldTable;
class MethodTable;

struct ComponentType {
  std::string name;
  std::type_index index = typeid(void);
  bool hasEveryFrame = false;
  bool hasPhysicsStep = false;
  bool hasTriggers = false;  ///< overrides triggerEntry, triggerStay or triggerExit
  std::function<std::unique_ptr<Component>()> create;
  FieldTable* fields = nullptr;    ///< set when the class describes level-design fields
  MethodTable* methods = nullptr;  ///< set when the class offers invokable methods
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
    if constexpr (std::is_default_constructible_v<T>) c.create = [] { return std::make_unique<T>(); };
    return c;
  }();
  return t;
}

}  // namespace bg
