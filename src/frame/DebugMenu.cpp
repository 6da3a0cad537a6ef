/*
 * Registers DebugMenu as a component without fields or methods.
 */
#include "frame/DebugMenu.h"

#include "platform/data/ComponentRegistry.h"

namespace bg {

BG_COMPONENT(DebugMenu, f) { (void)f; }

}  // namespace bg
