#include "frame/GM.h"

#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"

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

BG_CLEAR_ON_TEARDOWN(GM::instance);

void GM::atLoad() { instance = Ref<GM>(this); }

}  // namespace bg
