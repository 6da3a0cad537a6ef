#include "render/WindowRunner.h"

#include <cstdio>
#include <cstdlib>

namespace bg {

bool windowAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

std::unique_ptr<Vibration> makeDeviceVibration() { return std::make_unique<RecordingVibration>(); }

int runWindow(GameSession&, const Options&, const Script*) {
  std::fprintf(stderr, "brewgrove: this build has no window yet; run with --headless\n");
  return 2;
}

}  // namespace bg
