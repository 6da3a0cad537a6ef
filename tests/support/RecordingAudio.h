// A stand-in for the window's audio back end that writes down what it is asked to play, and a helper
// that reads the audio layer's record as clip names.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/ClipBank.h"

namespace bg::test {

class RecordingAudio final : public AudioBackend {
 public:
  struct Play {
    std::string clip;
    int variant;
  };
  std::vector<Play> once;            ///< one-shots, in order
  std::vector<std::string> loops;    ///< loops started, in order
  std::vector<int> stopped;          ///< voices stopped
  bool muted = false, paused = false;

  void playOnce(int id, int variant) override { once.push_back({name(id), variant}); }
  int startLoop(int id) override {
    loops.push_back(name(id));
    return static_cast<int>(loops.size()) - 1;
  }
  void stopLoop(int voice) override { stopped.push_back(voice); }
  void setMuted(bool m) override { muted = m; }
  void setPaused(bool p) override { paused = p; }

  /// The variants played of clip `clip`, in order.
  std::vector<int> variantsOf(const std::string& clip) const {
    std::vector<int> v;
    for (const Play& p : once)
      if (p.clip == clip) v.push_back(p.variant);
    return v;
  }

  static std::string name(int id) { return std::string(ClipBank::clips()[static_cast<std::size_t>(id)].name); }
};

/// The clips the audio layer of `engine` has started, by name, in order.
inline std::vector<std::string> soundsPlayed(Engine& engine) {
  std::vector<std::string> names;
  for (std::uint16_t id : AudioSystem::of(engine).played()) names.push_back(RecordingAudio::name(id));
  return names;
}

/// How many times clip `clip` was started.
inline long countOf(const std::vector<std::string>& sounds, const std::string& clip) {
  long n = 0;
  for (const auto& s : sounds) n += s == clip;
  return n;
}

}  // namespace bg::test
