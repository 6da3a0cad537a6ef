// The mark of walkable ground: the solid colliders on this component's object (not its children) are
// the floor that the navigation mesh is built on. Everything else solid in the scene is an obstacle.
//
// Why a mark and not a rule on shapes: stations, rocks and hedges have flat tops too, and an agent put
// down near one must never end up standing on it. Level designers say where the floor is, once, on the
// ground template.
#pragma once

#include "platform/core/Component.h"

namespace bg {

class NavMeshSurface : public Component {};

}  // namespace bg
