// Vibration through SDL's haptic devices. The haptic subsystem is opened on the first request, not
// at start: most desktops have no rumble device, and opening one must neither slow the start nor fail
// the game. Without a device the request is only recorded, like everywhere else.
#pragma once

#include <SDL.h>

#include "platform/services/Vibration.h"

namespace bg {

class SdlVibration final : public Vibration {
 public:
  ~SdlVibration() override;

 protected:
  void play(int milliseconds) override;

 private:
  bool tried_ = false;
  bool subsystem_ = false;
  SDL_Haptic* haptic_ = nullptr;
};

}  // namespace bg
