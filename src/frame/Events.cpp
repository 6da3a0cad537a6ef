/*
 * Holds the game's shared event lists and registers one teardown callback that empties them all,
 * so no handler carries over into a later engine run.
 */
#include "frame/Events.h"

#include "platform/core/Engine.h"

namespace bg {

Event<> Events::LevelCompletedEvent;
Event<> Events::StopConfettiesEvent;
Event<> Events::LevelStartedEvent;
Event<glm::vec3, int> Events::SpawnMoneyEvent;
Event<std::string, glm::vec3, float> Events::SpawnVFXForUIEvent;
Event<> Events::SpecialAnimalStarted;

namespace {
// The constant exists for its initializer, which does the registering.
const bool kTeardown = [] {
  Engine::registerTeardown([] {
    Events::LevelCompletedEvent.clear();
    Events::StopConfettiesEvent.clear();
    Events::LevelStartedEvent.clear();
    Events::SpawnMoneyEvent.clear();
    Events::SpawnVFXForUIEvent.clear();
    Events::SpecialAnimalStarted.clear();
  });
  return true;
}();
}  // namespace

}  // namespace bg
