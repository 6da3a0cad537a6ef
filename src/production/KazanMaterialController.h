// A marker on the ingredient side of a cauldron's scene objects. It carries no behaviour; its hooks
// would be empty, so it overrides none and costs nothing per frame.
#pragma once

#include "platform/core/Component.h"

namespace bg {

class KazanMaterialController : public Component {};

}  // namespace bg
