// References to level objects that several components need: customer templates, their spawn and
// landing points, and a few templates. One per level scene; `instance` is the last one loaded.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/data/FieldTable.h"

namespace bg {

class GM : public Component {
 public:
  static Ref<GM> instance;

  std::vector<TemplateRef> customers;   ///< a random one is cloned for each new customer
  std::vector<ObjRef> customerSpawnPos;  ///< where customers appear and where they leave to
  std::vector<ObjRef> shopping_Place;    ///< landing places; special customers take element 0
  Sprite odunSprite;                     ///< the cauldron sign while it is not burning
  TemplateRef featherParticle;           ///< cloned above a machine for each butterfly processed
  TemplateRef woodObject;                ///< cloned at the player for each log thrown into a cauldron

  void atLoad() override;
};

}  // namespace bg
