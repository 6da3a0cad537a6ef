// How stations reach their money drop point: the first component on the station's object or under it
// whose class offers the invokable `MoneyCreaterRacing(int)` (drop that many money pieces for the player
// to pick up). Reached through the method registry, so stations do not depend on the drop point's own
// header and any registered drop point serves.
#pragma once

#include "platform/core/Ref.h"

namespace bg {

class Component;
class GameObject;

struct MoneyPointLink {
  /// The invokable method every money drop point offers.
  static constexpr const char* kDropMethod = "MoneyCreaterRacing";

  /// The first money drop point on `station` or its descendants (active or not), depth first; none
  /// when there is none.
  static Ref<Component> Find(const GameObject& station);
  /// Asks the drop point behind `point` to drop `moneyCount` pieces; false when it is gone.
  static bool MoneyCreaterRacing(const Ref<Component>& point, int moneyCount);
};

}  // namespace bg
