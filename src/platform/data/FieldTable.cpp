/*
 * Fills fields from level JSON, and copies or carries field values through per-field functions
 * held in the table. Plain values are converted and stored at once; object and component
 * references are checked for form, then queued with cx.later and resolved by path when the queue
 * runs. Queued steps hold raw pointers to their destinations, so the object being filled must not
 * move or die before then. Errors go through cx.fail with the JSON path, and the code after such a
 * call relies on it not returning.
 */
#include "platform/data/FieldTable.h"

#include "platform/data/ComponentRegistry.h"

namespace bg {

// Walks the keys present in the JSON, not the table, so a field absent from the file keeps the
// value it had. Keys in `skip` are passed over without an error, and any other key with no reader
// fails with the list of known names.
void FieldTable::read(void* owner, const Json& j, LoadContext& cx, const std::string& path,
                      std::initializer_list<std::string_view> skip) const {
  for (auto& [k, v] : j.items()) {
    bool skipped = false;
    for (auto s : skip) skipped |= (s == k);
    if (skipped) continue;
    auto it = readers_.find(k);
    if (it == readers_.end()) {
      std::string known;
      for (auto& n : names_) known += (known.empty() ? "" : ", ") + n;
      cx.fail(path + "/" + k, "a known field" + (known.empty() ? std::string(" (this type has none)") : " (" + known + ")"));
    }
    it->second(owner, v, cx, path + "/" + k);
  }
}

void FieldTable::copy(void* to, const void* from, const IdRemap& ids) const {
  for (const Copier& c : copiers_) c(to, from, ids);
}

void FieldTable::carry(void* owner, Inner renew) const { carryFrom(0, owner, renew); }

// One field a level: each holds its field's value on its own stack frame while the levels below it
// run, and the last runs the renewal; no storage is taken for the values set aside.
void FieldTable::carryFrom(std::size_t i, void* owner, Inner renew) const {
  while (i < carriers_.size() && !carriers_[i]) ++i;
  // With three carriers of which the middle one is empty, level 0 runs the first, the next level
  // steps over the empty one to the third, and the level after that finds the end and renews.
  if (i == carriers_.size()) {
    renew();
    return;
  }
  // What the next level needs, kept on this stack frame. The carrier gets only a pointer to it, so
  // it must use its Inner before it returns and not keep it.
  struct Rest {
    const FieldTable* table;
    std::size_t next;
    void* owner;
    Inner renew;
  } rest{this, i + 1, owner, renew};
  carriers_[i](owner, Inner{[](void* r) {
                              auto& x = *static_cast<Rest*>(r);
                              x.table->carryFrom(x.next, x.owner, x.renew);
                            },
                            &rest});
}

namespace detail {

// Whole and fractional numbers get different names, so 2.5 given for an int reads "expected a
// whole number, found a number".
std::string jsonTypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "a whole number";
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "something else";
  }
}

void expected(const LoadContext& cx, const std::string& path, const char* what, const Json& j) {
  cx.fail(path, std::string("expected ") + what + ", found " + jsonTypeName(j));
}

