// Start-up settings of the run: 60 frames per second without vertical sync, engine logging off.
// The first instance survives every scene load; a duplicate in a later scene removes its own object.
#pragma once

#include "platform/core/Component.h"

namespace bg {

class GameManager : public Component {
 public:
  /// The one surviving GameManager.
  static Ref<GameManager> Instance;

  void atLoad() override;
};

}  // namespace bg
