// The seeded random source: xoshiro256** (Blackman and Vigna), its state filled from the seed by
// splitmix64 as its authors advise. Every step is integer arithmetic or one correctly rounded float
// operation per statement, so a seed draws the same numbers on every compiler and CPU; the standard
// distributions are avoided because their output differs between standard libraries.
//
// Integers: Lemire's multiply-and-shift on 32 random bits, rejecting the few low products that would
// favour some results, so every value of [min, max) is equally likely. Floats: 24 random bits (a float's
// precision) divided by 2^24 - 1, so both 0 and 1 occur, then blended between the ends.
#include "platform/core/Random.h"

#if defined(__clang__)
// Fusing a*b+c into one instruction would change results between CPUs.
#pragma STDC FP_CONTRACT OFF
#endif

namespace bg {

namespace {

std::uint64_t splitmix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

constexpr std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void Random::reseed(std::uint64_t seed) {
  for (std::uint64_t& s : s_) s = splitmix64(seed);
}

std::uint64_t Random::next() {
  const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

int Random::range(int min, int max) {
  if (max <= min) return min;
  const std::uint32_t span = static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - min);
  std::uint64_t m = (next() >> 32) * span;
  std::uint32_t low = static_cast<std::uint32_t>(m);
  if (low < span) {
    const std::uint32_t threshold = (0u - span) % span;  // 2^32 mod span
    while (low < threshold) {
      m = (next() >> 32) * span;
      low = static_cast<std::uint32_t>(m);
    }
  }
  return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(m >> 32));
}

float Random::value() {
  const float bits = static_cast<float>(next() >> 40);  // 24 bits, exact in a float
  return bits / 16777215.0f;
}

float Random::range(float min, float max) {
  if (!(max > min)) return min;
  const float t = value();
  if (t >= 1.0f) return max;
  // Blending the two ends (instead of min + t * (max - min)) cannot overflow for wide ranges.
  const float fromMin = min * (1.0f - t);
  const float fromMax = max * t;
  const float r = fromMin + fromMax;
  return r < min ? min : (r > max ? max : r);
}

}  // namespace bg
