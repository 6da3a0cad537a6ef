/*
 * Registers the ingredient-side marker, with no fields or methods exposed.
 */
#include "production/KazanMaterialController.h"

#include "platform/data/ComponentRegistry.h"

namespace bg {

BG_COMPONENT(KazanMaterialController, f) { (void)f; }

}  // namespace bg