namespace {
std::string numberText(double x) {
  std::string s = std::to_string(x);
  // "10000.000000" reads worse than "10000"; keep the digits that say something.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    // The loop above stops at the point at the latest, so zeros before it survive: "10000.000000"
    // becomes "10000." and then "10000", while "0.500000" becomes "0.5".
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

[[noreturn]] void outOfRange(LoadContext& cx, const std::string& p, const char* what, const Range& r) {
  cx.fail(p, std::string(what) + " from " + numberText(r.min) + " to " + numberText(r.max));
}
}  // namespace

void readFloat(float& v, const Json& j, LoadContext& cx, const std::string& p, const Range& r) {
  if (!j.is_number()) expected(cx, p, "a number", j);
  // Compared as a double first: a float cast of a value beyond the float range is undefined.
  const double x = j.get<double>();
  // Written as a negated test so that NaN, which fails both comparisons, is refused too.
  if (!(x >= r.min && x <= r.max)) outOfRange(cx, p, "a number", r);
  v = static_cast<float>(x);
}

void readWhole(int& v, const Json& j, LoadContext& cx, const std::string& p, const Range& r) {
  // Goes by how the number is written: 3 passes, 3.0 is stored as a floating-point value and is
  // refused.
  if (!j.is_number_integer()) expected(cx, p, "a whole number", j);
  // An unsigned JSON number above INT64_MAX reads as a negative long long; take it as a double.
  const double x = j.is_number_unsigned() ? static_cast<double>(j.get<std::uint64_t>()) : static_cast<double>(j.get<long long>());
  // The int limits are tested apart from `r`, which may be wider: 3000000000 fails even if `r`
  // allows it. This is what keeps the cast below from losing anything.
  if (!(x >= r.min && x <= r.max) || x < INT32_MIN || x > INT32_MAX) outOfRange(cx, p, "a whole number", r);
  v = static_cast<int>(j.get<long long>());
}

void readObjectRef(ObjRef& v, const Json& j, LoadContext& cx, const std::string& p) {
  if (j.is_null()) {
    v = nullptr;
    return;
  }
  if (!j.is_string()) expected(cx, p, "an object path", j);
  const std::string ref = j.get<std::string>();
  ObjRef* target = &v;
  // Until this step runs, `v` keeps its earlier value. `ref` and `p` are copied because the locals
  // are gone by then, while `cx` is held by reference and must still be alive.
  cx.later([&cx, target, ref, p] {
    GameObject* o = cx.resolve(ref);
    if (!o) cx.fail(p, "a path to an existing object, not \"" + ref + "\"");
    *target = ObjRef(o);
  });
}

// Works on a bare SlotId, with `isT` deciding whether a component fits, so the code need not be a
// template. The first fitting component in the object's order is taken.
void readComponentRef(SlotId& id, const ComponentType& type, std::function<bool(Component*)> isT, const Json& j,
                      LoadContext& cx, const std::string& p, const char* typeName) {
  if (j.is_null()) {
    id = SlotId{};
    return;
  }
  if (!j.is_string()) expected(cx, p, "an object path", j);
  const std::string ref = j.get<std::string>();
  SlotId* target = &id;
  // Only for the error text: `typeName` stands in when the type has no registered name.
  const std::string wanted = type.name.empty() ? std::string(typeName) : type.name;
  cx.later([&cx, target, ref, p, isT = std::move(isT), wanted] {
    GameObject* o = cx.resolve(ref);
    if (!o) cx.fail(p, "a path to an existing object, not \"" + ref + "\"");
    for (auto& c : o->components()) {
      if (isT(c.get())) {
        *target = c->id();
        return;
      }
    }
    cx.fail(p, "an object with a " + wanted + " component (\"" + ref + "\" has none)");
  });
}

void readEventList(EventList& v, const Json& j, LoadContext& cx, const std::string& p) {
  if (!j.is_array()) expected(cx, p, "an array of callbacks", j);
  auto& list = v.persistent();
  list.clear();
  // Sized once before the loop, because the queued steps below keep pointers to the elements and a
  // later reallocation would leave them dangling. Clearing first means the JSON replaces the old
  // entries.
  list.resize(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    const Json& e = j[i];
    const std::string ep = p + "/" + std::to_string(i);
    if (!e.is_object()) expected(cx, ep, "a callback {\"target\", \"method\", \"arg\"}", e);
    for (auto& [k, x] : e.items()) {
      (void)x;
      if (k != "target" && k != "method" && k != "arg") cx.fail(ep + "/" + k, "no such callback field (target, method, arg)");
    }
    // `contains` has to come first: operator[] on a const Json must not be given a missing key.
    if (!e.contains("target") || !e["target"].is_string()) cx.fail(ep + "/target", "the path of the target object");
    if (!e.contains("method") || !e["method"].is_string()) cx.fail(ep + "/method", "a method as \"Type.Method\"");
    const std::string target = e["target"].get<std::string>();
    const std::string method = e["method"].get<std::string>();
    // Splits at the first dot: "Door.open" gives type "Door" and method "open".
    const auto dot = method.find('.');
    if (dot == std::string::npos) cx.fail(ep + "/method", "a method as \"Type.Method\", not \"" + method + "\"");
    const std::string typeName = method.substr(0, dot);
    const std::string methodName = method.substr(dot + 1);
    const MethodEntry* m = ComponentRegistry::instance().findMethod(typeName, methodName);
    if (!m) cx.fail(ep + "/method", "an invokable method, not \"" + method + "\"");
    Callback& cb = list[i];
    cb.method = m;
    cb.description = target + " " + method;
    // A missing "arg" becomes null, so leaving it out and writing null are the same: right for a
    // method without an argument, an error for the others.
    const Json arg = e.contains("arg") ? e["arg"] : Json();
    switch (m->arg) {
      case ArgKind::None:
        if (!arg.is_null()) cx.fail(ep + "/arg", method + " takes no argument");
        break;
      case ArgKind::Bool:
        if (!arg.is_boolean()) expected(cx, ep + "/arg", "true or false", arg);
        cb.arg = arg.get<bool>();
        break;
      case ArgKind::Int: {
        int x = 0;
        readWhole(x, arg, cx, ep + "/arg");
        cb.arg = x;
        break;
      }
      case ArgKind::Float: {
        float x = 0;
        readFloat(x, arg, cx, ep + "/arg");
        cb.arg = x;
        break;
      }
      case ArgKind::String:
        if (!arg.is_string()) expected(cx, ep + "/arg", "a string", arg);
        cb.arg = arg.get<std::string>();
        break;
    }
    Callback* slot = &cb;
    // The method and argument are already set; only the target waits. Until this runs the
    // component id is none, and EventList::invoke skips the entry.
    cx.later([&cx, slot, target, typeName, ep] {
      GameObject* o = cx.resolve(target);
      if (!o) cx.fail(ep + "/target", "a path to an existing object, not \"" + target + "\"");
      // Searched by the type named before the dot, so the component matches the class the method
      // was registered for.
      Component* c = o->getByName(typeName);
      if (!c) cx.fail(ep + "/target", "an object with a " + typeName + " component (\"" + target + "\" has none)");
      slot->target = ObjRef(o);
      slot->component = c->id();
    });
  }
}

}  // namespace detail

}  // namespace bg
