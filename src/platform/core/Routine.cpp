#include "platform/core/Routine.h"

#include <array>
#include <cstdlib>
#include <new>

namespace bg {

namespace {
// Size classes of 64 bytes up to 4 KiB; larger frames (none in this game) go to the heap each time.
constexpr std::size_t kGrain = 64;
constexpr std::size_t kClasses = 64;

struct FreeBlock {
  FreeBlock* next;
};
// Routines run on the frame loop's thread only, so the lists need no lock. Blocks are never handed
// back to the heap: the pool is as large as the most frames ever alive at once.
std::array<FreeBlock*, kClasses> gFree{};

std::size_t classOf(std::size_t bytes) { return (bytes + kGrain - 1) / kGrain; }
}  // namespace

void* Routine::promise_type::operator new(std::size_t bytes) {
  const std::size_t c = classOf(bytes);
  if (c >= kClasses) return ::operator new(bytes);
  if (FreeBlock* b = gFree[c]) {
    gFree[c] = b->next;
    return b;
  }
  return ::operator new(c * kGrain);
}

void Routine::promise_type::operator delete(void* frame, std::size_t bytes) noexcept {
  const std::size_t c = classOf(bytes);
  if (c >= kClasses) {
    ::operator delete(frame);
    return;
  }
  auto* b = static_cast<FreeBlock*>(frame);
  b->next = gFree[c];
  gFree[c] = b;
}

}  // namespace bg
