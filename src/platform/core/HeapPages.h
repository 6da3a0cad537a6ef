// The main heap in large pages. A busy level reads thousands of small objects scattered over tens of
// megabytes every frame; in 4 KiB pages that is more pages than the processor's address cache holds,
// and every miss there is a walk through the page tables before the read itself can start. In 2 MiB
// pages the same heap is a few dozen entries.
#pragma once

namespace bg::heap {

/// Grows the main heap once by a large reserve and asks the kernel to back that reserve with
/// transparent huge pages, so the objects a level creates land in them. Call it at process start,
/// before the level loads; later calls do nothing. The reserve is address space only: memory is taken
/// as it is touched (though in 2 MiB steps, so the resident size reads a few MiB higher). Returns false
/// where the system offers no such pages or the allocator is not glibc's own (as under a sanitiser or
/// valgrind): the heap then works in small pages as before.
bool preferLargePages();

}  // namespace bg::heap
