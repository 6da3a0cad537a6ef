/*
 * Rumbles the first haptic device at a fixed strength. The device is looked for once, and the
 * outcome, good or bad, holds for the object's life.
 */
#include "render/SdlVibration.h"

namespace bg {

namespace {
constexpr float kStrength = 0.75f;  // 0..1 of the device's rumble
}

SdlVibration::~SdlVibration() {
  if (haptic_) SDL_HapticClose(haptic_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

void SdlVibration::play(int milliseconds) {
  if (!tried_) {
    tried_ = true;
    subsystem_ = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
    if (subsystem_ && SDL_NumHaptics() > 0) {
      haptic_ = SDL_HapticOpen(0);
      // A device that cannot rumble is closed again, so a non-null haptic_ is ready to play.
      if (haptic_ && SDL_HapticRumbleInit(haptic_) != 0) {
        SDL_HapticClose(haptic_);
        haptic_ = nullptr;
      }
    }
  }
  if (haptic_ && milliseconds > 0) SDL_HapticRumblePlay(haptic_, kStrength, static_cast<Uint32>(milliseconds));
}

}  // namespace bg
