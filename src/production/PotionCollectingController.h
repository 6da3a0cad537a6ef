// The potion pile beside a cauldron or a second processing section. Brewed potions do not go straight
// into the inventory: the brewer places each one at `spawnPosition`, appends it to `potionList` and
// calls DropPointHandle, which moves the spawn point on through a 3 x 3 grid that grows in layers:
// three places along local z (1.4 m apart), then the next column along local x (1.25 m apart), nine to
// a layer, and the tenth potion starts a new layer 1.1 m above the first place. Offsets are added to
// the spawn point's local position, in its parent's space.
//
// The player's "Player" collider entering the pile's volume takes the whole pile in one frame: each
// potion hops in place and goes, a rising icon shows over it, and one potion of `potion` goes into the
// inventory. The grid then starts again at its first place, so potions still being brewed land there.
//
// `potionCount` is the brewers' count of potions on the pile or being brewed: a brewer raises it when
// it starts a potion (a cauldron tests it against its pile limit), collecting lowers it by one per
// potion taken. It is never below the number of potions lying on the pile.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "frame/GameTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/data/FieldTable.h"

namespace bg {

class Collider;

class PotionCollectingController : public Component {
 public:
  /// The potions lying on the pile, in placement order.
  std::vector<ObjRef> potionList;
  /// The potion model the brewers clone (level design).
  TemplateRef potionInstantiated;
  /// Where the next potion is placed; moved from place to place in its parent's space (level design).
  ObjRef spawnPosition;
  /// The spawn point's local position at the first frame: the first place of the grid.
  glm::vec3 spawnPosFirstPos{0.0f};
  /// The floating icon shown over each collected potion (level design).
  TemplateRef uiSprite;
  /// The kind of potion this pile yields (level design).
  Potions potion = Potions::potion1;
  /// Potions on the pile or being brewed.
  int potionCount = 0;
  /// Row of the next place within the current column (0..2).
  int line = 0;
  /// Column of the next place within the current layer (0..2).
  int column = 0;

  void atFirstFrame() override;
  void triggerEntry(Collider& other) override;

  /// Advances the spawn point to the next place of the grid.
  void DropPointHandle();
  /// Moves every potion of the pile into the inventory at once; an empty pile changes nothing.
  void CollectPotions();

  /// Whether a brewer can place potions here: the pile has a potion model and a spawn point. Brewers
  /// start no potion otherwise, so nothing is burned for a potion that could never be placed.
  bool CanTakePotions() const;
  /// The brewer's hand-over of one finished potion: a clone of the potion model at the spawn point
  /// grows from nothing to full size in 0.1 s (the growth runs on `brewer`), joins the pile, and the
  /// spawn point moves on.
  void PlaceBrewedPotion(Component& brewer);
};

}  // namespace bg
