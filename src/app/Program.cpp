#include "app/Program.h"

#include <cstdio>

namespace bg {

int runProgram(int, char**) {
  std::fprintf(stderr, "brewgrove: not built yet\n");
  return 2;
}

}  // namespace bg
