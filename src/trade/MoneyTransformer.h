// Money travelling to the money counter: answering SpawnMoneyEvent (a world position and an amount),
// a burst of ten flat money or coin icons appears on the HUD over that point and the icons fly one
// after another, 0.05 s apart, into the money label, each in 0.4 s. Each icon that arrives pays an
// equal share through ScoreAdd (the amount divided by ten, in whole numbers; the rest is not paid),
// vibrates 5 ms and is gone. Ten icons therefore add 50 x (amount div 10) money.
//
// The icons live on the money label's canvas: the world point is taken to the screen through the main
// camera, and from the screen to the canvas. Several transfers may run at once, each with its own icons.
// An icon is removed when it arrives, so transfers leave nothing behind under the surviving HUD.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/data/FieldTable.h"

namespace bg {

class MoneyTransformer : public Component {
 public:
  /// The flat money icon (level design).
  TemplateRef money2D;
  /// The flat coin icon (level design).
  TemplateRef coin2D;
  /// Local scale given to each icon (level design).
  glm::vec3 scaleOfCoinOrMoney{1.0f};
  /// Chooses coin2D (true) or money2D (false) (level design).
  bool isCoin = false;
  /// The chosen icon, set at load.
  TemplateRef objectToSpawn;

  /// Icons of one transfer.
  static constexpr int kIcons = 10;

  void atLoad() override;
  void whenEnabled() override;
  void whenDisabled() override;

  /// Creates the ten icons over world `position` and flies them in, paying `moneyCount` in shares.
  void SpawnMoney(glm::vec3 position, int moneyCount);
  /// Flies the icons to the money label one after another; each pays its share as it arrives.
  Routine SendMoneys(std::vector<ObjRef> moneys, int moneyCount);

  /// Where a world point shows on the canvas of the money label, as a world position of that canvas;
  /// the label's own position when there is no camera or the point lies behind it.
  glm::vec3 HudPointOver(glm::vec3 world) const;

 private:
  Event<glm::vec3, int>::Token token_ = 0;
};

}  // namespace bg
