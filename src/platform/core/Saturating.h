// Whole-number arithmetic for money, counters and ranks that a save or a script call may push to the
// edge of the int range: the result stops at the edge instead of overflowing (undefined in C++).
#pragma once

#include <climits>

namespace bg {

/// a + b, held to [INT_MIN, INT_MAX].
constexpr int saturatingAdd(int a, int b) {
  const long long r = static_cast<long long>(a) + b;
  return r > INT_MAX ? INT_MAX : r < INT_MIN ? INT_MIN : static_cast<int>(r);
}

/// a * b, held to [INT_MIN, INT_MAX].
constexpr int saturatingMul(int a, int b) {
  const long long r = static_cast<long long>(a) * b;
  return r > INT_MAX ? INT_MAX : r < INT_MIN ? INT_MIN : static_cast<int>(r);
}

}  // namespace bg
