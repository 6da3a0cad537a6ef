// The player's inventory: nineteen counters (seven raw materials, six single ingredients, six potions),
// each saved under its own key the moment it changes and shown on its own HUD label, whose slot (the
// label's parent) is shown only while the count is above zero. Every gathering, processing, brewing and
// selling step adds and takes through the three add operations and asks the checks before it takes.
// It also holds the player's scene object, the target of flying items, and advances the tutorial when
// the player carries ten logs.
//
// Counts are used as they come: a negative count is stored and shown (its slot hidden) unchanged.
#pragma once

#include "frame/GameTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bg {

class Text;

class UISecondManager : public Component {
 public:
  /// The current scene's inventory (the last one loaded).
  static Ref<UISecondManager> instance;

  /// The player's scene object, found by the tag "Player" at load.
  ObjRef player;

  // Raw materials.
  int woodCount = 0;
  int flowerCount = 0;
  int mushroomCount = 0;
  int pumpkinCount = 0;
  int beeCount = 0;     ///< gathered as MaterialType frog
  int parrotCount = 0;  ///< gathered as MaterialType butterfly
  int boneCount = 0;
  // Single ingredients.
  int singleFlower = 0;
  int singleMushroom = 0;
  int singlePumpkin = 0;
  int singleHoney = 0;
  int singleWing = 0;
  int singleBone = 0;
  // Potions.
  int potion_1 = 0, potion_2 = 0, potion_3 = 0, potion_4 = 0, potion_5 = 0, potion_6 = 0;

  // Labels (level design); each label's parent is its slot.
  Ref<Text> woodCountTxt, flowerCountTxt, mushroomCountTxt, pumpkinCountTxt, beeCountTxt, parrotCountTxt, boneCountTxt;
  Ref<Text> singleFlowerTxt, singleMushroomTxt, singlePumpkinTxt, singleHoneyTxt, singleWingTxt, singleBoneTxt;
  Ref<Text> pot_Txt_1, pot_Txt_2, pot_Txt_3, pot_Txt_4, pot_Txt_5, pot_Txt_6;

  /// Canvas units between slots when the shown slots are packed into one column from the first slot's
  /// place, in counter order, so that hidden slots leave no gaps; 0 keeps every slot where the level
  /// design put it (level design).
  float slotSpacing = 0.0f;

  void atLoad() override;
  /// Reads every counter (writing 0 for an absent key) and shows it.
  void atFirstFrame() override;

  /// Adds `materialAmout` (negative takes) to the raw material's counter; sea_shell changes nothing.
  void AddMaterial(int materialAmout, MaterialType materialType);
  void AddMaterial(int materialAmout, SingleMaterialType materialType);
  void AddPotion(int materialAmount, Potions potions);
  /// The raw material's count; 0 for sea_shell.
  int CheckMaterial(MaterialType materialType) const;
  int CheckSingleMaterial(SingleMaterialType materialType) const;
  int CheckPotionCount(Potions potions) const;

  /// With "kazan_yada_agac" present, "tut_devam_ediyor" absent and more than 9 logs: stores
  /// "tut_devam_ediyor" and swaps the tree guide for the cauldron guide.
  void CheckTutorial();

  /// The counters in enumeration order (MaterialType woodenLog..bone, SingleMaterialType, Potions),
  /// each with its label and its key.
  static constexpr int kCounterCount = 19;
  struct Counter {
    int UISecondManager::*count;
    Ref<Text> UISecondManager::*label;
    const char* labelName;  ///< the label's field name in level files
    const char* key;        ///< the preference key
  };
  static const Counter kCounters[kCounterCount];

 private:
  // Index into kCounters of each enumeration's first member.
  static constexpr int kFirstSingle = 7;
  static constexpr int kFirstPotion = 13;

  void add(int index, int amount);
  void show(int index);
  void packSlots();
  glm::vec3 firstSlotPlace_{0.0f};
  bool hasFirstSlotPlace_ = false;
};

}  // namespace bg
