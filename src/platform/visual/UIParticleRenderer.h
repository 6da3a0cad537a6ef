// Draws the particle effects of its object and of the objects below it on the HUD instead of in the
// world (the splash where a coin reaches the money label).
//
// The effect's position is read in the space of the screen canvas it sits under (or, when it sits
// under none, the top screen canvas), and its particles' metres become canvas units multiplied by
// `scale`: an effect built at world size shows at HUD size with a scale of about 100.
#pragma once

#include "platform/core/Component.h"

namespace bg {

class UIParticleRenderer : public Component {
 public:
  /// Canvas units per metre of the effect (the game sets it before each play).
  float scale = 1.0f;
};

}  // namespace bg
