// Handles: an index into an engine table plus the generation of the slot when the handle was made.
// A slot's generation rises every time its occupant is destroyed, so a stale handle fails its check and
// reads as "none" instead of reaching a reused slot. Generation 0 is never handed out: a default handle is
// "none" from the start.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bg {

struct SlotId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;  ///< 0 means none
  constexpr bool isNone() const { return generation == 0; }
  friend constexpr bool operator==(SlotId, SlotId) = default;
};

}  // namespace bg
