// The ranges of the saved keys that the game writes only some values of: one rule per key, beside the
// key's declaration, so a key's name, type, range and writer are read in one place.
#include "frame/SavedKeys.h"

#include <climits>

#include "platform/services/SavedValues.h"

namespace bg {

using namespace SavedKeys;

// The counters only ever count up from 0, and the settings are written as 1 or 0.
BG_SAVED_VALUE(Level, 0, INT_MAX, 0);
BG_SAVED_VALUE(LoopCount, 0, INT_MAX, 0);
BG_SAVED_VALUE(Sound, 0, 1, 1);
BG_SAVED_VALUE(Vibration, 0, 1, 1);

// Each key counts upgrades bought, at most kMaxUpgrades; "maxCollected" grows by kCapacityPerUpgrade
// with each. "upgradeSpeed" is also the speed bonus in m/s, so a value beyond them would fling the
// character.
BG_SAVED_VALUE(UpgradeSpeed, 0, kMaxUpgrades, 0);
BG_SAVED_VALUE(CapacityLevel, 0, kMaxUpgrades, 0);
BG_SAVED_VALUE(Capacity, 0, kMaxUpgrades * kCapacityPerUpgrade, 0);

}  // namespace bg
