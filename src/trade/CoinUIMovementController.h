// A coin of the level-end shower: it pops up where it was placed, flies to the centre of the money
// display and is gone 0.75 s after its first frame; as it arrives a yellow splash plays at the money
// label. The coin counts nothing: the multiplier has paid before the shower starts.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace bg {

class CoinUIMovementController : public Component {
 public:
  void atFirstFrame() override;

 private:
  /// Pops up for 0.2 s, flies 0.5 s to UIManager's scoreHudCenter, then raises the splash.
  Routine Fly();
};

}  // namespace bg
