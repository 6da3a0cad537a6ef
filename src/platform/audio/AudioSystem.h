// The engine's audio layer: which clip starts when, what is heard, and the record of it.
//
// The game asks for a clip by name (platform/audio/Clips.h), once, or as a loop that belongs to one of
// its components. This layer decides whether the clip really starts and hands that on to the back end,
// which plays samples; headless runs have no back end and only keep the record.
//
// Rules, in the order they are checked:
//   - Nothing is heard without an active and enabled AudioListener (the main camera's; the sound setting
//     switches it). A clip asked for while it is off is not played and not recorded.
//   - A clip starts at most once per frame, and not again before its `minGap` of real time has passed:
//     forty coins picked up one a frame come out as a shower of a dozen pings, not as a roar.
//   - Loops: one per owner and clip; asking again while it runs changes nothing. A loop ends when its
//     owner stops it, is destroyed, or its object leaves the active hierarchy. A loop keeps running
//     silently while the listener is off, so switching the sound on again brings it back.
// At the end of each frame (the tween phase) the back end is told when the listener went off or on (it
// silences everything at once, loops included) and when the game is paused (time scale 0).
//
// The record is the id of every clip started, in order (the state dump's "sounds"). It is reserved at
// construction for kRecordReserve starts, so that playing never allocates in a frame; a run that plays
// more than that grows it as a vector does.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Ref.h"

namespace bg {

/// What plays the samples: SDL_mixer in the window (src/render/SdlAudio), none headless.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  /// Starts variant `variant` of clip `id` once.
  virtual void playOnce(int id, int variant) = 0;
  /// Starts clip `id` looping; returns a voice for stopLoop, or -1 when none is free.
  virtual int startLoop(int id) = 0;
  virtual void stopLoop(int voice) = 0;
  /// Silences (or restores) every voice at once, loops included.
  virtual void setMuted(bool muted) = 0;
  /// Holds (or resumes) every voice where it is.
  virtual void setPaused(bool paused) = 0;
};

class AudioSystem final : public EngineSystem {
 public:
  static constexpr std::size_t kMaxLoops = 16;          ///< loops running at once; more are refused
  static constexpr std::size_t kRecordReserve = 1 << 16; ///< starts recorded before the record grows

  explicit AudioSystem(Engine& engine);
  /// The audio layer of `engine` (every engine has one).
  static AudioSystem& of(Engine& engine);

  /// Plays clip `name` once (the next of its variants in turn); false when it was not started.
  bool play(std::string_view name);
  /// Plays the variant of clip `name` that stands for `progress` (0..1; the last variant at 1).
  bool playStep(std::string_view name, float progress);
  /// Starts clip `name` looping for `owner`, unless that loop already runs.
  void startLoop(Component& owner, std::string_view name);
  /// Stops `owner`'s loop of clip `name`, if it runs.
  void stopLoop(Component& owner, std::string_view name);
  /// Whether `owner`'s loop of clip `name` runs (heard or, with the listener off, silently).
  bool loopRunning(const Component& owner, std::string_view name) const;

  /// Whether anything can be heard now: the main AudioListener is active and enabled.
  bool audible() const;
  /// Ids of the clips started so far, in order (ClipBank ids).
  const std::vector<std::uint16_t>& played() const { return played_; }

  /// The back end that plays the samples (not owned; nullptr: none). Loops running now are handed to it.
  void setBackend(AudioBackend* backend);
  AudioBackend* backend() const { return backend_; }

  void tween(float dt) override;
  void componentDestroyed(Component& c) override;

 private:
  struct Loop {
    Ref<Component> owner;
    int clip = -1;
    int voice = -1;
  };
  struct ClipState {
    std::uint64_t lastFrame = UINT64_MAX;  // never: frame 0 (before the first frame) may start it too
    double lastStart = -1e9;
    int nextVariant = 0;
  };

  bool start(int id, int variant);
  Loop* findLoop(const Component& owner, int id);
  void endLoop(Loop& l);

  Engine& engine_;
  AudioBackend* backend_ = nullptr;
  std::vector<ClipState> clips_;
  std::vector<std::uint16_t> played_;
  std::array<Loop, kMaxLoops> loops_{};
  bool muted_ = false;
  bool paused_ = false;
};

}  // namespace bg
