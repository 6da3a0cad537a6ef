// The special cauldron: a one-time order that opens when the area "fourthAreaflower" is bought (the
// event SpecialAnimalStarted). A special customer flies in and waits; the cauldron shows its icon and
// hint, and two seconds after the event it takes three raw materials from the player who walks in, one
// unit of each per 0.1 s, up to its caps. With exactly three of each inside it makes the special item
// above itself, calls the special customer over 2.5 s later and drops 20 money pieces 0.5 s after that;
// the customer takes the item and flies away. From then on it takes nothing more until the scene is
// loaded again. A camera show runs 9.5 s after the event, whatever the order's state.
//
// The completion test asks for exactly three of each material, so the order completes only with caps
// of 3 (the level design's): with a larger cap, the intake runs that overlap while materials last can
// carry one count past 3 before the others reach it.
//
// Its object carries the tag "special", by which the special customer knows it has arrived.
#pragma once

#include "frame/GameTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/data/FieldTable.h"

namespace bg {

class Collider;
class MoneyManager;
class SpriteRenderer;

class SpecialKazanController : public Component {
 public:
  /// Drop point of the flying pieces; the special item appears 2.75 m above it (level design).
  ObjRef targetOfBoiler;
  /// What flies in for one unit of the first, second and third material (level design).
  TemplateRef singleMaterial, multipleMaterial, thirMaterial;
  /// The latest intake run, stopped when anything leaves the volume.
  RoutineHandle ThirdMaterialDropCorotine;
  /// The three raw materials (level design).
  MaterialType singleMaterialType = MaterialType::woodenLog;
  MaterialType secondMaterialType = MaterialType::woodenLog;
  MaterialType thirddMaterialType = MaterialType::woodenLog;
  /// Must be secondBlades for the cauldron to take materials (level design).
  BlendSections blendSections = BlendSections::firstBlades;
  /// The icon above the cauldron: the first sprite renderer under it, found at the first frame.
  Ref<SpriteRenderer> spriteHolder;
  /// The icon shown once the order is announced (level design).
  Sprite currentSprite;
  /// The special item (level design).
  TemplateRef specialHayvan;
  /// Where the special customer goes to take its item (level design).
  ObjRef potionBuyPlace;
  /// The order is open: materials are taken.
  bool isSpecialAnimalStarted = false;
  /// Hint shown once the order is announced (level design).
  ObjRef triggerUi;
  /// The money drop point: the first under this object, found at the first frame.
  Ref<MoneyManager> moneyManager;
  /// Caps of the three materials inside (level design).
  int maxFlowerCount = 0;
  int maxSecondMaterialCount = 0;
  int maxThirdMaterialCount = 10;
  /// The three materials inside.
  int materialOne_InMachine = 0;
  int materialTwo_InMachine = 0;
  int materialThird_InMachine = 0;
  /// The special item has been made.
  bool oneTime = false;
  /// The special item, until the special customer takes it.
  ObjRef itemInstantiated;
  /// The special customer.
  ObjRef customer;

  /// Units of each material the special item needs.
  static constexpr int kNeededOfEach = 3;
  /// Money pieces the order pays.
  static constexpr int kPayment = 20;

  /// Finds the icon and the money drop point.
  void atFirstFrame() override;
  /// Listens for SpecialAnimalStarted while enabled.
  void whenEnabled() override;
  void whenDisabled() override;
  /// The player walking into the open order starts an intake run.
  void triggerEntry(Collider& other) override;
  /// Anything leaving stops the latest intake run.
  void triggerExit(Collider& other) override;

  /// Handler of SpecialAnimalStarted: announces the order. The order is announced once per scene; a
  /// later raise finds it announced and changes nothing.
  void SpecialAnimalStartder();
  /// Creates the special customer 1 s after the announcement, opens the order 1 s later and starts
  /// the camera show 7.5 s after that.
  Routine CustomerCreate();
  /// One intake run: up to one unit of each material, each followed 0.1 s later by a new run.
  Routine AddThreeMaterialToTheBoiler();
  /// Launches one piece of the first, second or third material into the cauldron.
  void InstantiateGristsMaterials();
  void InstantiateGristsSecondMaterials();
  void InstantiateGristsThirddMaterials();
  /// Makes the special item, once.
  void StartMakingTwoMaterialPotion();
  /// Calls the special customer over 2.5 s after the item, and pays 0.5 s after that.
  Routine SpecialWaitLATER();

 private:
  void launchPiece(const TemplateRef& piece);
  Event<>::Token startedToken_ = 0;
  bool announced_ = false;
};

}  // namespace bg
