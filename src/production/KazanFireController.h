// The cauldron ("kazan"): it burns wood and brews potions from one or two single ingredients.
//
// Fire. The cauldron lights when it holds 10 logs (fixed, whatever `maxWood` is), burns one log per
// potion and goes out when no log is left; with 1 to 9 logs the state does not change, so a lit
// cauldron burns on down to nothing and an unlit one waits for 10 again. Only CheckKazanWorking moves
// it between the states; it also shows the fire effect while lit, and the icon above the cauldron:
// what it wants (`currentSprite`) while lit, GM's log icon and the logs still missing otherwise.
//
// Intake. While the player's "Player" collider stands in the cauldron's volume, logs leave the
// inventory one per 0.1 s until `maxWood`; the fire lights 0.1 s after the 10th (or on the next arrival,
// when the player stepped out during that 0.1 s: a full cauldron takes no log that would check again,
// so every arrival looks at a cold cauldron holding 10). Ingredients follow
// only while lit: one per 0.1 s in the one-ingredient mode (`firstBlades`), and in the two-ingredient
// mode (`secondBlades`) up to one of each per run, each run starting one successor per ingredient it
// moved, so ingredients move ever faster while both last. Each counts as it leaves the inventory; the
// piece that flies in is only for the eye. The two-ingredient capacity tests pass while a count is
// not above its capacity, so each count can reach its capacity plus one. `thirdBlades` takes logs only.
//
// Brewing. A loop takes one ingredient (or one of each), burns one log and 1.5 s later places a potion
// on the pile of its collector (the first PotionCollectingController among the children). The
// one-ingredient loop runs alone (`isMakingPotionForOneMaterial`), stops while the pile holds
// `maxFlowerCount` potions and is started again by the next ingredient intake run. Every arrival at a
// two-ingredient cauldron starts one more loop; loops that find work run side by side, and when several
// pass the pile test before any has brewed, the pile ends above its limit.
//
// Leaving the volume (any collider: the tag is not tested) stops only the intake runs held in the
// three handles. A chain started without a kept handle (the ingredient intake a full log intake
// starts, the successors of a two-ingredient run) can displace the held one and runs on after the
// player has gone until its own tests fail. Brewing loops are never stopped by leaving.
//
// Every count is tested and changed in the same step, so none goes below zero: a lit cauldron always
// holds at least one log, since every burn is followed by CheckKazanWorking, which puts out a fire
// with no log left. Nothing is saved: every scene load starts from the level-design values.
#pragma once

#include <string>

#include "frame/GameTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/data/FieldTable.h"
#include "platform/data/Value.h"

namespace bg {

class Collider;
class PotionCollectingController;
class SpriteRenderer;
class Text;

class KazanFireController : public Component {
 public:
  /// The fire is lit at this many logs, whatever the capacity.
  static constexpr int kLogsToLight = 10;

  /// The lit state as last published by CheckKazanWorking (read by the second processing section).
  bool isKazanWorking = false;
  /// The lit state as decided by CheckKazan; the brewing loops test this one.
  bool isKazanWorkingAfter10 = false;
  /// Logs in the cauldron (level design, 0 when unset).
  int currentWood = 0;
  /// Log capacity (level design).
  int maxWood = 10;
  /// The fire effect, active while lit (level design).
  ObjRef kazanParticleEffect;
  /// Where the flying logs and ingredients drop in (level design).
  ObjRef targetOfBoiler;
  /// What flies in for one first ingredient (level design).
  TemplateRef singleMaterial;
  /// What flies in for one second ingredient (level design).
  TemplateRef multipleMaterial;
  /// The latest ingredient intake run.
  RoutineHandle SingleFlowerDropCorotine;
  /// The two-ingredient intake run started on arrival.
  RoutineHandle TwoMaterialDropCorotine;
  /// The latest log intake run.
  RoutineHandle woodMaterialDropCorotine;
  /// The first ingredient (level design).
  SingleMaterialType singleMaterialType = SingleMaterialType::singleFlower;
  /// The second ingredient, two-ingredient mode only (level design).
  SingleMaterialType secondMaterialType = SingleMaterialType::singleMushroom;
  /// The mode (level design): firstBlades one ingredient, secondBlades two, thirdBlades logs only.
  BlendSections blendSections = BlendSections::firstBlades;
  /// The icon above the cauldron: the first sprite renderer among the children, found at the first frame.
  Ref<SpriteRenderer> spriteHolder;
  /// The icon shown while lit: what the cauldron wants (level design).
  Sprite currentSprite;
  /// Shows the logs still missing before the fire lights (level design).
  Ref<Text> odunSayisitxt;
  /// A one-ingredient brewing loop is running.
  bool isMakingPotionForOneMaterial = false;
  /// Capacity for the first ingredient, and the size limit of the potion pile (level design).
  int maxFlowerCount = 10;
  /// First ingredients in the cauldron (level design, 0 when unset).
  int materialOne_InMachine = 0;
  /// Capacity for the second ingredient (level design).
  int maxSecondMaterialCount = 10;
  /// Second ingredients in the cauldron (level design, 0 when unset).
  int materialTwo_InMachine = 0;
  /// The collector of the brewed potions: the first among the children, found at the first frame.
  Ref<PotionCollectingController> potionCollectingController;

  /// Counts and capacities from the level file below zero are read as zero.
  void atLoad() override;
  void atFirstFrame() override;
  void triggerEntry(Collider& other) override;
  void triggerExit(Collider& other) override;

  /// Re-decides the lit state and refreshes the effect, the icon and the label. The second processing
  /// section calls it after burning one of this cauldron's logs.
  void CheckKazanWorking();

 private:
  void CheckKazan();
  void TutorialKazanLRClose();
  void TutorialGoToPotion();

  /// One log per run; each run starts the next 0.1 s later.
  Routine AddWoddToMachine();
  /// One first ingredient per run; makes sure the one-ingredient loop runs.
  Routine AddFlowerToTheBoiler();
  /// Up to one of each ingredient per run; each moved ingredient starts one more run.
  Routine AddTwoMaterialToTheBoiler();
  /// One one-ingredient potion per run.
  Routine StartMakingPotion();
  /// One two-ingredient potion per run.
  Routine StartMakingTwoMaterialPotion();

  void InstantiateGristsMaterials();
  void InstantiateGristsSecondMaterials();
  void InstantiateWood();
  /// One piece from the player into the cauldron, `dy` (m) above or below the drop point.
  void launchPiece(const TemplateRef& item, float dy);
  /// The collector, when there is one that can take potions; brewing loops start no potion otherwise.
  PotionCollectingController* pileForBrewing() const;

  /// Two-ingredient potions between their ingredients being taken and their landing on the pile.
  int twoMaterialBrews_ = 0;
};

}  // namespace bg
