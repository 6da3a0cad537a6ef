/*
 * Keeps the one table of component types and looks up invokable methods in it.
 */
#include "platform/data/ComponentRegistry.h"

namespace bg {

ComponentRegistry& ComponentRegistry::instance() {
  // Built on first use, so static registrars may run in any order.
  static ComponentRegistry r;
  return r;
}

const MethodEntry* ComponentRegistry::findMethod(std::string_view type, std::string_view method) const {
  const ComponentType* t = find(type);
  if (!t || !t->methods) return nullptr;
  return t->methods->find(method);
}

}  // namespace bg
