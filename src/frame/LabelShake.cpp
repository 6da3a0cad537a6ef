/*
 * Offsets its object sideways along a sine wave whose size shrinks linearly to nothing. Shake()
 * fills the countdown `left_`; everyFrame() runs it down and places the object relative to
 * `rest_`, so the final step, with `left_` at 0, lands exactly on the rest place.
 */
#include "frame/LabelShake.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"

namespace bg {

BG_COMPONENT(LabelShake, f) {
  f.field("amplitude", &LabelShake::amplitude);
  f.field("duration", &LabelShake::duration);
  f.field("frequency", &LabelShake::frequency);
}

void LabelShake::atLoad() {
  if (!std::isfinite(amplitude)) amplitude = 0.0f;
  if (!std::isfinite(duration) || duration < 0.0f) duration = 0.0f;
  if (!std::isfinite(frequency)) frequency = 0.0f;
}

void LabelShake::Shake() {
  if (duration <= 0.0f) return;
  // Mid-shake the current position includes the swing, so it must not be taken as the rest place.
  if (!shaking()) rest_ = gameObject().localPosition();
  left_ = duration;
}

void LabelShake::everyFrame() {
  if (!shaking()) return;
  // Unscaled: the HUD answers the coins even while the level-end panel slows the world.
  left_ = std::max(left_ - engine().time().unscaledDeltaTime, 0.0f);
  const float since = duration - left_;
  // With the defaults, 1/64 s in: 6 * 0.9375 * sin(90 degrees) = 5.625 units.
  const float swing = amplitude * (left_ / duration) * std::sin(6.2831853f * frequency * since);
  gameObject().setLocalPosition(rest_ + glm::vec3(swing, 0.0f, 0.0f));
}

}  // namespace bg
