/*
 * Routes a component's requests to its object's engine and turns changes of the enabled flag into
 * activation or deactivation.
 */
#include "platform/core/Component.h"

#include "platform/core/ComponentType.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace bg {

Engine& Component::engine() const { return object_->engine(); }

std::string_view Component::typeName() const { return type_ ? std::string_view(type_->name) : std::string_view{}; }

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Before atLoad has run only the flag changes; runComponentLoad reads it afterwards.
  if (destroyed_ || !object_ || !object_->inScene_ || !object_->activeInHierarchy_ || !loaded_) return;
  if (on && !live_) engine().activateComponent(*this);
  if (!on && live_) engine().deactivateComponent(*this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy();
}

RoutineHandle Component::begin(Routine r) { return engine().beginRoutine(*this, std::move(r)); }

void Component::stop(RoutineHandle h) { engine().stopRoutine(h); }

void Component::stopAll() {
  // A routine that stops itself this way is only marked dead and runs on until it next suspends.
  engine().killRoutinesOf(*this);
}

}  // namespace bg
