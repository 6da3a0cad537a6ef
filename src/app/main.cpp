#include "app/Program.h"
#include "platform/core/HeapPages.h"

int main(int argc, char** argv) {
  // Before anything of the level is allocated, so that all of it lands in the large pages.
  bg::heap::preferLargePages();
  return bg::runProgram(argc, argv);
}
