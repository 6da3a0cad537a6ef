// The registry of state hook classes that level files may name, filled by static registrars:
//
//   // in CustomerFlyingState.cpp
//   BG_STATE_HOOK(CustomerFlyingState, f) { f.field("speed", &CustomerFlyingState::speed); }
//
// In a controller description a state lists its hooks by class name, with their level-design fields:
//   "hooks": [{"type": "CustomerFlyingState", "speed": 1.5}]
// Fields are read through the class's field table, as for components (references included); an
// unknown class or field is a load error.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/anim/AnimationStateHook.h"
#include "platform/data/FieldTable.h"

namespace bg {

struct StateHookType {
  std::string name;
  std::function<std::unique_ptr<AnimationStateHook>()> create;
  FieldTable* fields = nullptr;
  /// The hook as the object its field table was written for (T*, passed as void*).
  void* (*fieldOwner)(AnimationStateHook*) = nullptr;
};

class StateHookRegistry {
 public:
  static StateHookRegistry& instance();
  void add(StateHookType t) {
    auto name = t.name;
    types_[std::move(name)] = std::move(t);
  }
  const StateHookType* find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
  }
  const std::map<std::string, StateHookType, std::less<>>& types() const { return types_; }

 private:
  std::map<std::string, StateHookType, std::less<>> types_;
};

template <class T>
struct StateHookRegistrar {
  template <class Describe>
  StateHookRegistrar(const char* name, Describe describe) {
    static FieldTable fields;
    Fields<T> f(fields, nullptr);
    describe(f);
    StateHookRegistry::instance().add({name, [] { return std::make_unique<T>(); }, &fields,
                                       [](AnimationStateHook* h) -> void* { return static_cast<T*>(h); }});
  }
};

/// One hook of a state, as a level file (or code) attached it; the state owns it.
struct StateHookSlot {
  std::string type;  ///< the registered class name (empty for hooks attached in code)
  std::unique_ptr<AnimationStateHook> hook;
};

template <>
struct FieldCodec<StateHookSlot> {
  static void read(StateHookSlot& v, const Json& j, LoadContext& cx, const std::string& p);
};

#define BG_STATE_HOOK_CAT2(a, b) a##b
#define BG_STATE_HOOK_CAT(a, b) BG_STATE_HOOK_CAT2(a, b)
/// Registers state hook class T under its own name; the block that follows describes its fields.
#define BG_STATE_HOOK(T, f)                                                                         \
  static void BG_STATE_HOOK_CAT(bgDescribeHook_, T)(::bg::Fields<T> & f);                          \
  static const ::bg::StateHookRegistrar<T> BG_STATE_HOOK_CAT(bgHookRegistrar_, T){                  \
      #T, &BG_STATE_HOOK_CAT(bgDescribeHook_, T)};                                                  \
  static void BG_STATE_HOOK_CAT(bgDescribeHook_, T)(::bg::Fields<T> & f)

}  // namespace bg
