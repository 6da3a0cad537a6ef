// Field tables: each component class describes its level-design fields once, next to its declaration,
// and the loader reads level files through that description.
//
//   BG_COMPONENT(UIManager, f) {
//     f.field("fadeInOutDuration", &UIManager::fadeInOutDuration);
//     f.field("hudScore", &UIManager::hudScore);           // Ref<Text>: "HUD/Money/Label"
//     f.method("LevelCompleted", &UIManager::LevelCompleted);
//   }
//
// Supported field types: bool, int, float, std::string, enums (a number, or a member name where the enum
// has names, see BG_ENUM_NAMES), glm::vec2/vec3/vec4, Sprite, ObjRef and Ref<T> (a path, see SceneLoader),
// TemplateRef (a file path relative to levels/), EventList (callbacks), records described with
// `record`, and std::vector of any of these. A wrong type, an unknown field or a dangling reference is a
// LoadError.
//
// Every number is checked for being finite and in range where it is read: a numeric field (int, float,
// a glm vector, a vector of them) takes the default range of its type (Limits.h) unless it names its
// own, and count and size fields name theirs, so that a level file cannot ask for two billion particles:
//
//     f.field("maxParticles", &ParticleEffect::maxParticles, Range{0, 10000});
//
// The table also knows how to copy each field from one object of the class to another (FieldCopy),
// which is how a recycled clone takes its template's values again (platform/core/ClonePool.h), and how
// to carry a field's storage over the object's renewal. A class with a field of a type that has no
// FieldCopy is never recycled.
#pragma once

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/data/EventList.h"
#include "platform/data/Limits.h"
#include "platform/data/LoadContext.h"
#include "platform/data/MethodTable.h"
#include "platform/data/Value.h"

namespace bg {

/// A reference to a template file; empty when the field is not set.
struct TemplateRef {
  std::shared_ptr<const Template> tmpl;
  const Template* get() const { return tmpl.get(); }
  explicit operator bool() const { return static_cast<bool>(tmpl); }
};

using Json = nlohmann::json;

/// The values a numeric level-design field accepts, in the field's own units, both ends included;
/// NaN and infinities never.
struct Range {
  double min, max;
};
inline constexpr Range kWholeNumberRange{-limits::kWholeNumberMagnitude, limits::kWholeNumberMagnitude};
inline constexpr Range kNumberRange{-limits::kNumberMagnitude, limits::kNumberMagnitude};

/// Enum member names for level files: define `enumNames(E*)` (BG_ENUM_NAMES) returning them in order.
#define BG_ENUM_NAMES(E, ...)                                        \
  inline std::span<const char* const> enumNames(E*) {                \
    static constexpr const char* names[] = {__VA_ARGS__};             \
    return names;                                                     \
  }

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E* e) { enumNames(e); };

template <class V>
struct FieldCodec;

template <class Owner>
class Fields;

namespace detail {
[[noreturn]] void expected(const LoadContext& cx, const std::string& path, const char* what, const Json& j);
std::string jsonTypeName(const Json& j);
void readFloat(float& v, const Json& j, LoadContext& cx, const std::string& path, const Range& r = kNumberRange);
void readWhole(int& v, const Json& j, LoadContext& cx, const std::string& path, const Range& r = kWholeNumberRange);
void readObjectRef(ObjRef& v, const Json& j, LoadContext& cx, const std::string& path);
void readComponentRef(SlotId& id, const ComponentType& type, std::function<bool(Component*)> isT, const Json& j,
                      LoadContext& cx, const std::string& path, const char* typeName);
void readEventList(EventList& v, const Json& j, LoadContext& cx, const std::string& path);
}  // namespace detail

