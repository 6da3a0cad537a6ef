// The window module's entry point (built into brewgrove-window.so only; see WindowModule.h).
#include "app/WindowLoop.h"
#include "app/WindowModule.h"
#include "render/GameWindow.h"

extern "C" const bg::WindowModule* brewgroveWindowModule() {
  static const bg::WindowModule table{&bg::windowAvailable, &bg::makeDeviceVibration, &bg::runWindow};
  return &table;
}
