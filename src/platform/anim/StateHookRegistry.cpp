/*
 * Turns the hook entries of a controller description into live objects: the codec looks the
 * entry's class name up in the shared registry, lets the registered factory create the hook, then
 * reads the remaining fields into it.
 */
#include "platform/anim/StateHookRegistry.h"

namespace bg {

StateHookRegistry& StateHookRegistry::instance() {
  // Built on first use, so a registrar in another source file can add to it whatever order statics
  // are initialised in.
  static StateHookRegistry r;
  return r;
}

void FieldCodec<StateHookSlot>::read(StateHookSlot& v, const Json& j, LoadContext& cx, const std::string& p) {
  if (!j.is_object()) detail::expected(cx, p, "a state hook {\"type\", <fields>...}", j);
  auto ty = j.find("type");
  if (ty == j.end() || !ty->is_string()) cx.fail(p + "/type", "the name of a state hook class");
  const std::string name = ty->get<std::string>();
  const StateHookType* t = StateHookRegistry::instance().find(name);
  if (!t) {
    std::string known;
    for (auto& [n, x] : StateHookRegistry::instance().types()) {
      (void)x;
      known += (known.empty() ? "" : ", ") + n;
    }
    cx.fail(p + "/type", "a known state hook class, not \"" + name + "\"" +
                             (known.empty() ? std::string() : " (" + known + ")"));
  }
  v.type = name;
  v.hook = t->create();
  // The hook lives on the heap, so references resolved later still find its fields.
  if (t->fields) t->fields->read(t->fieldOwner(v.hook.get()), j, cx, p, {"type"});
}

}  // namespace bg
