// Non-owning references to scene objects and components that know when their target is gone.
//
// Everything in a scene is owned by the engine's tables; all other holders keep an ObjRef or a Ref<T>.
// Reading one checks the slot's generation, so a reference to a destroyed target compares equal to
// nullptr ("none") and get() returns nullptr. Cheap to copy (8 bytes) and to check (one table read).
//
// The check is inline: the current engine's object and component tables keep the views below up to
// date (SlotTable::mirror), so a read is a bounds test, a generation compare and a load, with no call;
// refs are read thousands of times a frame.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/core/Handle.h"
#include "platform/core/SlotTable.h"

namespace bg {

class GameObject;
class Component;

namespace detail {
// The current engine's tables (empty while there is none), kept by the Engine.
extern SlotView<std::unique_ptr<GameObject>> gObjectView;
extern SlotView<Component*> gComponentView;
}  // namespace detail

/// The current engine's object behind `id`, or nullptr when stale, none or there is no engine.
inline GameObject* lookupObject(SlotId id) {
  const auto& v = detail::gObjectView;
  return v.current(id) ? v.values[id.index].get() : nullptr;
}
/// The current engine's component behind `id`, or nullptr when stale, none or there is no engine.
inline Component* lookupComponent(SlotId id) {
  const auto& v = detail::gComponentView;
  return v.current(id) ? v.values[id.index] : nullptr;
}

class ObjRef {
 public:
  ObjRef() = default;
  ObjRef(std::nullptr_t) {}
  ObjRef(const GameObject* o);
  explicit ObjRef(SlotId id) : id_(id) {}

  GameObject* get() const { return id_.isNone() ? nullptr : lookupObject(id_); }
  GameObject* operator->() const { return get(); }
  GameObject& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  friend bool operator==(const ObjRef& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const ObjRef& a, const ObjRef& b) { return a.get() == b.get(); }
  SlotId id() const { return id_; }

 private:
  SlotId id_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(const T* c);
  explicit Ref(SlotId id) : id_(id) {}

  T* get() const { return id_.isNone() ? nullptr : static_cast<T*>(lookupComponent(id_)); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  SlotId id() const { return id_; }

 private:
  SlotId id_;
};

}  // namespace bg
