/*
 * Lets events turn one object on or off without arguments; `target` is resolved at each call, and
 * an empty result is skipped.
 */
#include "frame/ObjectSwitch.h"

#include "platform/core/GameObject.h"
#include "platform/data/ComponentRegistry.h"

namespace bg {

BG_COMPONENT(ObjectSwitch, f) {
  f.field("target", &ObjectSwitch::target);
  f.method("Show", &ObjectSwitch::Show);
  f.method("Hide", &ObjectSwitch::Hide);
}

void ObjectSwitch::Show() {
  if (GameObject* g = target.get()) g->setActive(true);
}

void ObjectSwitch::Hide() {
  if (GameObject* g = target.get()) g->setActive(false);
}

}  // namespace bg
