// One run of the game: the engine with its services, the build list and the saved state, set up in an
// order that refuses bad input before anything is written: the level files are read and checked first,
// the save folder is opened after.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "app/Options.h"
#include "platform/core/Engine.h"
#include "platform/services/Analytics.h"
#include "platform/services/AnalyticsSender.h"
#include "platform/services/PreferenceStore.h"
#include "platform/services/Vibration.h"

namespace bg {

class JsonSceneSource;

/// Bad input on the command line or in a file: the program says why and exits with status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class GameSession {
 public:
  /// Reads and checks the build list and every level file, then opens the store. Throws LoadError,
  /// StoreError or UsageError.
  GameSession(const Options& options, std::unique_ptr<Vibration> vibration);
  ~GameSession();

  Engine& engine() { return *engine_; }
  PreferenceStore& prefs() { return *prefs_; }
  OutboxAnalytics& analytics() { return *analytics_; }
  Vibration& vibration() { return *vibration_; }
  /// The build index the run opens (the flag, or where the player left off).
  int startLevel() const { return startLevel_; }
  /// Asks for the start scene; it loads in the first frame.
  void start();

 private:
  int progressScene(int sceneCount) const;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<PreferenceStore> prefs_;
  std::unique_ptr<OutboxAnalytics> analytics_;
  std::unique_ptr<AnalyticsSender> sender_;  // only with a collector
  std::unique_ptr<Vibration> vibration_;
  int startLevel_ = 0;
  int loopStartIndex_ = 0;
};

/// The levels folder: next to the build file, which defaults to levels/build.json in the working folder
/// or, failing that, in the source tree the program was built from.
std::string defaultBuildFile();

}  // namespace bg
