#include "platform/core/ClonePool.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace bg {

namespace {

bool idLess(const std::pair<SlotId, std::uint32_t>& a, const std::pair<SlotId, std::uint32_t>& b) {
  return a.first.index != b.first.index ? a.first.index < b.first.index : a.first.generation < b.first.generation;
}

// The place of `id` in the tree order of the prototype, or -1 when it names nothing of it.
long placeOf(const std::vector<std::pair<SlotId, std::uint32_t>>& sorted, SlotId id) {
  if (id.isNone()) return -1;
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), std::make_pair(id, 0u), idLess);
  return it != sorted.end() && it->first == id ? static_cast<long>(it->second) : -1;
}

// Same shape: the same component classes in the same order on each object, and the same children.
bool sameShape(const GameObject& a, const GameObject& proto) {
  const auto& ca = a.components();
  const auto& cp = proto.components();
  if (ca.size() != cp.size() || a.childCount() != proto.childCount()) return false;
  for (std::size_t i = 0; i < ca.size(); ++i)
    if (ca[i]->type() != cp[i]->type()) return false;
  for (std::size_t i = 0; i < a.childCount(); ++i)
    if (!sameShape(*a.child(i), *proto.child(i))) return false;
  return true;
}

}  // namespace

class ClonePool::Remap final : public IdRemap {
 public:
  Remap(const Pool& p, const std::vector<SlotId>& objects, const std::vector<SlotId>& components)
      : pool_(p), objects_(objects), components_(components) {}
  SlotId object(SlotId id) const override {
    const long at = placeOf(pool_.objectIds, id);
    return at < 0 ? id : objects_[static_cast<std::size_t>(at)];
  }
  SlotId component(SlotId id) const override {
    const long at = placeOf(pool_.componentIds, id);
    return at < 0 ? id : components_[static_cast<std::size_t>(at)];
  }

 private:
  const Pool& pool_;
  const std::vector<SlotId>& objects_;
  const std::vector<SlotId>& components_;
};

ClonePool::ClonePool(Engine& engine) : engine_(engine) {}

ClonePool::~ClonePool() { clear(); }

ClonePool::Pool* ClonePool::find(std::uint64_t serial) {
  for (Pool& p : pools_)
    if (p.serial == serial) return &p;
  return nullptr;
}

const ClonePool::Pool* ClonePool::find(std::uint64_t serial) const {
  for (const Pool& p : pools_)
    if (p.serial == serial) return &p;
  return nullptr;
}

void ClonePool::inOrder(GameObject& root, std::vector<GameObject*>& out) {
  out.push_back(&root);
  for (GameObject* c : root.children_) inOrder(*c, out);
}

bool ClonePool::prepare(const Template& t) {
  if (const Pool* p = find(t.serial())) return p->recycled;
  pools_.emplace_back();
  Pool& p = pools_.back();
  p.serial = t.serial();
  makePrototype(p, t);
  return p.recycled;
}

void ClonePool::makePrototype(Pool& p, const Template& t) {
  GameObject* root = t.build(engine_);
  if (!root) return;
  order_.clear();
  inOrder(*root, order_);
  bool recycled = true;
  for (GameObject* o : order_)
    for (const auto& c : o->components_) recycled = recycled && c->type_ && c->type_->recyclable();
  if (!recycled) {
    engine_.destroyImmediate(root);
    return;
  }
  // Its ids, listed before they go: the references its fields hold are these.
  std::uint32_t component = 0;
  for (std::uint32_t i = 0; i < order_.size(); ++i) {
    GameObject* o = order_[i];
    p.objectIds.emplace_back(o->id_, i);
    for (const auto& c : o->components_) p.componentIds.emplace_back(c->id_, component++);
  }
  std::sort(p.objectIds.begin(), p.objectIds.end(), idLess);
  std::sort(p.componentIds.begin(), p.componentIds.end(), idLess);
  // Out of the engine's tables, so that no handle, lookup or walk can ever reach it.
  for (GameObject* o : order_) {
    for (const auto& c : o->components_) {
      engine_.componentSlots_[c->id_.index] = nullptr;
      engine_.componentSlots_.release(c->id_.index);
    }
    p.prototype.push_back(std::move(engine_.objectSlots_[o->id_.index]));
    engine_.objectSlots_.release(o->id_.index);
    --engine_.liveObjects_;
  }
  p.recycled = true;
}

bool ClonePool::fits(const GameObject& root) const {
  const Pool* p = find(root.cloneOf_);
  return p && p->recycled && !p->prototype.empty() && sameShape(root, *p->prototype.front());
}

