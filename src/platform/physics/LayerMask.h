// A set of object layers (0..31), as queries and movers filter colliders by.
//
// In level files a mask is either its bits as a whole number (`"layerMask": 256`) or a list of layer
// numbers (`"layerMask": [8, 9]`).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/data/FieldTable.h"

namespace bg {

struct LayerMask {
  std::uint32_t bits = 0xFFFFFFFFu;

  static constexpr LayerMask all() { return {0xFFFFFFFFu}; }
  static constexpr LayerMask none() { return {0u}; }
  /// The mask of the given layers; numbers outside 0..31 are ignored.
  static constexpr LayerMask of(std::initializer_list<int> layers) {
    LayerMask m{0u};
    for (int l : layers)
      if (l >= 0 && l < 32) m.bits |= 1u << l;
    return m;
  }
  constexpr bool contains(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
  constexpr operator std::uint32_t() const { return bits; }
};

template <>
struct FieldCodec<LayerMask> {
  static void read(LayerMask& v, const Json& j, LoadContext& cx, const std::string& p) {
    if (j.is_number_integer()) {
      const auto x = j.get<long long>();
      if (x < 0 || x > 0xFFFFFFFFll) cx.fail(p, "a layer mask from 0 to 4294967295");
      v.bits = static_cast<std::uint32_t>(x);
      return;
    }
    if (!j.is_array()) detail::expected(cx, p, "a layer mask (a whole number, or a list of layers 0 to 31)", j);
    v.bits = 0;
    for (std::size_t i = 0; i < j.size(); ++i) {
      const auto& e = j[i];
      const std::string ep = p + "/" + std::to_string(i);
      if (!e.is_number_integer()) detail::expected(cx, ep, "a layer number from 0 to 31", e);
      const auto l = e.get<long long>();
      if (l < 0 || l > 31) cx.fail(ep, "a layer number from 0 to 31");
      v.bits |= 1u << l;
    }
  }
};

}  // namespace bg
