/*
 * Keeps the scene tree's transforms, activity flags and component lists. Only local position,
 * rotation and scale are stored: world values are worked out from the parent chain on each call,
 * with nothing cached, and world setters convert back to local values through the parent. Root
 * objects sit in the engine's list and the others in their parent's, so sibling order is read from
 * one of the two. Changes to activity or parent are passed to the engine only once the object is
 * in the scene.
 */
#include "platform/core/GameObject.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "platform/core/Engine.h"

namespace bg {

// A null object gives the default id, whose generation 0 reads as none.
ObjRef::ObjRef(const GameObject* o) : id_(o ? o->id() : SlotId{}) {}

GameObject::GameObject(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::setActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  if (inScene_) engine_->objectBecameActive(*this);  // re-evaluates the subtree either way
}

void GameObject::setLocalPosition(const glm::vec3& p) { localPosition_ = p; }
// Normalised because the matrix conversion assumes a unit quaternion; any other length would
// distort the matrix.
void GameObject::setLocalRotation(const glm::quat& q) { localRotation_ = glm::normalize(q); }
void GameObject::setLocalScale(const glm::vec3& s) { localScale_ = s; }
glm::vec3 GameObject::localEulerAngles() const { return quatToEuler(localRotation_); }
void GameObject::setLocalEulerAngles(const glm::vec3& d) { localRotation_ = eulerToQuat(d); }

// Inlined into the walk below (only this file uses it): no call and no matrix returned through memory
// per object.
[[gnu::always_inline]] inline glm::mat4 GameObject::localMatrix() const {
  // Translation, rotation and scale written straight into the matrix: the same numbers as multiplying
  // the three matrices out (every other term of those products is a zero), at a tenth of the work,
  // which matters because colliders and flights ask for it every step.
  glm::mat4 m = glm::mat4_cast(localRotation_);
  // Scaling the columns, not the rows, applies scale before rotation, so it stretches along the
  // object's own axes.
  m[0] *= localScale_.x;
  m[1] *= localScale_.y;
  m[2] *= localScale_.z;
  m[3] = glm::vec4(localPosition_, 1.0f);
  return m;
}

glm::mat4 GameObject::localToWorld() const {
  // Multiplied from the root down, as nesting the calls would: the same products in the same order,
  // hence the same bits, without a call and a returned matrix per level. A chain deeper than any tree
  // of this game takes the nested path for its upper part. Out of line, so that a root (most movers)
  // pays nothing for the walk's stack.
  auto walk = [this]() __attribute__((noinline)) {
    constexpr int kChain = 16;
    const GameObject* chain[kChain];
    int n = 0;
    const GameObject* top = this;
    for (; top && n < kChain; top = top->parent_) chain[n++] = top;
    // chain[0] is this object and chain[n - 1] the highest ancestor gathered. With 19 ancestors,
    // the array takes 16 objects and `top` is the 17th, whose own call covers the remaining four.
    glm::mat4 m = top ? top->localToWorld() * chain[n - 1]->localMatrix() : chain[n - 1]->localMatrix();
    for (int i = n - 2; i >= 0; --i) m = m * chain[i]->localMatrix();
    return m;
  };
  return parent_ ? walk() : localMatrix();
}

glm::mat4 GameObject::worldToLocal() const { return glm::inverse(localToWorld()); }

glm::vec3 GameObject::transformPoint(const glm::vec3& local) const {
  return glm::vec3(localToWorld() * glm::vec4(local, 1.0f));
}

glm::vec3 GameObject::inverseTransformPoint(const glm::vec3& world) const {
  return glm::vec3(worldToLocal() * glm::vec4(world, 1.0f));
}

// Needs a parent: the inline accessor in the header handles roots before calling this.
glm::vec3 GameObject::positionUnderParent() const { return parent_->transformPoint(localPosition_); }

void GameObject::setPositionUnderParent(const glm::vec3& p) { localPosition_ = parent_->inverseTransformPoint(p); }

glm::quat GameObject::rotationUnderParent() const { return glm::normalize(parent_->rotation() * localRotation_); }

void GameObject::setRotation(const glm::quat& q) {
  // Takes the parent's rotation off the left: under a parent turned 90 degrees about Y, a wanted
  // world yaw of 120 is stored as 30.
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

glm::vec3 GameObject::eulerAngles() const { return quatToEuler(rotation()); }
void GameObject::setEulerAngles(const glm::vec3& d) { setRotation(eulerToQuat(d)); }

// A plain product per axis that ignores rotation, so it is only approximate when a rotated child
// sits under an unevenly scaled parent.
glm::vec3 GameObject::lossyScale() const {
  return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

glm::vec3 GameObject::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 GameObject::up() const { return rotation() * glm::vec3(0, 1, 0); }
glm::vec3 GameObject::right() const { return rotation() * glm::vec3(1, 0, 0); }

void GameObject::rotateLocal(const glm::vec3& degrees) {
  // Multiplying on the right turns about the object's own axes; on the left it would turn about
  // the parent's.
  localRotation_ = glm::normalize(localRotation_ * eulerToQuat(degrees));
}

void GameObject::lookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  glm::vec3 d = target - position();
  // Closer than about a millionth of a unit there is no usable direction, so the rotation stays as
  // it is.
  if (glm::dot(d, d) < 1e-12f) return;
  setRotation(lookRotation(d, worldUp));
}

void GameObject::setParent(GameObject* p, bool keepWorld) {
  if (p == parent_ || p == this) return;
  for (GameObject* a = p; a; a = a->parent_)
    if (a == this) return;  // would make a cycle
  // The world pose must be read before parent_ changes, since it is derived from the old chain.
  const glm::vec3 wp = position();
  const glm::quat wr = rotation();
  const glm::vec3 ws = lossyScale();
  engine_->detach(this);
  parent_ = p;
  if (p) {
    p->children_.push_back(this);
  } else if (inScene_) {
    engine_->roots_.push_back(this);
  }
  if (keepWorld) {
    // These setters already work through the new parent_, so they must follow the relinking.
    setPosition(wp);
    setRotation(wr);
    const glm::vec3 ps = p ? p->lossyScale() : glm::vec3(1.0f);
    // World scale 6 under a parent scaled 2 gives a local 3. A zero parent axis cannot be divided
    // out, so the world value is kept as the local one.
    localScale_ = glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                            ps.z != 0 ? ws.z / ps.z : ws.z);
  }
  if (inScene_) engine_->objectBecameActive(*this);
}

std::size_t GameObject::siblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : engine_->roots_;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == this) return i;
  // Also the answer for an object in no list, so 0 does not prove it is the first sibling.
  return 0;
}

