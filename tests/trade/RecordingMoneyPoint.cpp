/*
 * Registers `MoneyCreaterRacing` so that calls by name reach it, and appends each order with the
 * current frame number.
 */
#include "trade/RecordingMoneyPoint.h"

#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"

namespace bg::test {

BG_COMPONENT(RecordingMoneyPoint, f) { f.method("MoneyCreaterRacing", &RecordingMoneyPoint::MoneyCreaterRacing); }

void RecordingMoneyPoint::MoneyCreaterRacing(int moneyCount) { orders.push_back({moneyCount, engine().time().frameCount}); }

}  // namespace bg::test
