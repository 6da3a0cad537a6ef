// The level-wide moments. A component subscribes when it is enabled and unsubscribes when disabled;
// a raise calls every handler at once, in subscription order. The lists outlive scene loads (their
// owners remove themselves) but not the engine run.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "platform/core/Event.h"

namespace bg {

struct Events {
  static Event<> LevelCompletedEvent;
  static Event<> StopConfettiesEvent;
  static Event<> LevelStartedEvent;
  /// position, moneyCount
  static Event<glm::vec3, int> SpawnMoneyEvent;
  /// pool tag of the effect, position, scaleOfVFX
  static Event<std::string, glm::vec3, float> SpawnVFXForUIEvent;
  static Event<> SpecialAnimalStarted;
};

}  // namespace bg
