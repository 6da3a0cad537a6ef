/*
 * Looks up the money point under the parent afresh on each call, counts a lacking parent or point
 * as zero pieces, and stores the first frame with a piece once, without overwriting it later.
 */
#include "trade/MoneyWatch.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/ComponentRegistry.h"
#include "trade/MoneyManager.h"

namespace bg::test {

BG_COMPONENT(MoneyWatch, f) { (void)f; }

MoneyManager* MoneyWatch::point() const {
  const GameObject* station = gameObject().parent();
  return station ? station->getInChildren<MoneyManager>(true) : nullptr;
}

int MoneyWatch::pieces() const {
  const MoneyManager* p = point();
  return p ? static_cast<int>(p->moneyList.size()) : 0;
}

void MoneyWatch::everyFrame() {
  if (!firstPieceFrame && pieces() > 0) firstPieceFrame = engine().time().frameCount;
}

}  // namespace bg::test
