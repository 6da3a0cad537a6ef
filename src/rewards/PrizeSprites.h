// One prize of the level-end prize picture, filled in the level design: its place in the list, the
// hidden look shown as the bar's background, the full picture that fills in over it, and what claiming
// the completed prize does.
#pragma once

#include "platform/data/FieldTable.h"

namespace bg {

struct PrizeSprites {
  /// Sort key; prizes are won in ascending order.
  int order = 0;
  /// The prize's silhouette (the bar's background).
  Sprite maskedVersion;
  /// The full picture (the bar's fill).
  Sprite original;
  /// Called when the player claims the completed prize.
  EventList claimEvent;

  static void describe(Fields<PrizeSprites>& f) {
    f.field("order", &PrizeSprites::order);
    f.field("maskedVersion", &PrizeSprites::maskedVersion);
    f.field("original", &PrizeSprites::original);
    f.field("claimEvent", &PrizeSprites::claimEvent);
  }
};

}  // namespace bg
