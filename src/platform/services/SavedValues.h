// The values the game can ever write under each of its keys, declared beside the keys themselves
// (frame/SavedKeys.cpp). The store checks every saved value against them when it opens: a value the
// game could never have written (an edited save, a speed bonus of 3e38 or NaN) is read as the key's
// default instead, with a message naming the key, and the rest of the save is kept. The row on disk
// stays as it was until the game next writes that key, so nothing is lost by the check itself.
//
//   BG_SAVED_VALUE(SavedKeys::UpgradeSpeed, 0.0, 5.0, 0.0);   // speed upgrades bought, as a float
//
// A key without a rule is read as stored (an inventory count may be negative, see the saved-state
// notes), and every float read through a rule is finite.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bg {

struct SavedValueRule {
  std::string key;
  double min = 0;       ///< the smallest value the game writes
  double max = 0;       ///< the largest value the game writes
  double fallback = 0;  ///< what the key reads as when its value is outside [min, max] or not finite
};

class SavedValueRules {
 public:
  /// Adds a rule; called by BG_SAVED_VALUE at start-up.
  static bool add(SavedValueRule rule);
  /// The rule for `key`, or nullptr.
  static const SavedValueRule* find(std::string_view key);

 private:
  static std::vector<SavedValueRule>& rules();
};

#define BG_SAVED_VALUE_CAT2(a, b) a##b
#define BG_SAVED_VALUE_CAT(a, b) BG_SAVED_VALUE_CAT2(a, b)
#define BG_SAVED_VALUE(key, min, max, fallback)                                         \
  [[maybe_unused]] static const bool BG_SAVED_VALUE_CAT(bgSavedValue_, __LINE__) = \
      ::bg::SavedValueRules::add({key, min, max, fallback})

}  // namespace bg
