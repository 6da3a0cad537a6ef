// The game's saved keys: every key the code writes or reads, in one place, with its type and the
// component that writes it. The names are the save's format: a renamed key is a lost value on every
// device that has it, so they stay as they were first written (see docs/GLOSSARY.md).
//
// A key's range, where the game writes only some values, is a rule in SavedKeys.cpp (see
// platform/services/SavedValues.h): the store reads a value outside it as the key's default.
//
// Keys made from level data are not here: a purchasable area is saved under its `saveName` (int 1 once
// bought) and what has been paid on it under `saveName` + "mfb" (int), both by BuyAuctionAreae; a
// tutorial step under its `nameForSave` (int 0) by TutorialCloser. The few of those the code asks for
// by name are listed below as level keys.
#pragma once

namespace bg::SavedKeys {

// Level flow (UIManager).
inline constexpr const char* Score = "Score";                        ///< int, the money; UIManager, LevelEndScoreMultiplierController
inline constexpr const char* Level = "Level";                        ///< int >= 0, levels completed; UIManager
inline constexpr const char* LoopCount = "LoopCount";                ///< int >= 0, passes through the build; UIManager
inline constexpr const char* CurrentLevelRank = "currentLevelRank";  ///< int, the leaderboard rank (600 on a fresh install); UIManager
inline constexpr const char* Sound = "Sound";                        ///< int 0 or 1; UIManager
inline constexpr const char* Vibration = "Vibration";                ///< int 0 or 1; UIManager
inline constexpr const char* StartingMoney = "baslangicParasi";      ///< int 10 once the starting money is granted; UIManager

// Inventory counters (UISecondManager), ints: raw materials, single materials, potions.
inline constexpr const char* WoodCount = "woodCount";
inline constexpr const char* FlowerCount = "flowerCount";
inline constexpr const char* MushroomCount = "mushroomCount";
inline constexpr const char* PumpkinCount = "pumpkinCount";
inline constexpr const char* BeeCount = "beeCount";
inline constexpr const char* ButterflyCount = "parrotCount";
inline constexpr const char* BoneCount = "boneCount";
inline constexpr const char* SingleFlower = "singleFlower";
inline constexpr const char* SingleMushroom = "singleMushroom";
inline constexpr const char* SinglePumpkin = "singlePumpkin";
inline constexpr const char* SingleHoney = "singleHoney";
inline constexpr const char* SingleWing = "singleWing";
inline constexpr const char* SingleBone = "singleBone";
inline constexpr const char* Potion1 = "potion_1";
inline constexpr const char* Potion2 = "potion_2";
inline constexpr const char* Potion3 = "potion_3";
inline constexpr const char* Potion4 = "potion_4";
inline constexpr const char* Potion5 = "potion_5";
inline constexpr const char* Potion6 = "potion_6";

// Upgrades (UpgradeCharacterSystem; PlayerMovement reads the speed).
inline constexpr const char* UpgradeSpeed = "upgradeSpeed";            ///< float 0..kMaxUpgrades, speed upgrades bought (also m/s added)
inline constexpr const char* CapacityLevel = "maxCollectedLevel";      ///< int 0..kMaxUpgrades, capacity upgrades bought
inline constexpr const char* Capacity = "maxCollected";                ///< int, pieces added to the carry limit
inline constexpr int kMaxUpgrades = 5;        ///< upgrades of each kind on sale
inline constexpr int kCapacityPerUpgrade = 2;  ///< pieces each capacity upgrade adds

// Prize picture (PrizeSpritesManager).
inline constexpr const char* PrizeOrder = "PrizeSpriteOrder";          ///< int >= 0, prize pictures completed
inline constexpr const char* PrizePercentage = "PrizeSpritePercentage";  ///< float, how much of the current one is shown

// Tutorial flags: present once the step has been seen (values as first written).
inline constexpr const char* TutorialGuideToCauldron = "tut_devam_ediyor";       ///< int 1111; UISecondManager
inline constexpr const char* TutorialLogsThrown = "kazan10taneatildi";         ///< int 0; KazanFireController
inline constexpr const char* TutorialGoToPotions = "gotopotionplace_tut";      ///< int 11111; KazanFireController
inline constexpr const char* TutorialFirstCustomer = "tuticinpref";            ///< int; ShoppingTableController
inline constexpr const char* TutorialMoneyEarned = "moneyearnedtutorial";      ///< float 1111; MoneyManager
inline constexpr const char* TutorialPurchaseHint = "tutorial_satin_alim_20";  ///< int 11111; MoneyManager

// Level keys the code asks for by name (written from level data, see above).
inline constexpr const char* AreaFirstFlower = "firstareaflower";  ///< the first flower area, bought; TutorialController reads it
inline constexpr const char* AreaFirstTable = "raf1";              ///< the first potion table, bought; BuyAuctionAreae reads it
inline constexpr const char* AreaFirstGrinder = "ogutucu1";        ///< the first grinder, bought; BuyAuctionAreae reads it
inline constexpr const char* AreaSpecial = "fourthAreaflower";     ///< the area that opens the special order; BuyAuctionAreae
inline constexpr const char* TutorialCauldronOrTree = "kazan_yada_agac";  ///< a tutorial step; UISecondManager reads it
/// The suffix of an area's paid-so-far key.
inline constexpr const char* AreaPaidSuffix = "mfb";

}  // namespace bg::SavedKeys
