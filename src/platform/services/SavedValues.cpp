/*
 * Keeps one process-wide list with at most one rule per key, searched linearly.
 */
#include "platform/services/SavedValues.h"

namespace bg {

// The function-local static is built on first use, so adds during static initialisation find it
// ready.
std::vector<SavedValueRule>& SavedValueRules::rules() {
  static std::vector<SavedValueRule> r;
  return r;
}

bool SavedValueRules::add(SavedValueRule rule) {
  for (auto& r : rules()) {
    if (r.key == rule.key) {
      r = std::move(rule);
      return true;
    }
  }
  rules().push_back(std::move(rule));
  return true;
}

const SavedValueRule* SavedValueRules::find(std::string_view key) {
  for (const auto& r : rules())
    if (r.key == key) return &r;
  return nullptr;
}

}  // namespace bg
