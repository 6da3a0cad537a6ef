/*
 * Plays the clip bank through SDL_mixer. The constructor opens the device, divides the channels
 * and converts every clip variant to the device's format; playing afterwards only looks up a
 * finished chunk and starts it on a channel. The flag open_ guards the playing calls, and
 * loopBusy_ records which loop channels are taken.
 */
#include "render/SdlAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <SDL.h>

#include "platform/audio/ClipBank.h"

namespace bg {

namespace {
constexpr int kOneShotGroup = 1;
constexpr int kChunkFrames = 1024;  // samples per device buffer: about 23 ms of latency at 44.1 kHz
}  // namespace

SdlAudio::SdlAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = SDL_GetError();
    return;
  }
  // Set as soon as the subsystem is up, so the destructor shuts it down even if opening the device
  // fails next.
  subsystem_ = true;
  // Exactly the format the clips are rendered in, when the device allows; SDL converts otherwise.
  if (Mix_OpenAudioDevice(ClipBank::kSampleRate, AUDIO_S16SYS, 1, kChunkFrames, nullptr, 0) != 0) {
    error_ = Mix_GetError();
    return;
  }
  open_ = true;
  Mix_AllocateChannels(kChannels);
  // Reserving keeps requests for "any free channel" off channels 0 to 7. The group covers 8 to 31,
  // so asking it for the oldest sound cannot return a loop.
  Mix_ReserveChannels(kLoopChannels);
  Mix_GroupChannels(kLoopChannels, kChannels - 1, kOneShotGroup);
  // Must follow the opening, because load() asks the open device for its real format. On failure
  // the chunks made so far stay in clips_ until the destructor frees them.
  if (!load()) {
    error_ = "the sound clips cannot be converted to the device's format: " + std::string(SDL_GetError());
    Mix_CloseAudio();
    open_ = false;
  }
}

SdlAudio::~SdlAudio() {
  // The mixer reads the sample bytes from its own thread, so it is silenced before they are
  // released.
  if (open_) Mix_HaltChannel(-1);
  for (auto& variants : clips_)
    for (Chunk& c : variants)
      if (c.chunk) Mix_FreeChunk(c.chunk);
  if (open_) Mix_CloseAudio();
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::load() {
  int rate = 0, channels = 0;
  Uint16 format = 0;
  if (!Mix_QuerySpec(&rate, &format, &channels)) return false;
  const auto clips = ClipBank::clips();
  clips_.resize(clips.size());
  for (std::size_t id = 0; id < clips.size(); ++id) {
    // A clip that states no variants still gets one.
    const int variants = std::max(clips[id].variants, 1);
    for (int v = 0; v < variants; ++v) {
      const std::vector<float> samples = ClipBank::render(static_cast<int>(id), v);
      // Samples are limited to -1..1 before scaling, since a louder one would wrap around in 16
      // bits: 1.5 becomes 32767, not an overflow.
      std::vector<Sint16> pcm(samples.size());
      for (std::size_t i = 0; i < samples.size(); ++i)
        pcm[i] = static_cast<Sint16>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
      SDL_AudioCVT cvt;
      if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, ClipBank::kSampleRate, format, static_cast<Uint8>(channels), rate) < 0)
        return false;
      Chunk& c = clips_[id].emplace_back();
      const std::size_t bytes = pcm.size() * sizeof(Sint16);
      // SDL converts in place, so the buffer needs room for the largest stage: 2000 bytes with a
      // len_mult of 2 take 4000. The minimum of 2 keeps it non-empty for a clip without samples.
      c.bytes.resize(std::max<std::size_t>(bytes * static_cast<std::size_t>(std::max(cvt.len_mult, 1)), 2));
      std::memcpy(c.bytes.data(), pcm.data(), bytes);
      Uint32 length = static_cast<Uint32>(bytes);
      if (cvt.needed) {
        cvt.buf = c.bytes.data();
        cvt.len = static_cast<int>(bytes);
        if (SDL_ConvertAudio(&cvt) != 0) return false;
        length = static_cast<Uint32>(cvt.len_cvt);
      }
      // The chunk only points at the bytes. When the variant list grows, its vectors are moved and
      // keep their storage, so earlier chunks stay valid.
      c.chunk = Mix_QuickLoad_RAW(c.bytes.data(), length);
      if (!c.chunk) return false;
    }
  }
  return true;
}

Mix_Chunk* SdlAudio::chunk(int id, int variant) const {
  if (id < 0 || static_cast<std::size_t>(id) >= clips_.size()) return nullptr;
  const auto& variants = clips_[static_cast<std::size_t>(id)];
  if (variants.empty()) return nullptr;
  // An unknown id gives null, but a variant is clamped: with three variants, 7 plays the last and
  // -1 the first.
  return variants[static_cast<std::size_t>(std::clamp(variant, 0, static_cast<int>(variants.size()) - 1))].chunk;
}

void SdlAudio::playOnce(int id, int variant) {
  Mix_Chunk* c = open_ ? chunk(id, variant) : nullptr;
  if (!c) return;
  if (Mix_PlayChannel(-1, c, 0) >= 0) return;
  // Every one-shot channel is busy: the oldest sound is nearly over and gives way to the new one.
  const int oldest = Mix_GroupOldest(kOneShotGroup);
  // Negative when no channel of the group is playing; the sound is then dropped.
  if (oldest < 0) return;
  Mix_HaltChannel(oldest);
  Mix_PlayChannel(oldest, c, 0);
}

// The returned voice is the channel number itself, which stopLoop() takes back; -1 means that
// nothing was started. The slot is marked busy only once the mixer has accepted the loop.
int SdlAudio::startLoop(int id) {
  Mix_Chunk* c = open_ ? chunk(id, 0) : nullptr;
  if (!c) return -1;
  for (int ch = 0; ch < kLoopChannels; ++ch) {
    if (loopBusy_[ch]) continue;
    if (Mix_PlayChannel(ch, c, -1) < 0) return -1;
    loopBusy_[ch] = true;
    return ch;
  }
  return -1;
}

void SdlAudio::stopLoop(int voice) {
  // The range check also lets callers pass on the -1 of a failed startLoop().
  if (!open_ || voice < 0 || voice >= kLoopChannels) return;
  Mix_HaltChannel(voice);
  loopBusy_[voice] = false;
}

void SdlAudio::setMuted(bool muted) {
  // The volume belongs to the channel, not the sound, so sounds started while muted are silent
  // too.
  if (open_) Mix_Volume(-1, muted ? 0 : MIX_MAX_VOLUME);
}

void SdlAudio::setPaused(bool paused) {
  if (!open_) return;
  if (paused) Mix_Pause(-1);
  else Mix_Resume(-1);
}

}  // namespace bg
