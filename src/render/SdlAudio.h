// The audio back end of the window: SDL_mixer channels over SDL's audio device.
//
// At construction it opens the default device (SDL_AUDIODRIVER and friends choose it, as for any SDL
// program; the disk driver writes the mix to a file, which the window tests read) and renders every
// clip of the bank once into mixer chunks. Without a device the game plays on in silence: `open()`
// says so and `error()` says why.
//
// Channels: the first kLoopChannels are kept for loops, the rest play one-shots; when every one-shot
// channel is busy the oldest one-shot gives way. Muting sets every channel's gain to zero, so loops go
// on silently and come back where they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <SDL_mixer.h>

#include "platform/audio/AudioSystem.h"

namespace bg {

class SdlAudio final : public AudioBackend {
 public:
  static constexpr int kChannels = 32;
  static constexpr int kLoopChannels = 8;

  SdlAudio();
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  /// Whether a device is open (otherwise every call does nothing).
  bool open() const { return open_; }
  /// Why no device is open.
  const std::string& error() const { return error_; }

  void playOnce(int id, int variant) override;
  int startLoop(int id) override;
  void stopLoop(int voice) override;
  void setMuted(bool muted) override;
  void setPaused(bool paused) override;

 private:
  struct Chunk {
    std::vector<std::uint8_t> bytes;  // in the device's format; the chunk points into it
    Mix_Chunk* chunk = nullptr;
  };
  Mix_Chunk* chunk(int id, int variant) const;
  bool load();

  bool subsystem_ = false;
  bool open_ = false;
  std::string error_;
  std::vector<std::vector<Chunk>> clips_;  // [clip id][variant]
  bool loopBusy_[kLoopChannels] = {};
};

}  // namespace bg
