// What the game's components call to make a sound: one line at the moment it happens. The calls go to
// the audio layer of the running engine (AudioSystem), which decides whether the clip is heard; with no
// engine running they do nothing.
#pragma once

#include <string_view>

#include "platform/audio/Clips.h"

namespace bg {

class Component;

struct Sound {
  /// Plays clip `name` once (names in platform/audio/Clips.h).
  static void Play(std::string_view name);
  /// Plays the variant of clip `name` for `progress` 0..1 (a tick that rises as a payment goes on).
  static void PlayStep(std::string_view name, float progress);
  /// Starts clip `name` looping for `owner` until StopLoop, or until `owner` goes or is switched off.
  static void StartLoop(Component& owner, std::string_view name);
  static void StopLoop(Component& owner, std::string_view name);
};

}  // namespace bg
