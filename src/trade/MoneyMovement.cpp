/*
 * Starts a money piece's flight at most once and leaves the motion to a shared helper routine
 * begun on this component.
 */
#include "trade/MoneyMovement.h"

#include "frame/Helper.h"
#include "platform/core/GameObject.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/BoxCollider.h"

namespace bg {

BG_COMPONENT(MoneyMovement, f) { (void)f; }

void MoneyMovement::MoneyCollectedMovement(ObjRef player) {
  if (collected_) return;
  // Raised before the flight begins and never lowered again.
  collected_ = true;
  if (auto* box = gameObject().get<BoxCollider>()) box->setEnabled(false);
  begin(MoneyStartGoingUp(player));
}

Routine MoneyMovement::MoneyStartGoingUp(ObjRef player) { return Helper::RiseAndDiveIntoPlayer(*this, player); }

}  // namespace bg
