/*
 * Turns tween progress into a share of the way travelled. evaluateEase clamps the progress,
 * replaces NaN settings with one flash at full power, and picks the curve. The flash curves share
 * weightedFlash, which weakens or strengthens the back-and-forth value from rawFlash; the others
 * are closed formulas. Nothing here keeps state between calls.
 */
#include "platform/tween/Easing.h"

#include <algorithm>

namespace bg {

namespace easing {

float linear(float t) { return t; }

float outQuad(float t) { return 1.0f - (1.0f - t) * (1.0f - t); }

float inOutQuart(float t) {
  if (t < 0.5f) return 8.0f * t * t * t * t;
  const float u = t - 1.0f;
  return 1.0f - 8.0f * u * u * u * u;
}

float inOutCirc(float t) {
  // The max keeps the square root off negative arguments, which a direct call with t below -0.5
  // would give.
  if (t < 0.5f) return 0.5f * (1.0f - std::sqrt(std::max(0.0f, 1.0f - 4.0f * t * t)));
  const float u = 2.0f * t - 2.0f;
  return 0.5f * (1.0f + std::sqrt(std::max(0.0f, 1.0f - u * u)));
}

float outBounce(float t) {
  constexpr float k = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.0f / d) return k * t * t;
  if (t < 2.0f / d) {
    // Moving t to the middle of its segment puts the parabola's low point there: 0.75 at 1.5/2.75,
    // rising to 1 at both breaks.
    t -= 1.5f / d;
    return k * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return k * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return k * t * t + 0.984375f;
}

float inBounce(float t) { return 1.0f - outBounce(1.0f - t); }

namespace {

float inOutQuad(float u) { return u < 0.5f ? 2.0f * u * u : 1.0f - 2.0f * (1.0f - u) * (1.0f - u); }

// The back-and-forth value before the power is applied: flash k (1-based) runs 0 -> 1 when odd and
// 1 -> 0 when even, shaped by `shape` within the flash.
template <class Shape>
float rawFlash(float t, float n, Shape shape) {
  const float s = t * n;
  // A whole s belongs to the flash that ends there: with n = 2 and t = 1, k is 2 and u is 1,
  // giving 0. At t = 0 the ceiling is 0, so k is raised to 1.
  int k = static_cast<int>(std::ceil(s));
  if (k < 1) k = 1;
  const float u = std::clamp(s - static_cast<float>(k - 1), 0.0f, 1.0f);
  const float v = shape(u);
  return (k % 2 == 1) ? v : 1.0f - v;
}

template <class Shape>
float weightedFlash(float t, float flashes, float period, Shape shape) {
  const float n = std::max(1.0f, flashes);
  const float p = std::clamp(period, -1.0f, 1.0f);
  const float r = rawFlash(t, n, shape);
  if (p > 0.0f) {
    const float f = rawFlash(1.0f, n, shape);
    // With two flashes, p = 1 and t = 0.5, r is 1 and f is 0, so the peak is halved to 0.5.
    return f + (r - f) * (1.0f - p * t);
  }
  if (p < 0.0f) return r * (1.0f - (-p) * (1.0f - t));
  return r;
}

}  // namespace

float flash(float t, float flashes, float period) {
  return weightedFlash(t, flashes, period, [](float u) { return u; });
}

float inOutFlash(float t, float flashes, float period) {
  return weightedFlash(t, flashes, period, inOutQuad);
}

}  // namespace easing

float evaluateEase(Ease e, float t, const EaseParams& params) {
  t = std::clamp(t, 0.0f, 1.0f);
  const float flashes = std::isnan(params.overshoot) ? 1.0f : params.overshoot;
  const float period = std::isnan(params.period) ? 0.0f : params.period;
  switch (e) {
    case Ease::Linear: return easing::linear(t);
    case Ease::OutQuad: return easing::outQuad(t);
    case Ease::InOutQuart: return easing::inOutQuart(t);
    case Ease::InOutCirc: return easing::inOutCirc(t);
    case Ease::InBounce: return easing::inBounce(t);
    case Ease::OutBounce: return easing::outBounce(t);
    case Ease::Flash: return easing::flash(t, flashes, period);
    case Ease::InOutFlash: return easing::inOutFlash(t, flashes, period);
  }
  // Reached only by a value outside the enumerators, which then behaves as linear.
  return t;
}

}  // namespace bg
