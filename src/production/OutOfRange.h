// The reach of a rope: a volume around its stand and plug. The player who walks out of it lets go, and
// the end goes back to its resting place. It acts on every exit of the player, carrying or not.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bg {

class RopeConnector;

class OutOfRange : public Component {
 public:
  /// The rope's connector: the first among this object and its parents, found at the first frame.
  Ref<RopeConnector> ropeConnector;

  void atFirstFrame() override;
  void triggerExit(Collider& other) override;
};

}  // namespace bg
