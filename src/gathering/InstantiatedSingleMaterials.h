// The output pile of a grinding machine. The machine places each new single-material piece at the drop
// point, appends it to `instantiatedMaterialList` and calls InstantiateMaterialDropPointIncrease, which
// moves the drop point to the next slot: a column rising 0.65 m a piece for mushrooms, and for every
// other material layers of 2 x 2 slots (1 m apart on x, 1.3 m on z, 1.15 m between layers), filled
// (0,0,0), (0,0,1.3), (1,0,0), (1,0,1.3), then the same a layer up, offsets from the drop point's first
// local position in its parent's space.
//
// When the player's "Player" collider enters the pile's volume and no collection is running, every
// piece flies to the player, the last placed first, one per 0.05 s, and each adds one unit of
// `singleMaterialType` as it leaves: a pile of n pieces is collected in 0.05 n + 0.1 s. Pieces the
// machine places meanwhile start again from the first slot and wait for the player's next entry.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "frame/GameTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/data/FieldTable.h"

namespace bg {

class Collider;

class InstantiatedSingleMaterials : public Component {
 public:
  /// The single-material piece the machine spawns; carries MaterialDroppedMovement (level design).
  TemplateRef instantiateMaterial;
  /// The drop point, moved in its parent's space from slot to slot (level design).
  ObjRef instantiateTransform;
  /// The pieces on the pile, in the order the machine placed them.
  std::vector<ObjRef> instantiatedMaterialList;
  /// The single material of this pile (level design).
  SingleMaterialType singleMaterialType = SingleMaterialType::singleFlower;
  /// The floating sign spawned over each collected piece (level design).
  TemplateRef uiSprite;
  /// The drop point's local position at the first frame: the first slot.
  glm::vec3 startPos{0.0f};
  /// True while the pile is being collected.
  bool currentlyDestroying = false;
  /// Pieces on the pile: the machine adds one per piece made, collecting takes one per piece.
  int singleCreatedMaterialCount = 0;
  /// The machine (a MaterialDropperFirstSection) on this object or a parent, found at the first frame.
  Ref<Component> deneme;
  /// Place of the next slot inside the current layer.
  int line = 0;
  int column = 0;

  void atFirstFrame() override;
  void triggerEntry(Collider& other) override;

  /// Moves the drop point to the next slot.
  void InstantiateMaterialDropPointIncrease();
  /// Moves the drop point back to the first slot.
  void InstantiateMaterialDropPointDecrease();

 private:
  /// One step through the 2 x 2 layers.
  void DropPointHandle();
  /// Flies every piece to the player, last placed first, counting each as it leaves.
  Routine CollectFlowers();
  /// Asks the machine to show its new pile count.
  void refreshMachineLabel();

  std::vector<ObjRef> leaving_;  // the pieces of the run under way
};

}  // namespace bg
