// The words the game's components share: materials, ingredients, potions, cauldron sections and spin
// axes. Plain integer enumerations; level files may name members or give their numbers.
#pragma once

#include "platform/data/FieldTable.h"

namespace bg {

/// Raw materials the player carries.
enum class MaterialType { woodenLog = 0, flower = 1, mushroom = 2, pumpkin = 3, frog = 4, butterfly = 5, bone = 6, sea_shell = 7 };
BG_ENUM_NAMES(MaterialType, "woodenLog", "flower", "mushroom", "pumpkin", "frog", "butterfly", "bone", "sea_shell")

/// Single ingredients made by the processing machines.
enum class SingleMaterialType { singleFlower = 0, singleMushroom = 1, singlePumpkin = 2, singleHoney = 3, singleWing = 4, singleBone = 5 };
BG_ENUM_NAMES(SingleMaterialType, "singleFlower", "singleMushroom", "singlePumpkin", "singleHoney", "singleWing", "singleBone")

enum class Potions { potion1 = 0, potion2 = 1, potion3 = 2, potion4 = 3, potion5 = 4, potion6 = 5 };
BG_ENUM_NAMES(Potions, "potion1", "potion2", "potion3", "potion4", "potion5", "potion6")

/// A cauldron's section: one-ingredient brews in firstBlades, two-ingredient brews in secondBlades.
enum class BlendSections { firstBlades = 0, secondBlades = 1, thirdBlades = 2 };
BG_ENUM_NAMES(BlendSections, "firstBlades", "secondBlades", "thirdBlades")

/// Axis of a constant spin.
enum class RotateAxis { X = 0, Y = 1, Z = 2 };
BG_ENUM_NAMES(RotateAxis, "X", "Y", "Z")

/// Declared for the level design; nothing in the game uses them.
enum class CollectType { Tree = 0, Stone = 1, Coal = 2 };
BG_ENUM_NAMES(CollectType, "Tree", "Stone", "Coal")
enum class Enums { zero = 0, one = 1 };
BG_ENUM_NAMES(Enums, "zero", "one")

}  // namespace bg
