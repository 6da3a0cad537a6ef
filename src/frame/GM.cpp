#include "frame/GM.h"

#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/nav/NavigationSystem.h"

namespace bg {

Ref<GM> GM::instance;

BG_COMPONENT(GM, f) {
  f.field("customers", &GM::customers);
  f.field("customerSpawnPos", &GM::customerSpawnPos);
  f.field("shopping_Place", &GM::shopping_Place);
  f.field("odunSprite", &GM::odunSprite);
  f.field("featherParticle", &GM::featherParticle);
  f.field("woodObject", &GM::woodObject);
}

// The navigation mesh of a scene leaves room for its largest customer.
BG_WALKER_TEMPLATES(GM, customers);

BG_CLEAR_ON_TEARDOWN(GM::instance);

void GM::atLoad() { instance = Ref<GM>(this); }

}  // namespace bg
