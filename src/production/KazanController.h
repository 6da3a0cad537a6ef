// A marker on a cauldron's scene objects. It carries no behaviour: the cauldron's work is done by
// KazanFireController.
#pragma once

#include "platform/core/Component.h"

namespace bg {

class KazanController : public Component {};

}  // namespace bg
