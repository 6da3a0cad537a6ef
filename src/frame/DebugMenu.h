// Marks the debug menu's panel. The panel's second child's first child holds the level buttons.
#pragma once

#include "platform/core/Component.h"

namespace bg {

class DebugMenu : public Component {};

}  // namespace bg
