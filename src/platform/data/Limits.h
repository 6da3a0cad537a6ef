// The limits of every input format the game reads: level files, the build list, play scripts and the
// numbers in them. Each is far above what the shipped files use and far below what would exhaust the
// machine, so a hostile or broken file is refused with its limit named instead of crashing the run,
// stalling it for minutes or ending it with an allocation failure after the save was opened.
// README ("Limits") and docs/ENGINE.md list them; change them there too.
#pragma once

#include <cstddef>

namespace bg::limits {

/// Bytes in one level file (scene, template or build list). The largest shipped file holds 24 KiB.
inline constexpr std::size_t kLevelFileBytes = 4u << 20;
/// Nesting of arrays and objects in one level file's JSON (shipped files reach 13).
inline constexpr int kJsonDepth = 64;
/// Depth of the object tree a scene or template expands to, templates included (shipped: 6).
inline constexpr int kObjectDepth = 32;
/// Objects a scene, or one template, expands to, every placed template counted with all it holds.
inline constexpr int kSceneObjects = 20000;

/// Bytes in one play script, and in one of its lines.
inline constexpr std::size_t kScriptBytes = 1u << 20;
inline constexpr std::size_t kScriptLineBytes = 4096;
/// How much of an offending token an error message repeats.
inline constexpr std::size_t kQuotedTokenBytes = 64;

/// Default range of a whole-number level-design field without a range of its own.
inline constexpr double kWholeNumberMagnitude = 1'000'000;
/// Default range of a decimal level-design field (and of each vector component): metres, seconds,
/// degrees and colours all sit far inside it, and squares of it still fit a float.
inline constexpr double kNumberMagnitude = 1'000'000;

/// Flags: the longest run a --seconds may ask for (s), and the most frames a --frames may.
inline constexpr double kRunSeconds = 10'000'000;  // about 115 days of game time
inline constexpr long long kRunFrames = 1'000'000'000;
/// Headless frame rates (Hz).
inline constexpr double kMinFrameRate = 1;
inline constexpr double kMaxFrameRate = 1000;

}  // namespace bg::limits
