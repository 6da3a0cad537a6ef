/*
 * Finds a component by the method it registers and calls that method by name, so Find and the
 * later call share one test.
 */
#include "trade/MoneyPointLink.h"

#include "platform/core/ComponentType.h"
#include "platform/core/GameObject.h"
#include "platform/data/MethodTable.h"

namespace bg {

namespace {
// The name alone is not enough: the method must also take an int, since the call passes one.
const MethodEntry* dropMethodOf(const Component& c) {
  const ComponentType* type = c.type();
  if (!type || !type->methods) return nullptr;
  const MethodEntry* m = type->methods->find(MoneyPointLink::kDropMethod);
  return m && m->arg == ArgKind::Int ? m : nullptr;
}
}  // namespace

Ref<Component> MoneyPointLink::Find(const GameObject& station) {
  // The station's own components come before those of its children.
  for (const auto& c : station.components())
    if (dropMethodOf(*c)) return Ref<Component>(c.get());
  for (const GameObject* child : station.children())
    if (Ref<Component> found = Find(*child)) return found;
  return nullptr;
}

bool MoneyPointLink::MoneyCreaterRacing(const Ref<Component>& point, int moneyCount) {
  Component* c = point.get();
  // Looked up anew for each call, so a caller keeps only the reference.
  const MethodEntry* m = c ? dropMethodOf(*c) : nullptr;
  if (!m) return false;
  m->call(*c, CallArg{moneyCount});
  return true;
}

}  // namespace bg