void ClonePool::keep(GameObject& root) {
  Pool& p = *find(root.cloneOf_);
  order_.clear();
  inOrder(root, order_);
  // The slots go stale first, as when an object is freed: nothing looks the old clone up again.
  for (GameObject* o : order_) {
    p.kept.push_back(std::move(engine_.objectSlots_[o->id_.index]));
    engine_.objectSlots_.release(o->id_.index);
    --engine_.liveObjects_;
  }
  for (GameObject* o : order_)
    for (auto& owned : o->components_) renew(owned);
}

void ClonePool::renew(std::unique_ptr<Component>& owned) {
  Component* old = owned.get();
  GameObject* object = old->object_;
  const ComponentType* type = old->type_;
  // The routine list is empty by now (its routines ended); its storage is kept for the new one.
  std::vector<std::uint32_t> routines = std::move(old->routines_);
  routines.clear();
  owned.release();
  Component* fresh = type->renew(*old);
  owned.reset(fresh);
  fresh->object_ = object;
  fresh->type_ = type;
  fresh->routines_ = std::move(routines);
}

bool ClonePool::park(std::unique_ptr<Component>& owned, std::uint32_t place) {
  // One added in code may be of a class that cannot be made fresh; the clone will not fit then anyway.
  if (!owned->type_ || !owned->type_->recyclable()) return false;
  GameObject* root = &owned->gameObject();
  while (root && root->cloneOf_ == 0) root = root->parent_;
  const Pool* p = root ? find(root->cloneOf_) : nullptr;
  if (!p || !p->recycled) return false;
  renew(owned);
  parked_.push_back({owned->object_, place, std::move(owned)});
  return true;
}

void ClonePool::reclaim(GameObject& root) {
  // Latest first: each goes back where it was when it left, in front of those that left after it.
  for (std::size_t i = parked_.size(); i-- > 0;) {
    Parked& p = parked_[i];
    const GameObject* up = p.object;
    while (up && up != &root) up = up->parent_;
    if (!up) continue;
    auto& list = p.object->components_;
    // Its leaving took it off the object's count of trigger listeners; coming back puts it on again.
    if (p.component->type_) p.object->countTriggerListener(*p.component->type_, true);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(p.place, list.size())),
                std::move(p.component));
    parked_.erase(parked_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

GameObject* ClonePool::take(const Template& t) {
  Pool* found = find(t.serial());
  if (!found || !found->recycled || found->kept.empty()) return nullptr;
  Pool& p = *found;
  const std::size_t n = p.prototype.size();
  const std::size_t first = p.kept.size() - n;
  newObjects_.clear();
  newComponents_.clear();
  for (std::size_t i = 0; i < n; ++i) {
    GameObject& o = *p.kept[first + i];
    const GameObject& proto = *p.prototype[i];
    const std::uint32_t slot = engine_.objectSlots_.acquire();
    engine_.objectSlots_[slot] = std::move(p.kept[first + i]);
    o.id_ = engine_.objectSlots_.id(slot);
    ++engine_.liveObjects_;
    newObjects_.push_back(o.id_);
    o.name_ = proto.name_;
    o.tag_ = proto.tag_;
    o.layer_ = proto.layer_;
    o.activeSelf_ = proto.activeSelf_;
    o.activeInHierarchy_ = false;
    o.pendingDestroy_ = false;
    o.survives_ = false;
    o.inScene_ = false;
    o.cloneOf_ = 0;
    o.localPosition_ = proto.localPosition_;
    o.localRotation_ = proto.localRotation_;
    o.localScale_ = proto.localScale_;
    if (i == 0) o.parent_ = nullptr;
    for (std::size_t k = 0; k < o.components_.size(); ++k) {
      Component& c = *o.components_[k];
      const std::uint32_t cs = engine_.componentSlots_.acquire();
      engine_.componentSlots_[cs] = &c;
      c.id_ = engine_.componentSlots_.id(cs);
      c.enabled_ = proto.components_[k]->enabled_;
      newComponents_.push_back(c.id_);
    }
  }
  // Every id of the clone is known now: the references copied from the prototype can be turned.
  const Remap remap(p, newObjects_, newComponents_);
  GameObject* root = engine_.objectSlots_[newObjects_.front().index].get();
  for (std::size_t i = 0; i < n; ++i) {
    GameObject& o = *engine_.objectSlots_[newObjects_[i].index];
    const GameObject& proto = *p.prototype[i];
    for (std::size_t k = 0; k < o.components_.size(); ++k)
      o.components_[k]->type_->copyFields(*o.components_[k], *proto.components_[k], remap);
  }
  p.kept.resize(first);
  return root;
}

void ClonePool::clear() {
  parked_.clear();
  pools_.clear();
}

std::size_t ClonePool::kept() const {
  std::size_t n = 0;
  for (const Pool& p : pools_)
    if (!p.prototype.empty()) n += p.kept.size() / p.prototype.size();
  return n;
}

}  // namespace bg
