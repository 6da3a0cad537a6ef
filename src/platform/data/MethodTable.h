// The fixed registry of methods that level files (button click lists, scene events) and play scripts
// may invoke: per component class, a name and a thunk taking at most one simple argument. Nothing else
// in a file can run code.
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/Component.h"
#include "platform/data/Value.h"

namespace bg {

enum class ArgKind { None, Bool, Int, Float, String };

struct MethodEntry {
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const CallArg&)> call;
};

class MethodTable {
 public:
  void add(std::string name, MethodEntry e) { entries_[std::move(name)] = std::move(e); }
  const MethodEntry* find(std::string_view name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
  }
  const std::map<std::string, MethodEntry, std::less<>>& entries() const { return entries_; }

 private:
  std::map<std::string, MethodEntry, std::less<>> entries_;
};

namespace detail {
template <class A>
constexpr ArgKind argKindOf() {
  using D = std::remove_cvref_t<A>;
  if constexpr (std::is_same_v<D, bool>) return ArgKind::Bool;
  else if constexpr (std::is_same_v<D, int>) return ArgKind::Int;
  else if constexpr (std::is_same_v<D, float>) return ArgKind::Float;
  else if constexpr (std::is_same_v<D, std::string>) return ArgKind::String;
  else if constexpr (std::is_enum_v<D>) return ArgKind::Int;
  else static_assert(sizeof(D) == 0, "invokable methods take bool, int, float, an enum or a string");
}
template <class A>
std::remove_cvref_t<A> argFrom(const CallArg& a) {
  using D = std::remove_cvref_t<A>;
  if constexpr (std::is_same_v<D, bool>) return std::get<bool>(a);
  else if constexpr (std::is_same_v<D, int>) return std::get<int>(a);
  else if constexpr (std::is_same_v<D, float>) return std::get<float>(a);
  else if constexpr (std::is_same_v<D, std::string>) return std::get<std::string>(a);
  else return static_cast<D>(std::get<int>(a));
}
}  // namespace detail

/// Builds a MethodEntry from a member function of T with zero or one argument (its result is ignored).
template <class T, class R>
MethodEntry makeMethod(R (T::*m)()) {
  return {ArgKind::None, [m](Component& c, const CallArg&) { (static_cast<T&>(c).*m)(); }};
}
template <class T, class R, class A>
MethodEntry makeMethod(R (T::*m)(A)) {
  return {detail::argKindOf<A>(),
          [m](Component& c, const CallArg& a) { (static_cast<T&>(c).*m)(detail::argFrom<A>(a)); }};
}

}  // namespace bg