template <>
struct FieldCodec<bool> {
  static void read(bool& v, const Json& j, LoadContext& cx, const std::string& p) {
    if (!j.is_boolean()) detail::expected(cx, p, "true or false", j);
    v = j.get<bool>();
  }
};
template <>
struct FieldCodec<int> {
  static void read(int& v, const Json& j, LoadContext& cx, const std::string& p, const Range& r = kWholeNumberRange) {
    detail::readWhole(v, j, cx, p, r);
  }
};
template <>
struct FieldCodec<float> {
  static void read(float& v, const Json& j, LoadContext& cx, const std::string& p, const Range& r = kNumberRange) {
    detail::readFloat(v, j, cx, p, r);
  }
};
template <>
struct FieldCodec<std::string> {
  static void read(std::string& v, const Json& j, LoadContext& cx, const std::string& p) {
    if (!j.is_string()) detail::expected(cx, p, "a string", j);
    v = j.get<std::string>();
  }
};
template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
  static void read(glm::vec<N, float, glm::defaultp>& v, const Json& j, LoadContext& cx, const std::string& p,
                   const Range& r = kNumberRange) {
    if (!j.is_array() || j.size() != N) {
      static const std::string what = "an array of " + std::to_string(N) + " numbers";
      detail::expected(cx, p, what.c_str(), j);
    }
    for (int i = 0; i < N; ++i)
      detail::readFloat(v[i], j[static_cast<std::size_t>(i)], cx, p + "/" + std::to_string(i), r);
  }
};
template <>
struct FieldCodec<Sprite> {
  static void read(Sprite& v, const Json& j, LoadContext& cx, const std::string& p) {
    if (j.is_string()) {
      v.name = j.get<std::string>();
      return;
    }
    if (!j.is_object()) detail::expected(cx, p, "a sprite name or {\"name\", \"size\"}", j);
    for (auto& [k, x] : j.items()) {
      if (k == "name") FieldCodec<std::string>::read(v.name, x, cx, p + "/name");
      else if (k == "size") FieldCodec<glm::vec2>::read(v.size, x, cx, p + "/size");
      else cx.fail(p + "/" + k, "no such sprite field (name, size)");
    }
  }
};
template <>
struct FieldCodec<ObjRef> {
  static void read(ObjRef& v, const Json& j, LoadContext& cx, const std::string& p) { detail::readObjectRef(v, j, cx, p); }
};
template <class T>
struct FieldCodec<Ref<T>> {
  static void read(Ref<T>& v, const Json& j, LoadContext& cx, const std::string& p) {
    // Ref<T> is just a SlotId; resolved later through the object's components.
    static_assert(sizeof(Ref<T>) == sizeof(SlotId));
    SlotId* id = reinterpret_cast<SlotId*>(&v);
    detail::readComponentRef(*id, componentType<T>(), [](Component* c) { return dynamic_cast<T*>(c) != nullptr; },
                             j, cx, p, typeid(T).name());
  }
};
template <>
struct FieldCodec<TemplateRef> {
  static void read(TemplateRef& v, const Json& j, LoadContext& cx, const std::string& p) {
    if (j.is_null()) {
      v.tmpl.reset();
      return;
    }
    if (!j.is_string()) detail::expected(cx, p, "a template path relative to levels/", j);
    v.tmpl = cx.loadTemplate(j.get<std::string>(), p);
  }
};
template <>
struct FieldCodec<EventList> {
  static void read(EventList& v, const Json& j, LoadContext& cx, const std::string& p) { detail::readEventList(v, j, cx, p); }
};
template <class E>
  requires std::is_enum_v<E>
struct FieldCodec<E> {
  static void read(E& v, const Json& j, LoadContext& cx, const std::string& p) {
    if constexpr (NamedEnum<E>) {
      auto names = enumNames(static_cast<E*>(nullptr));
      if (j.is_string()) {
        const auto s = j.get<std::string>();
        for (std::size_t i = 0; i < names.size(); ++i) {
          if (s == names[i]) {
            v = static_cast<E>(i);
            return;
          }
        }
        std::string all;
        for (auto* n : names) all += (all.empty() ? "" : ", ") + std::string(n);
        cx.fail(p, "one of " + all);
      }
      if (j.is_number_integer()) {
        const auto x = j.get<long long>();
        if (x < 0 || static_cast<std::size_t>(x) >= names.size()) cx.fail(p, "a member number from 0 to " + std::to_string(names.size() - 1));
        v = static_cast<E>(x);
        return;
      }
      detail::expected(cx, p, "an enum member name or number", j);
    } else {
      int x = 0;
      FieldCodec<int>::read(x, j, cx, p);
      v = static_cast<E>(x);
    }
  }
};
/// Codecs of numbers (and of arrays of them) take a Range.
template <class V>
concept RangedCodec = requires(V& v, const Json& j, LoadContext& cx, const std::string& p, const Range& r) {
  FieldCodec<V>::read(v, j, cx, p, r);
};

template <class V>
struct FieldCodec<std::vector<V>> {
  static void read(std::vector<V>& v, const Json& j, LoadContext& cx, const std::string& p) {
    if (!j.is_array()) detail::expected(cx, p, "an array", j);
    v.clear();
    v.resize(j.size());  // sized once: references resolved later point into stable elements
    for (std::size_t i = 0; i < j.size(); ++i) FieldCodec<V>::read(v[i], j[i], cx, p + "/" + std::to_string(i));
  }
  static void read(std::vector<V>& v, const Json& j, LoadContext& cx, const std::string& p, const Range& r)
    requires RangedCodec<V>
  {
    if (!j.is_array()) detail::expected(cx, p, "an array", j);
    v.clear();
    v.resize(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) FieldCodec<V>::read(v[i], j[i], cx, p + "/" + std::to_string(i), r);
  }
};

