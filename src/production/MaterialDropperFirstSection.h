// A grinder ("ogutucu"): one raw material in, one single ingredient out per unit.
//
// While the player stands in the station's trigger volume with the station's `materialType` in hand,
// one unit leaves the inventory every 0.2 s and visibly flies in, until the machine holds
// `maxFlowerCount` units or the hand is empty; the blades spin and the grinding effect plays meanwhile.
// Any collider leaving the volume stops the intake, and the blades 1 s later.
//
// Independently of the player, a tick (first 1 s after the first frame, then every 0.75 s) takes one
// unit out of the machine while the pile holds fewer than `maxFlowerCount` - 1 pieces; 1.25 s later the
// piece exists: it counts on the pile, hops from the spout onto the pile's next slot in 0.2 s and
// pops up to full size. Because the pile count only grows when a piece lands, two ticks can pass the
// limit test before the first lands, so a pile may reach `maxFlowerCount`.
//
// Butterflies do not vanish into the machine: each unit sits on the drop point (`_birds`, oldest
// first) until the piece it becomes lands, then leaves in a burst of feathers 3 m above the first
// blade; the blades stop 1 s after each butterfly piece.
//
// A unit is always somewhere: in the inventory, in the machine (`flowerCount_InMachine`), being made
// (PiecesInMaking), on the pile, or collected from it. The inventory is checked in the same step as
// each take, so several stations drawing on one material never take a unit that is not there.
#pragma once

#include <vector>

#include "frame/GameTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/data/FieldTable.h"

namespace bg {

class Animator;
class InstantiatedSingleMaterials;
class RotateArounZ;
class Text;

class MaterialDropperFirstSection : public Component {
 public:
  /// The blades; enabled while grinding (level design).
  std::vector<Ref<RotateArounZ>> rotationAnimations;
  /// The grinding effect, active while the blades run (level design).
  ObjRef particleEffect;
  /// Units the machine holds, and the pile's limit (level design).
  int maxFlowerCount = 10;
  /// Units inside the machine waiting to be ground.
  int flowerCount_InMachine = 0;
  /// What visibly flies in for one unit (level design).
  std::vector<TemplateRef> grists;
  /// Where flying units land, m (level design).
  ObjRef targetPosOfGristeds;
  /// The intake run in progress, so that leaving can stop it.
  RoutineHandle GrindingCorotine;
  /// The output pile: the first among the children, found at the first frame.
  Ref<InstantiatedSingleMaterials> instantiatedSingleMaterials;
  /// The raw material this station takes (level design).
  MaterialType materialType = MaterialType::flower;
  /// The machine's animation ("isWalking" while it produces): the first among the children.
  Ref<Animator> anim;
  /// The pile count label: the first among the children.
  Ref<Text> materiCountText;
  /// The spout pieces appear at: the object of the first sphere collider among the children.
  ObjRef sphireTransform;
  /// Butterflies waiting on the drop point, oldest first.
  std::vector<ObjRef> _birds;

  /// Units in the machine (read and written by other stations and tools).
  int FlowerCount_InMachine() const { return flowerCount_InMachine; }
  void FlowerCount_InMachine(int value) { flowerCount_InMachine = value; }
  /// Units taken out of the machine whose piece has not landed on the pile yet.
  int PiecesInMaking() const { return piecesInMaking_; }

  void atFirstFrame() override;
  /// On a return after the object was switched off: the tick starts again, and units whose piece was
  /// being made when the switch-off ended that work go back into the machine.
  void whenEnabled() override;
  void triggerEntry(Collider& other) override;
  void triggerExit(Collider& other) override;

  /// Shows the pile count followed by " / 10".
  void HandleTxtOgutucu();

  /// The production tick.
  void SingleMaterialCheck();
  /// Turns the blades and shows the grinding effect.
  void RotationAnimationStart();
  /// Stops the blades and the effect 1 s from now.
  Routine RotationAnimationStop();

  static constexpr float kIntakeGap = 0.2f;      ///< s between two units flying in
  static constexpr float kFirstTick = 1.0f;      ///< s from the first frame to the first tick
  static constexpr float kTickPeriod = 0.75f;    ///< s between ticks
  static constexpr float kMakingTime = 1.25f;    ///< s from a tick to its piece on the pile
  static constexpr float kHopTime = 0.2f;        ///< s of a piece's hop onto the pile
  static constexpr float kPopTime = 0.05f;       ///< s of a piece growing to full size
  static constexpr float kStopDelay = 1.0f;      ///< s the blades run on after a stop
  static constexpr float kFeatherHeight = 3.0f;  ///< m above the first blade
  static constexpr float kFeatherLife = 2.0f;    ///< s a feather burst stays before it is removed

 private:
  /// One unit per run, 0.2 s apart, while there is room and material.
  Routine StartSendingMaterialsToMachine();
  /// The visible flight of one unit into the machine.
  void InstantiateGristsMaterials();
  /// One piece, 1.25 s after its tick.
  Routine StartMakingLeaf();
  Routine productionTick();
  bool pileHasRoom() const;

  RoutineHandle tick_;
  int piecesInMaking_ = 0;
  std::vector<RoutineHandle> making_;  // the StartMakingLeaf runs begun, finished ones pruned on each tick
  bool started_ = false;
};

}  // namespace bg
