// The heap's large pages: a level's blocks must land in the advised reserve, not beside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/core/HeapPages.h"

namespace bg {
namespace {

bool largePagesOffered() {
  std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  return std::getline(f, modes) && modes.find("[never]") == std::string::npos;
}

bool sanitised() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

// The flags /proc/self/smaps gives the mapping that holds `at`, or "" when none does.
std::string flagsOfMappingAt(const void* at) {
  const auto a = reinterpret_cast<std::uintptr_t>(at);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t lo = 0, hi = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> lo >> dash >> hi && dash == '-') {
      inside = lo <= a && a < hi;
      continue;
    }
    if (inside && line.rfind("VmFlags:", 0) == 0) return line;
  }
  return "";
}

TEST(HeapPages, BlocksAllocatedAfterwardsLandInAdvisedLargePages) {
  if (sanitised()) GTEST_SKIP() << "the sanitiser's allocator answers malloc";
  if (!largePagesOffered()) GTEST_SKIP() << "the kernel offers no transparent huge pages here";
  ASSERT_TRUE(heap::preferLargePages());
  // A megabyte: no block freed before the reserve can hold it, and it stays off a mapping of its own.
  const auto block = std::make_unique<char[]>(std::size_t{1} << 20);
  block[0] = 1;
  const std::string flags = flagsOfMappingAt(block.get());
  EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
  // Asking again keeps the one reserve.
  EXPECT_TRUE(heap::preferLargePages());
}

}  // namespace
}  // namespace bg
