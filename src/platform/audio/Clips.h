// The names of the game's sound clips. Code plays a clip by one of these names, so a misspelt name is a
// compile error rather than a silence; the state dump lists the same names.
#pragma once

#include <string_view>

namespace bg::clip {

// Gathering.
inline constexpr std::string_view footstep = "footstep";          ///< one pace of the walking character
inline constexpr std::string_view axeHit = "axeHit";              ///< the axe biting into a trunk
inline constexpr std::string_view treeFall = "treeFall";          ///< a felled tree creaking over
inline constexpr std::string_view flowerPick = "flowerPick";
inline constexpr std::string_view mushroomPick = "mushroomPick";
inline constexpr std::string_view beeCaught = "beeCaught";
inline constexpr std::string_view boneHit = "boneHit";
inline constexpr std::string_view pieceArrive = "pieceArrive";    ///< a gathered piece reaching the character
// Production.
inline constexpr std::string_view grinderLoop = "grinderLoop";    ///< loop: a grinder's blades turning
inline constexpr std::string_view logIntoCauldron = "logIntoCauldron";
inline constexpr std::string_view fireLight = "fireLight";        ///< the cauldron's fire catching
inline constexpr std::string_view brewBubble = "brewBubble";      ///< loop: a cauldron brewing
inline constexpr std::string_view potionPop = "potionPop";        ///< a potion landing on its pile
inline constexpr std::string_view potionOnTable = "potionOnTable";
// Trade.
inline constexpr std::string_view broomArrive = "broomArrive";
inline constexpr std::string_view broomLeave = "broomLeave";
inline constexpr std::string_view coinDrop = "coinDrop";
inline constexpr std::string_view coinPick = "coinPick";
inline constexpr std::string_view payTick = "payTick";            ///< one payment step; rises with the progress
inline constexpr std::string_view areaPop = "areaPop";            ///< a bought area popping in
// Level end and interface.
inline constexpr std::string_view levelComplete = "levelComplete";
inline constexpr std::string_view multiplierTap = "multiplierTap";
inline constexpr std::string_view buttonClick = "buttonClick";

}  // namespace bg::clip
