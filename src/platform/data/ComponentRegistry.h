// The registry of component classes that level files may name, filled by static registrars:
//
//   // in UIManager.cpp
//   BG_COMPONENT(UIManager, f) { f.field("fadeInOutDuration", &UIManager::fadeInOutDuration); ... }
//
// Each registration names the class, records its field table and its invokable methods.
#pragma once

#include <map>
#include <new>
#include <vector>
#include <string>
#include <string_view>

#include "platform/core/ComponentType.h"
#include "platform/data/FieldTable.h"
#include "platform/data/MethodTable.h"

namespace bg {

class ComponentRegistry {
 public:
  static ComponentRegistry& instance();
  void add(ComponentType& t) { types_[t.name] = &t; }
  const ComponentType* find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second;
  }
  const std::map<std::string, ComponentType*, std::less<>>& types() const { return types_; }
  /// The method `Type.Method` (as scripts and callback lists spell it), or nullptr.
  const MethodEntry* findMethod(std::string_view type, std::string_view method) const;

 private:
  std::map<std::string, ComponentType*, std::less<>> types_;
};

/// Destroys `c` and constructs a T anew in its storage, with its fields' and kept buffers' storage carried
/// over (FieldTable::carry); returns the new object. Out of memory while constructing it cannot be
/// undone halfway: it ends the program, as any failed allocation in a frame does.
template <class T>
Component* renewInPlace(Component& c) noexcept {
  struct Renew {
    T* at;
    T* fresh = nullptr;
    static void run(void* self) {
      auto& r = *static_cast<Renew*>(self);
      r.at->~T();
      r.fresh = ::new (static_cast<void*>(r.at)) T();
    }
  } renew{static_cast<T*>(&c)};
  componentType<T>().fields->carry(&c, FieldTable::Inner{&Renew::run, &renew});
  return renew.fresh;
}

template <class T>
struct ComponentRegistrar {
  template <class Describe>
  ComponentRegistrar(const char* name, Describe describe) {
    ComponentType& t = componentType<T>();
    t.name = name;
    static FieldTable fields;
    static MethodTable methods;
    Fields<T> f(fields, &methods);
    describe(f);
    t.fields = &fields;
    t.methods = &methods;
    if constexpr (std::is_default_constructible_v<T>) {
      if (fields.copyable()) {
        t.renew = &renewInPlace<T>;
        t.copyFields = [](Component& to, const Component& from, const IdRemap& ids) {
          fields.copy(static_cast<Component*>(&to), static_cast<const Component*>(&from), ids);
        };
      }
    }
    ComponentRegistry::instance().add(t);
  }
};

#define BG_COMPONENT_CAT2(a, b) a##b
#define BG_COMPONENT_CAT(a, b) BG_COMPONENT_CAT2(a, b)
/// Registers component class T under its own name; the block that follows describes its fields.
#define BG_COMPONENT(T, f)                                                                       \
  static void BG_COMPONENT_CAT(bgDescribe_, T)(::bg::Fields<T> & f);                              \
  static const ::bg::ComponentRegistrar<T> BG_COMPONENT_CAT(bgRegistrar_, T){#T, &BG_COMPONENT_CAT(bgDescribe_, T)}; \
  static void BG_COMPONENT_CAT(bgDescribe_, T)(::bg::Fields<T> & f)

}  // namespace bg
