// The game's main puts the heap in large pages before anything else (src/app/main.cpp); the scenes
// measured here are built in this process, so it does the same, at static initialisation.
#include "platform/core/HeapPages.h"

namespace {
[[maybe_unused]] const bool kLargePages = bg::heap::preferLargePages();
}  // namespace
