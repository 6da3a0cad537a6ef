// Easing curves: how a tween's progress (0 at its start, 1 at its end) turns into the share of the
// way travelled. Each curve is a pure function of the progress, so it can be checked on its own.
//
// The classic curves follow Robert Penner's published equations (normalised to t in 0..1):
//   Linear      t
//   OutQuad     1 - (1 - t)^2                                   (the default of every tween)
//   InOutQuart  8 t^4 below 0.5, else 1 - 8 (t - 1)^4
//   InOutCirc   (1 - sqrt(1 - 4 t^2)) / 2 below 0.5, else (1 + sqrt(1 - (2 t - 2)^2)) / 2
//   OutBounce   Penner's four parabolas of 7.5625 t^2 at the breaks 1/2.75, 2/2.75, 2.5/2.75
//   InBounce    1 - OutBounce(1 - t)
//
// Flash curves go back and forth between the start (0) and the end (1) a number of times, as their
// documentation describes: `overshoot` is the number of flashes (runs from one end to the other; an
// odd number finishes on the end value, an even one back on the start value) and `period`, from -1 to
// 1, is the power of the flashes (0: every flash goes all the way; above 0 the flashes weaken with
// time, settling on the final value; below 0 they start weak and grow). Within flash k of n, with
// u = t n - (k - 1) running 0..1, the raw value is s(u) on odd flashes and 1 - s(u) on even ones, where
// s is u for Flash and the in-out quadratic for InOutFlash. The power then weights the raw value r,
// with f the raw value at t = 1:  p > 0: f + (r - f)(1 - p t);   p < 0: r (1 - |p| (1 - t)).
// Both keep the curve at 0 at t = 0 and at f at t = 1, so a flash tween starts where its target was.
// When a tween does not name a flash count, one flash is used, so that a tween "to 1 with flash easing"
// ends on 1 (a fractional count would leave the target stranded between its ends).
#pragma once

#include <cmath>

#include "platform/data/FieldTable.h"

namespace bg {

enum class Ease { Linear, OutQuad, InOutQuart, InOutCirc, InBounce, OutBounce, Flash, InOutFlash };
BG_ENUM_NAMES(Ease, "Linear", "OutQuad", "InOutQuart", "InOutCirc", "InBounce", "OutBounce", "Flash", "InOutFlash")

/// The curve's optional settings; NaN means "the curve's own default".
struct EaseParams {
  float overshoot = NAN;  ///< flash curves: number of flashes (default 1)
  float period = NAN;     ///< flash curves: power of the flashes, -1..1 (default 0)
};

namespace easing {
float linear(float t);
float outQuad(float t);
float inOutQuart(float t);
float inOutCirc(float t);
float outBounce(float t);
float inBounce(float t);
/// `flashes` >= 1 (smaller counts are raised to 1), `period` clamped to -1..1.
float flash(float t, float flashes, float period);
float inOutFlash(float t, float flashes, float period);
}  // namespace easing

/// The share of the way at progress `t` (clamped to 0..1) for curve `e`.
float evaluateEase(Ease e, float t, const EaseParams& params = {});

}  // namespace bg
