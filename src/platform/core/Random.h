// The seeded random source. One per engine; a run with the same seed draws the same numbers.
// The two ranges are the ones the game uses: integers in [min, max) and floats in [min, max].
#pragma once

#include <cstdint>

namespace bg {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { reseed(seed); }
  void reseed(std::uint64_t seed);
  /// Uniform integer in [min, max); returns min when max <= min.
  int range(int min, int max);
  /// Uniform float in [min, max] (both ends reachable); returns min when max <= min.
  float range(float min, float max);
  /// Uniform float in [0, 1].
  float value();

 private:
  std::uint64_t next();
  std::uint64_t s_[4];
};

}  // namespace bg
