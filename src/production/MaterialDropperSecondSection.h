// A second processing section: it brews potions straight from two raw materials. It has no fire of its
// own: it is linked to a cauldron, burns that cauldron's logs (one per potion) and works only while that
// cauldron is lit.
//
// When the player's "Player" collider enters its volume carrying raw flowers (the flower count is
// asked, whatever the two materials are) while the linked cauldron is lit, the blades start turning,
// both materials leave the inventory side by side, each at one unit per 0.2 to 0.4 s up to its capacity,
// and one more brewing loop starts. A loop takes one unit of each material and one of the cauldron's
// logs, and 1.5 s later places a potion on the section's own pile (the first PotionCollectingController
// among the children), which has no size limit. Loops that find work run side by side; each ends when
// a material runs out or the cauldron is out, and only a new qualifying arrival starts brewing again.
//
// Leaving (any collider: the tag is not tested) stops the two intake runs and stops the blades 1 s
// later; brewing loops run on. Every unit counts as it leaves the inventory; the piece that flies in is
// only for the eye. The cauldron's own loops burn the same logs: each side tests the lit state just
// before burning, and the cauldron's CheckKazanWorking runs right after every burn, so the log count
// never goes below zero.
//
// An intake run waits 0.2 s between finding a unit in the inventory and taking it; it asks again
// before it takes, so a unit taken meanwhile by anything else is never taken twice. Each potion begun
// is counted on the pile's `potionCount`, as the cauldron counts its own, so collecting never leaves
// that count below zero.
#pragma once

#include <vector>

#include "frame/GameTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/data/FieldTable.h"

namespace bg {

class Collider;
class KazanFireController;
class PotionCollectingController;
class RotateArounZ;

class MaterialDropperSecondSection : public Component {
 public:
  /// The first raw material (level design).
  MaterialType materialOne = MaterialType::flower;
  /// The second raw material (level design).
  MaterialType materialTwo = MaterialType::pumpkin;
  /// The linked cauldron, whose fire and logs are used (level design).
  Ref<KazanFireController> _kazanFireController;
  /// The grinder's blades (level design).
  std::vector<Ref<RotateArounZ>> rotationAnimations;
  /// Capacity for the first material (level design).
  int maxFlowerCount = 10;
  /// Capacity for the second material (level design).
  int maxMushroomCount = 10;
  /// Units of the first material inside.
  int material_One_InMachine = 0;
  /// Units of the second material inside.
  int material_Two_InMachine = 0;
  /// What flies in: entry 0 for the first material, entry 1 for the second (level design).
  std::vector<TemplateRef> grists;
  /// Where the flying pieces drop in (level design).
  ObjRef targetPosOfGristeds;
  /// The section's potion pile: the first among the children, found at the first frame.
  Ref<PotionCollectingController> potionCollectingController;
  /// The latest intake run of the first material.
  RoutineHandle GrindingCorotine;
  /// The latest intake run of the second material.
  RoutineHandle SecondGrindingCorotine;

  /// Counts and capacities from the level file below zero are read as zero.
  void atLoad() override;
  void atFirstFrame() override;
  void triggerEntry(Collider& other) override;
  void triggerExit(Collider& other) override;

 private:
  Routine StartSendingMaterialsToMachine();
  Routine StartSendingSecondMaterialsToMachine();
  /// One unit per run of `material` into `inMachine`, up to `capacity`; each run starts the next and
  /// keeps its handle in `handle`.
  Routine sendMaterial(MaterialType material, int* inMachine, int capacity, int gristIndex, RoutineHandle* handle);
  /// One potion per run from one unit of each material and one of the cauldron's logs.
  Routine StartMakingPotion();
  void InstantiateGristsMaterials(int index);
  void RotationAnimationStart();
  /// Waits 1 s, then stops the blades.
  Routine RotationAnimationStop();
};

}  // namespace bg
