// Tags by which trigger volumes and probes recognise scene objects, and animation parameter names.
#pragma once

namespace bg {

// Holds string constants only, with no state, so that code comparing tags shares one spelling;
// TutorialCloser and TutorialController both recognise the player through PLAYER_TAG. The text of
// a value is what gets compared, not the constant's name, so a value can change only together with
// the scene data that carries it.
struct TagManager {
  static constexpr const char* PLAYER_TAG = "Player";
  static constexpr const char* CUSTOMER_TAG = "Customer";
  static constexpr const char* PLAYER_CHULD_TAG = "PlayerChild";
  static constexpr const char* TREE_TAG = "Tree";
  static constexpr const char* MUSHROOM_TAG = "Mushroom";
  static constexpr const char* FLOWER_TAG = "Flower";
  static constexpr const char* BUTTERFLY_TAG = "ButterFly";
  static constexpr const char* TREE_ANIMSTARTER_TAG = "TreeAnimStarter";
  static constexpr const char* MUSHROOM_ANIMSTARTER_TAG = "MushroomAnimStarter";
  static constexpr const char* FLOWER_ANIMSTARTER_TAG = "FlowerAnimStarter";
  static constexpr const char* BEA_ANIM_STARTER_TAG = "BeaAnimStarter";
  // Starts with a small letter, unlike the other starter tags.
  static constexpr const char* BONE_ANIM_STARTER_TAG = "boneAnimStarter";

  static constexpr const char* WALKING_BOOL_ANIM = "isWalking";
  static constexpr const char* KAZMA_BOOL_ANIM = "kazmaAnim";
  static constexpr const char* IS_SPECIAL_BOOL_ANIM = "isSpecial";
  static constexpr const char* RUNNING_BOOL_ANIM = "isRunning";
};

}  // namespace bg
