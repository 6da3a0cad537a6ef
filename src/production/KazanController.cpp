/*
 * Registers the marker component, with no fields or methods exposed.
 */
#include "production/KazanController.h"

#include "platform/data/ComponentRegistry.h"

namespace bg {

BG_COMPONENT(KazanController, f) { (void)f; }

}  // namespace bg
