// The game's sound clips as recipes, and the synthesiser that turns a recipe into samples.
//
// Every clip is made in code from a few parameters: a handful of tones (an oscillator or noise, a pitch
// sweep, an attack and an exponential decay, an optional low-pass and amplitude wobble) laid over each
// other at offsets. Nothing is read from files. The back end renders every clip once at start-up; the
// headless runner never renders anything, it only needs the names and the rate rules.
//
// Rendering is deterministic: the noise of a tone is seeded from the clip, the tone and the variant,
// never from the engine's random source, so that rendering cannot change how a seeded run plays.
//
// Variants are the same clip shifted in pitch, `variantSemitones` apart: played in turn they make a row
// of coins a shower rather than one note repeated; picked by progress they make a rising tick.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace bg {

enum class Wave : std::uint8_t { Sine, Triangle, Square, Saw, Noise };

/// One layer of a clip.
struct Tone {
  Wave wave = Wave::Sine;
  float startHz = 440.0f;     ///< pitch at the tone's start (noise: ignored)
  float endHz = 440.0f;       ///< pitch at its end; the sweep is exponential
  float at = 0.0f;            ///< s from the clip's start
  float length = 0.1f;        ///< s
  float attack = 0.002f;      ///< s of linear rise
  float decay = 0.0f;         ///< s, time constant of the exponential fall after the attack (0: held)
  float release = 0.01f;      ///< s of linear fade before the tone's end
  float gain = 1.0f;          ///< relative to the other tones of the clip
  float lowpassHz = 0.0f;     ///< one-pole low-pass on the tone (0: none)
  float tremoloHz = 0.0f;     ///< amplitude wobble rate
  float tremoloDepth = 0.0f;  ///< 0..1
};

/// A named clip: its tones, its loudness and how often it may start.
struct ClipRecipe {
  std::string_view name;
  std::vector<Tone> tones;
  float gain = 0.5f;              ///< peak of the rendered clip, 0..1
  bool loop = false;              ///< rendered seamless, played until stopped
  float loopLength = 0.0f;        ///< s, loops only
  int variants = 1;               ///< pitch-shifted copies
  float variantSemitones = 0.0f;  ///< between two neighbouring variants
  float minGap = 0.03f;           ///< s of real time between two starts of this clip
};

class ClipBank {
 public:
  static constexpr int kSampleRate = 44100;  ///< Hz, mono
  static constexpr float kMaxSeconds = 3.0f; ///< no clip is longer; a recipe past it is cut there

  /// Every clip of the game, in a fixed order (the index is the clip's id).
  static std::span<const ClipRecipe> clips();
  /// The id of the clip named `name`, or -1.
  static int find(std::string_view name);
  /// Renders variant `variant` (0 .. variants - 1) of clip `id` as samples in -1..1 at kSampleRate.
  static std::vector<float> render(int id, int variant);
  /// Renders any recipe (tests, tools).
  static std::vector<float> render(const ClipRecipe& recipe, int variant, std::uint32_t seed);
};

}  // namespace bg