void GameObject::setSiblingIndex(std::size_t i) {
  auto& list = parent_ ? parent_->children_ : engine_->roots_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;  // a template being built is in no list yet
  list.erase(it);
  // The index counts the list without this object: moving A to 2 in A, B, C, D gives B, C, A, D.
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(i, list.size())), this);
}

// An empty path returns this object. The first live child with a matching name is taken at each
// level, without backtracking to a later sibling of the same name.
GameObject* GameObject::find(std::string_view path) const {
  const GameObject* cur = this;
  while (!path.empty() && cur) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (auto* c : cur->children_) {
      if (c->name_ == part && !c->pendingDestroy_) {
        next = c;
        break;
      }
    }
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<GameObject*>(cur);
}

std::string GameObject::path() const {
  if (!parent_) return name_;
  return parent_->path() + "/" + name_;
}

Component* GameObject::addComponent(std::unique_ptr<Component> c, const ComponentType& type) {
  Component* raw = c.get();
  raw->object_ = this;
  raw->type_ = &type;
  components_.push_back(std::move(c));
  countTriggerListener(type, true);
  engine_->registerComponent(*this, *raw);
  if (inScene_ && activeInHierarchy_) {
    raw->loaded_ = true;
    raw->atLoad();
    // Checked again after atLoad, which may have disabled or destroyed the component, made it live
    // already, or deactivated the object.
    if (raw->enabled_ && !raw->live_ && !raw->destroyed_ && activeInHierarchy_)
      engine_->activateComponent(*raw);
  }
  return raw;
}

void GameObject::countTriggerListener(const ComponentType& type, bool on) {
  if (!type.hasTriggers) return;
  auto count = [on](std::uint32_t& n) { n = on ? n + 1 : n - 1; };
  // Counted once per component, then once per hook: a mask of binary 101 adds one here and one
  // each to hearers 0 and 2. Removal must mirror an earlier add, as the counters are unsigned.
  count(triggerListeners_);
  for (int i = 0; i < TriggerHook::kCount; ++i)
    if (type.triggerHooks & (1u << i)) count(triggerHearers_[static_cast<std::size_t>(i)]);
}

// Matches the exact type descriptor by address, unlike get<T>(), which also accepts derived
// classes.
Component* GameObject::getByType(const ComponentType& type) const {
  for (auto& c : components_)
    if (!c->destroyed_ && c->type_ == &type) return c.get();
  return nullptr;
}

Component* GameObject::getByName(std::string_view typeName) const {
  for (auto& c : components_)
    if (!c->destroyed_ && c->type_ && c->type_->name == typeName) return c.get();
  return nullptr;
}

void GameObject::refreshActive(bool parentActive) {
  // Set before the recursion, because the children take it as their parent's state.
  activeInHierarchy_ = parentActive && activeSelf_;
  for (auto* c : children_) c->refreshActive(activeInHierarchy_);
}

glm::quat eulerToQuat(const glm::vec3& d) {
  const glm::vec3 r = glm::radians(d);
  // The rightmost factor acts first, giving Z, then X, then Y; quatToEuler must extract in the
  // matching order.
  return glm::normalize(glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
                        glm::angleAxis(r.z, glm::vec3(0, 0, 1)));
}

glm::vec3 quatToEuler(const glm::quat& q) {
  float y = 0, x = 0, z = 0;
  glm::extractEulerAngleYXZ(glm::mat4_cast(glm::normalize(q)), y, x, z);
  auto wrap = [](float rad) {
    float deg = glm::degrees(rad);
    // fmod keeps the sign, so -90 becomes 270 in the next step. A tiny negative such as -0.0001
    // would land just under 360 and is snapped to 0.
    deg = std::fmod(deg, 360.0f);
    if (deg < 0) deg += 360.0f;
    if (deg >= 359.9995f) deg = 0.0f;
    return deg;
  };
  return {wrap(x), wrap(y), wrap(z)};
}

glm::quat lookRotation(const glm::vec3& forward, const glm::vec3& up) {
  const float len = glm::length(forward);
  if (len < 1e-9f) return glm::quat(1, 0, 0, 0);
  const glm::vec3 f = forward / len;
  glm::vec3 r = glm::cross(up, f);
  if (glm::dot(r, r) < 1e-12f) r = glm::cross(glm::vec3(0, 0, 1), f);  // looking straight up or down
  // Reached when forward and up both lie along Z, where the previous fallback also vanishes.
  if (glm::dot(r, r) < 1e-12f) r = glm::vec3(1, 0, 0);
  r = glm::normalize(r);
  // Already unit length, since f and r are perpendicular unit vectors.
  const glm::vec3 u = glm::cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

}  // namespace bg
