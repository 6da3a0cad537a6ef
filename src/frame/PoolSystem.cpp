#include "frame/PoolSystem.h"

#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"

namespace bg {

Ref<PoolSystem> PoolSystem::instance;
std::vector<ObjRef> PoolSystem::strays_;

BG_COMPONENT(PoolSystem, f) { f.field("pools", &PoolSystem::pools); }

namespace {
const bool kTeardown = [] {
  Engine::registerTeardown([] {
    PoolSystem::instance = nullptr;
    PoolSystem::forgetStrays();
  });
  return true;
}();

bool inside(const GameObject* o, const GameObject* ancestor) {
  for (; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}
}  // namespace

void PoolSystem::atLoad() {
  if (!instance) {
    instance = Ref<PoolSystem>(this);
    // The pool these were handed out from is gone: whatever has finished playing will never be asked
    // for again. Those still playing are looked at when the next pool takes over.
    std::erase_if(strays_, [&](const ObjRef& r) {
      GameObject* o = r.get();
      if (!o || o->pendingDestroy()) return true;
      if (o->activeSelf()) return false;
      engine().destroy(o);
      return true;
    });
  }
  poolDictionary.clear();
  for (const Pool& p : pools) {
    if (poolDictionary.count(p.tag)) continue;
    std::deque<ObjRef>& ring = poolDictionary[p.tag];
    const Template* t = p.template_.get();
    if (!t) continue;
    for (int i = 0; i < p.size; ++i) {
      GameObject* clone = engine().instantiate(*t, &gameObject());
      if (!clone) continue;
      clone->setActive(false);
      ring.push_back(ObjRef(clone));
    }
  }
}

GameObject* PoolSystem::SpawnFromPool(std::string_view tag, GameObject* parent) {
  auto it = poolDictionary.find(tag);
  if (it == poolDictionary.end()) return nullptr;
  std::deque<ObjRef>& ring = it->second;
  for (std::size_t n = ring.size(); n > 0; --n) {
    const ObjRef r = ring.front();
    ring.pop_front();
    GameObject* o = r.get();
    if (!o || o->pendingDestroy()) continue;  // destroyed by someone else: drop it from the ring
    ring.push_back(r);
    if (o->activeInHierarchy()) continue;
    o->setParent(parent, true);
    o->setActive(true);
    if (!inside(o, &gameObject())) {
      bool known = false;
      for (const ObjRef& s : strays_) known = known || s == r;
      if (!known) strays_.push_back(r);
    }
    return o;
  }
  return nullptr;
}

}  // namespace bg
