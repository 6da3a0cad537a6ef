// The program's flags (see README): what to open, where to save, how to run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/services/AnalyticsSender.h"

namespace bg {

struct Options {
  bool headless = false;
  std::string buildFile;                 ///< empty: levels/build.json
  std::optional<int> level;              ///< build index to open; default where the player left off
  std::string saveDir;                   ///< empty: the default save folder
  std::uint64_t seed = 1;
  double frameRate = 60.0;               ///< Hz, headless frame time is 1 / frameRate
  std::optional<double> seconds;
  std::optional<long long> frames;
  std::string script;
  bool autoplay = false;                 ///< the player bot plays
  int autoplayLevels = 0;                ///< with autoplay: stop after this many level ends (0: no such stop)
  std::string autoplayLog;               ///< where the bot writes its log of events (JSON), at the end
  std::string dumpState;
  std::string screenshot;
  CollectorSettings collector;           ///< url empty: the analytics stay in the outbox
  bool gles = false;                     ///< window: draw with OpenGL ES 3.0 rather than desktop OpenGL
};

}  // namespace bg
