/*
 * Switches the confetti object on and off, either through two global events held only between
 * whenEnabled and whenDisabled, or through the two methods registered by name.
 */
#include "player/UICameraController.h"

#include "frame/Events.h"
#include "platform/core/GameObject.h"
#include "platform/data/ComponentRegistry.h"

namespace bg {

BG_COMPONENT(UICameraController, f) {
  f.field("_particleConfetiEffect", &UICameraController::_particleConfetiEffect);
  f.method("EnableConfetties", &UICameraController::EnableConfetties);
  f.method("DisableConfetties", &UICameraController::DisableConfetties);
}

void UICameraController::whenEnabled() {
  // The callbacks capture this, so whenDisabled has to give back both tokens; otherwise an event
  // could call into a component that is gone.
  completedToken_ = Events::LevelCompletedEvent.subscribe([this] { EnableConfetties(); });
  stopToken_ = Events::StopConfettiesEvent.subscribe([this] { DisableConfetties(); });
}

void UICameraController::whenDisabled() {
  Events::LevelCompletedEvent.unsubscribe(completedToken_);
  Events::StopConfettiesEvent.unsubscribe(stopToken_);
  completedToken_ = stopToken_ = 0;
}

void UICameraController::EnableConfetties() {
  // An unset or vanished effect is skipped.
  if (GameObject* o = _particleConfetiEffect.get()) o->setActive(true);
}

void UICameraController::DisableConfetties() {
  if (GameObject* o = _particleConfetiEffect.get()) o->setActive(false);
}

}  // namespace bg
