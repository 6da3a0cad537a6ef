// The guide objects of a level scene's tutorial. The steps that switch them belong to the components
// whose events they follow (the inventory, the cauldron, the money point, the purchasable areas); each
// step records its progress as a flag key, so a step done once is never shown again.
//
// A guide that carries a LineRenderer is a guide line: while it is shown, it runs from the player's
// feet to the guide's own position, its target, so the player always sees which way to walk.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bg {

class TutorialController : public Component {
 public:
  /// The current scene's tutorial (the last one loaded).
  static Ref<TutorialController> instance;

  // Guides (level design; the names ending in LR are guide lines).
  ObjRef FirstBuy_LR;        ///< to the first purchasable area
  ObjRef GoToFlowers;        ///< to the flowers
  ObjRef agacLR;             ///< to the trees
  ObjRef kazanLR;            ///< to the cauldron
  ObjRef potToplamaLR;       ///< to the potion collection point
  ObjRef toplamaAlanLR;      ///< to the money collection area
  ObjRef ikinciAlanBuy;      ///< to the second purchasable area
  ObjRef firstSectionBuyed;  ///< shown once the first section's table "raf1" is bought
  ObjRef ogutucu;            ///< shown once the grinder area "ogutucu1" is bought

  void atLoad() override;
  /// Hides the first-area guide when the first flower area was bought in an earlier run.
  void atFirstFrame() override;
  /// Redraws the shown guide lines from the player to their targets.
  void everyFrame() override;

  /// Hides the flower guide (invoked from the level design).
  void CloseFlowerLR();

 private:
  ObjRef player_;
};

}  // namespace bg
