#include "platform/core/HeapPages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace bg::heap {

namespace {

#if defined(__linux__) && defined(__GLIBC__)
// The heap grows by this at a time: ten busy levels side by side fit in it.
constexpr std::size_t kReserve = std::size_t{256} << 20;
constexpr std::ptrdiff_t kLargePage = std::ptrdiff_t{2} << 20;

bool advise() {
  // Without a pad the heap grows a page at a time, and each growth is a new mapping that would carry
  // no advice. With it, the first growth takes the whole reserve, and the top of the heap is given
  // back only beyond twice the pad, so a level's churn does not hand the large pages back and forth.
  // Blocks up to a few MiB come from the heap too, instead of mappings of their own in small pages.
  if (mallopt(M_TOP_PAD, static_cast<int>(kReserve)) == 0) return false;
  if (mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kReserve)) == 0) return false;
  if (mallopt(M_MMAP_THRESHOLD, 4 << 20) == 0) return false;
  // The top of the heap, from which every later block is carved, starts below the break by its size.
  auto* lo = static_cast<char*>(sbrk(0));
  if (lo != reinterpret_cast<char*>(-1)) lo -= mallinfo2().keepcost;
  // More than the top of the heap holds, so the heap grows now, by the pad. Volatile, or the compiler
  // drops a block that is freed unused, and the heap grows later, unadvised.
  void* volatile probe = std::malloc(std::size_t{1} << 20);
  auto* hi = static_cast<char*>(sbrk(0));
  std::free(probe);
  if (lo == reinterpret_cast<char*>(-1) || hi == reinterpret_cast<char*>(-1) || hi - lo < 2 * kLargePage)
    return false;  // another allocator answers malloc, or the heap could not grow
  // From the page the top starts in, not the first large page in it: the next blocks are carved from
  // the top's low end, and they must not fall in a piece of the mapping left unadvised.
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(lo) & ~(page - 1);
  const auto to = reinterpret_cast<std::uintptr_t>(hi);
  return madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) == 0;
}
#else
bool advise() { return false; }
#endif

}  // namespace

bool preferLargePages() {
  static const bool advised = advise();
  return advised;
}

}  // namespace bg::heap
