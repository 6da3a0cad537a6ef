/*
 * Registers the walkable ground mark as a component without fields.
 */
#include "platform/nav/NavMeshSurface.h"

#include "platform/data/ComponentRegistry.h"

namespace bg {

BG_COMPONENT(NavMeshSurface, f) { (void)f; }

}  // namespace bg
