// Scene objects: a name, a tag, a layer, an active flag, a transform and a list of components, in a
// tree of parents and children.
//
// Conventions: +X right, +Y up, +Z forward (the renderer maps this to the screen); Euler angles are in
// degrees and apply Z, then X, then Y (yaw last), as level designers are used to. World values are
// derived from the parent chain on request; trees are shallow, so this costs a few matrix products, and
// a root's world values are its local ones, read without a call (most movers are roots).
// Objects are created and destroyed only through the Engine, which owns them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "platform/core/Handle.h"
#include "platform/core/Ref.h"

namespace bg {

class Engine;

class alignas(64) GameObject {
 public:
  GameObject(Engine& engine, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Engine& engine() const { return *engine_; }
  SlotId id() const { return id_; }
  ObjRef ref() const { return ObjRef(id_); }

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void setLayer(int l) { layer_ = l; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Activates or deactivates this object; deactivation disables the components of the whole subtree
  /// and ends the routines begun on them.
  void setActive(bool on);
  /// Marked for destruction at the end of this frame (or later, with a delay).
  bool pendingDestroy() const { return pendingDestroy_; }
  /// Marked to survive scene loads (roots only).
  bool survivesLoad() const { return survives_; }

  // Transform, local.
  const glm::vec3& localPosition() const { return localPosition_; }
  void setLocalPosition(const glm::vec3& p);
  const glm::quat& localRotation() const { return localRotation_; }
  void setLocalRotation(const glm::quat& q);
  const glm::vec3& localScale() const { return localScale_; }
  void setLocalScale(const glm::vec3& s);
  glm::vec3 localEulerAngles() const;
  void setLocalEulerAngles(const glm::vec3& degrees);

  // Transform, world.
  glm::vec3 position() const { return parent_ ? positionUnderParent() : localPosition_; }
  void setPosition(const glm::vec3& p) {
    if (parent_)
      setPositionUnderParent(p);
    else
      localPosition_ = p;
  }
  glm::quat rotation() const { return parent_ ? rotationUnderParent() : localRotation_; }
  void setRotation(const glm::quat& q);
  glm::vec3 eulerAngles() const;
  void setEulerAngles(const glm::vec3& degrees);
  glm::vec3 lossyScale() const;
  glm::mat4 localToWorld() const;
  glm::mat4 worldToLocal() const;
  glm::vec3 transformPoint(const glm::vec3& local) const;
  glm::vec3 inverseTransformPoint(const glm::vec3& world) const;
  glm::vec3 forward() const;
  glm::vec3 up() const;
  glm::vec3 right() const;
  /// Rotates about this object's own axes by `degrees` (Euler, Z then X then Y).
  void rotateLocal(const glm::vec3& degrees);
  /// Turns the object so its forward axis points at `target`, with `worldUp` as the up hint.
  void lookAt(const glm::vec3& target, const glm::vec3& worldUp = {0, 1, 0});

  // Hierarchy.
  GameObject* parent() const { return parent_; }
  /// Moves this object under `p` (nullptr: to the root list of its scene), keeping its world pose when
  /// `keepWorld` is set.
  void setParent(GameObject* p, bool keepWorld = true);
  std::size_t childCount() const { return children_.size(); }
  GameObject* child(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  const std::vector<GameObject*>& children() const { return children_; }
  std::size_t siblingIndex() const;
  /// Moves this object to position `i` among its siblings (past the end: to the end); lists laid out by
  /// sibling order follow it.
  void setSiblingIndex(std::size_t i);
  /// The descendant at `path` ("A/B/C", relative to this object), or nullptr.
  GameObject* find(std::string_view path) const;
  /// Path from the scene root, "Parent/Child".
  std::string path() const;

  // Components.
  template <class T>
  T* add();
  /// Adds a component created elsewhere (the loader); `type` must match it.
  Component* addComponent(std::unique_ptr<Component> c, const ComponentType& type);
  template <class T>
  T* get() const;
  template <class T>
  T* getInChildren(bool includeInactive = false) const;
  template <class T>
  T* getInParent() const;
  Component* getByType(const ComponentType& type) const;
  Component* getByName(std::string_view typeName) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  /// How many of the components override a trigger hook: trigger pairs skip an object without any.
  std::uint32_t triggerListenerCount() const { return triggerListeners_; }
  /// How many of the components override the trigger hook `hook` (one TriggerHook bit).
  std::uint32_t triggerHearerCount(std::uint8_t hook) const { return triggerHearers_[TriggerHook::indexOf(hook)]; }
  /// The TriggerHook bits some component here overrides: an event of any other kind has nobody to reach.
  std::uint8_t triggerHooks() const {
    return (triggerHearers_[0] ? TriggerHook::kExit : 0) | (triggerHearers_[1] ? TriggerHook::kEntry : 0) |
           (triggerHearers_[2] ? TriggerHook::kStay : 0);
  }

 private:
  friend class Engine;
  friend class Component;
  friend class ClonePool;
  void refreshActive(bool parentActive);
  // The world values of an object with a parent (the inline accessors above take the root's path).
  glm::vec3 positionUnderParent() const;
  void setPositionUnderParent(const glm::vec3& p);
  glm::quat rotationUnderParent() const;
  /// Translation, rotation and scale of this object alone, relative to its parent.
  glm::mat4 localMatrix() const;
  /// Counts a component of `type` coming onto (`on`) or leaving the object among its trigger listeners.
  void countTriggerListener(const ComponentType& type, bool on);
  // What a frame reads of an object (its pose, its parent, whether it is active, who hears its triggers)
  // comes first, on the object's first cache line; names, tags and the lists after it.
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localPosition_{0.0f};
  glm::vec3 localScale_{1.0f};
  GameObject* parent_ = nullptr;
  Engine* engine_;
  std::uint32_t triggerListeners_ = 0;  // beside the transform: read where the pose is read
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool pendingDestroy_ = false;
  bool survives_ = false;
  std::array<std::uint32_t, TriggerHook::kCount> triggerHearers_{};  // by TriggerHook::indexOf
  bool inScene_ = false;  // created into the scene (not a template being built)
  int layer_ = 0;
  SlotId id_;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<GameObject*> children_;
  std::uint64_t cloneOf_ = 0;  // the root of a clone of the template with this serial (0: not a clone)
  std::string name_;
  std::string tag_ = "Untagged";
};

/// Quaternion from Euler degrees, applied Z, then X, then Y.
glm::quat eulerToQuat(const glm::vec3& degrees);
/// Euler degrees (each in [0, 360)) of a rotation, the inverse of eulerToQuat.
glm::vec3 quatToEuler(const glm::quat& q);
/// The rotation whose forward (+Z) is `forward` and whose up is as close to `up` as it can be.
glm::quat lookRotation(const glm::vec3& forward, const glm::vec3& up = {0, 1, 0});

template <class T>
T* GameObject::add() {
  auto c = std::make_unique<T>();
  T* raw = c.get();
  addComponent(std::move(c), componentType<T>());
  return raw;
}

template <class T>
T* GameObject::get() const {
  for (auto& c : components_) {
    if (c->destroyed_) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  }
  return nullptr;
}

template <class T>
T* GameObject::getInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (auto* t = get<T>()) return t;
  for (auto* ch : children_) {
    if (auto* t = ch->getInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <class T>
T* GameObject::getInParent() const {
  for (const GameObject* o = this; o; o = o->parent_) {
    if (auto* t = o->get<T>()) return t;
  }
  return nullptr;
}

}  // namespace bg