/// How a field's value goes from a template's prototype to a clone made from it (ClonePool.h): copied,
/// with the references into the prototype turned into the clone's own. Defined for the types whose
/// copy is known to be whole; `possible()` is false for a record with a field that has none.
template <class V>
struct FieldCopy {};

template <class V>
concept CopyableField = requires(V& to, const V& from, const IdRemap& ids) {
  FieldCopy<V>::copy(to, from, ids);
  { FieldCopy<V>::possible() } -> std::same_as<bool>;
};

/// Values that hold no reference: copied as they are.
template <class V>
struct PlainFieldCopy {
  static void copy(V& to, const V& from, const IdRemap&) { to = from; }
  static bool possible() { return true; }
};
template <class V>
  requires std::is_arithmetic_v<V> || std::is_enum_v<V>
struct FieldCopy<V> : PlainFieldCopy<V> {};
template <>
struct FieldCopy<std::string> : PlainFieldCopy<std::string> {};
template <int N>
struct FieldCopy<glm::vec<N, float, glm::defaultp>> : PlainFieldCopy<glm::vec<N, float, glm::defaultp>> {};
template <>
struct FieldCopy<Sprite> : PlainFieldCopy<Sprite> {};
template <>
struct FieldCopy<TemplateRef> : PlainFieldCopy<TemplateRef> {};

template <>
struct FieldCopy<ObjRef> {
  static void copy(ObjRef& to, const ObjRef& from, const IdRemap& ids) { to = ObjRef(ids.object(from.id())); }
  static bool possible() { return true; }
};
template <class T>
struct FieldCopy<Ref<T>> {
  static void copy(Ref<T>& to, const Ref<T>& from, const IdRemap& ids) { to = Ref<T>(ids.component(from.id())); }
  static bool possible() { return true; }
};
/// The level design's callbacks; listeners added at run time are not the template's.
template <>
struct FieldCopy<EventList> {
  static void copy(EventList& to, const EventList& from, const IdRemap& ids) {
    to.removeAllListeners();
    auto& list = to.persistent();
    list = from.persistent();
    for (Callback& c : list) {
      c.target = ObjRef(ids.object(c.target.id()));
      c.component = ids.component(c.component);
    }
  }
  static bool possible() { return true; }
};
template <CopyableField V>
struct FieldCopy<std::vector<V>> {
  static void copy(std::vector<V>& to, const std::vector<V>& from, const IdRemap& ids) {
    to.resize(from.size());
    for (std::size_t i = 0; i < from.size(); ++i) FieldCopy<V>::copy(to[i], from[i], ids);
  }
  static bool possible() { return FieldCopy<V>::possible(); }
};

/// The field table of one class (a component or a record): how to read each named field, and how to
/// copy and carry them all.
class FieldTable {
 public:
  using Reader = std::function<void(void* owner, const Json& j, LoadContext& cx, const std::string& path)>;
  /// Copies one field from `from` into `to`; empty for a type without a FieldCopy.
  using Copier = std::function<void(void* to, const void* from, const IdRemap& ids)>;
  /// A call made without owning it.
  struct Inner {
    void (*call)(void*);
    void* context;
    void operator()() const { call(context); }
  };
  /// Moves one field of `owner` aside, runs `inner` (which renews the owner in place) and moves it back.
  using Carrier = std::function<void(void* owner, Inner inner)>;

  void add(std::string name, Reader r, Copier c, Carrier carry) {
    if (!c) copyable_ = false;
    names_.push_back(name);
    readers_[std::move(name)] = std::move(r);
    copiers_.push_back(std::move(c));
    carriers_.push_back(std::move(carry));
  }
  /// Storage that is carried over a renewal (emptied) but never read from files or copied.
  void addKept(Carrier carry) { carriers_.push_back(std::move(carry)); }
  /// Reads every member of `j` except those in `skip` into `owner`; unknown members are errors.
  void read(void* owner, const Json& j, LoadContext& cx, const std::string& path,
            std::initializer_list<std::string_view> skip = {}) const;
  const std::vector<std::string>& names() const { return names_; }
  bool has(std::string_view n) const { return readers_.find(n) != readers_.end(); }
  /// Every field has a copy: copy() copies the whole of what the files can set.
  bool copyable() const { return copyable_; }
  /// Copies every field from `from` into `to` (both of this table's class); needs copyable().
  void copy(void* to, const void* from, const IdRemap& ids) const;
  /// Runs `renew` (which destroys `owner` and constructs it anew in place) with every field and kept
  /// storage moved aside, and moves them back into the new object, so their buffers are not made again.
  void carry(void* owner, Inner renew) const;

