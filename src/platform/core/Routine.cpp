#include "platform/core/Routine.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>

namespace bg {

namespace {
// Size classes of 64 bytes up to 4 KiB; larger frames (none in this game) go to the heap each time.
constexpr std::size_t kGrain = 64;
constexpr std::size_t kClasses = 64;

// Blocks come in runs of a page, on cache-line boundaries: the frames of routines begun one after
// another (the pieces of one launch, most often) sit side by side, and a frame of up to n lines spans n
// lines, not n + 1, so the routine phase reads fewer lines of a busy frame.
constexpr std::size_t kLine = 64;
constexpr std::size_t kRun = 4096;

struct FreeBlock {
  FreeBlock* next;
};
// Routines run on the frame loop's thread only, so the lists need no lock. Blocks are never handed
// back to the heap: the pool is as large as the most frames ever alive at once, rounded up to a run.
std::array<FreeBlock*, kClasses> gFree{};

std::size_t classOf(std::size_t bytes) { return (bytes + kGrain - 1) / kGrain; }

// A run of blocks of class `c` onto its free list, the lowest address first out.
void addRun(std::size_t c) {
  const std::size_t block = c * kGrain;
  const std::size_t count = std::max<std::size_t>(1, kRun / block);
  auto* run = static_cast<unsigned char*>(::operator new(block * count, std::align_val_t{kLine}));
  for (std::size_t i = count; i-- > 0;) {
    auto* b = reinterpret_cast<FreeBlock*>(run + i * block);
    b->next = gFree[c];
    gFree[c] = b;
  }
}
}  // namespace

void* Routine::promise_type::operator new(std::size_t bytes) {
  const std::size_t c = classOf(bytes);
  if (c >= kClasses) return ::operator new(bytes);
  if (!gFree[c]) addRun(c);
  FreeBlock* b = gFree[c];
  gFree[c] = b->next;
  return b;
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