 private:
  void carryFrom(std::size_t i, void* owner, Inner renew) const;
  std::map<std::string, Reader, std::less<>> readers_;
  std::vector<std::string> names_;
  std::vector<Copier> copiers_;
  std::vector<Carrier> carriers_;
  bool copyable_ = true;
};

/// Record types inside components (a pool entry, a list row) describe themselves with `describe`.
template <class R>
struct RecordCodec {
  static FieldTable& table() {
    static FieldTable t = [] {
      FieldTable ft;
      Fields<R> f(ft, nullptr);
      R::describe(f);
      return ft;
    }();
    return t;
  }
  static void read(R& v, const Json& j, LoadContext& cx, const std::string& p) {
    if (!j.is_object()) detail::expected(cx, p, "an object", j);
    table().read(&v, j, cx, p);
  }
};

template <class V>
concept DescribedRecord = requires(Fields<V>& f) { V::describe(f); };

template <DescribedRecord V>
struct FieldCodec<V> : RecordCodec<V> {};

/// A record read through its own table (not one with a codec of its own, which may work out more than
/// its fields): made anew and its fields copied, as reading it from a file does.
template <DescribedRecord V>
  requires std::is_base_of_v<RecordCodec<V>, FieldCodec<V>> && std::is_default_constructible_v<V> &&
           std::is_move_assignable_v<V>
struct FieldCopy<V> {
  static void copy(V& to, const V& from, const IdRemap& ids) {
    to = V{};
    RecordCodec<V>::table().copy(&to, &from, ids);
  }
  static bool possible() { return RecordCodec<V>::table().copyable(); }
};

/// The builder a class's description gets.
template <class Owner>
class Fields {
 public:
  Fields(FieldTable& t, MethodTable* m) : table_(t), methods_(m) {}
  /// A field; a number takes the default range of its type.
  template <class V>
  Fields& field(std::string name, V Owner::*member) {
    table_.add(
        std::move(name),
        [member](void* o, const Json& j, LoadContext& cx, const std::string& p) {
          FieldCodec<V>::read(static_cast<Owner*>(o)->*member, j, cx, p);
        },
        copier(member), carrier<false>(member));
    return *this;
  }
  /// A numeric field (or an array of numbers) with the values it accepts.
  template <RangedCodec V>
  Fields& field(std::string name, V Owner::*member, Range range) {
    table_.add(
        std::move(name),
        [member, range](void* o, const Json& j, LoadContext& cx, const std::string& p) {
          FieldCodec<V>::read(static_cast<Owner*>(o)->*member, j, cx, p, range);
        },
        copier(member), carrier<false>(member));
    return *this;
  }
  /// A buffer the class fills as it runs (not a level-design value): a recycled clone keeps its storage,
  /// emptied, instead of growing it again (ClonePool.h).
  template <class V>
  Fields& keep(V Owner::*member) {
    static_assert(requires(V& v) { v.clear(); }, "a kept buffer is emptied with clear()");
    table_.addKept(carrier<true>(member));
    return *this;
  }
  template <class F>
  Fields& method(std::string name, F fn) {
    if (methods_) methods_->add(std::move(name), makeMethod(fn));
    return *this;
  }

 private:
  template <class V>
  static FieldTable::Copier copier(V Owner::*member) {
    if constexpr (CopyableField<V>) {
      if (!FieldCopy<V>::possible()) return {};
      return [member](void* to, const void* from, const IdRemap& ids) {
        FieldCopy<V>::copy(static_cast<Owner*>(to)->*member, static_cast<const Owner*>(from)->*member, ids);
      };
    } else {
      return {};
    }
  }
  /// Moves the member aside around the renewal (emptied with `Empty`), when that cannot throw.
  template <bool Empty, class V>
  static FieldTable::Carrier carrier(V Owner::*member) {
    if constexpr (std::is_nothrow_move_constructible_v<V> && std::is_nothrow_move_assignable_v<V>) {
      return [member](void* o, FieldTable::Inner inner) {
        V kept = std::move(static_cast<Owner*>(o)->*member);
        if constexpr (Empty) kept.clear();
        inner();
        static_cast<Owner*>(o)->*member = std::move(kept);
      };
    } else {
      return {};
    }
  }
  FieldTable& table_;
  MethodTable* methods_;
};

}  // namespace bg
