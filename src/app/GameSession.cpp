#include "app/GameSession.h"

#include <filesystem>
#include <functional>

#include "frame/SavedKeys.h"
#include "frame/UIManager.h"
#include "platform/data/SceneLoader.h"

namespace bg {

namespace fs = std::filesystem;

std::string defaultBuildFile() {
  if (fs::is_regular_file("levels/build.json")) return "levels/build.json";
  return std::string(BREWGROVE_SOURCE_DIR) + "/levels/build.json";
}

GameSession::GameSession(const Options& options, std::unique_ptr<Vibration> vibration)
    : engine_(std::make_unique<Engine>()), vibration_(std::move(vibration)) {
  if (!options.collector.url.empty())
    if (auto problem = collectorUrlProblem(options.collector.url)) throw UsageError("--collector: " + *problem);
  const fs::path buildFile = options.buildFile.empty() ? fs::path(defaultBuildFile()) : fs::path(options.buildFile);
  if (!fs::is_regular_file(buildFile)) throw UsageError("no build list at " + buildFile.string());
  // Every scene and template is built and checked once before the store is opened: a bad file is
  // refused before any saved state could be touched. The other scenes are checked in child processes
  // meanwhile, started as soon as the build list is read; the scene asked for (else the first, which
  // tells where the game's loop starts) is kept as built, so the game starts without building it again.
  const int keep = options.level ? *options.level : 0;
  auto source = std::make_unique<JsonSceneSource>(buildFile.parent_path(), buildFile, engine_.get(), keep);
  source->validate(*engine_, keep, true);
  if (!options.level)
    for (auto* root : source->kept()) {
      std::function<void(GameObject&)> look = [&](GameObject& o) {
        if (auto* ui = o.get<UIManager>()) loopStartIndex_ = ui->loopStartIndex;
        for (auto* c : o.children()) look(*c);
      };
      look(*root);
    }
  const int count = source->count();
  if (options.level && (*options.level < 0 || *options.level >= count))
    throw UsageError("--level " + std::to_string(*options.level) + " is not a build index (the build has " +
                     std::to_string(count) + " scenes: 0 to " + std::to_string(count - 1) + ")");
  engine_->setSceneSource(std::move(source));

  prefs_ = std::make_unique<PreferenceStore>(options.saveDir.empty() ? PreferenceStore::defaultSaveDir()
                                                                     : fs::path(options.saveDir));
  analytics_ = std::make_unique<OutboxAnalytics>(*prefs_);
  if (!options.collector.url.empty()) {
    sender_ = std::make_unique<AnalyticsSender>(prefs_->databasePath(), options.collector);
    analytics_->setOnRecorded([s = sender_.get()] { s->wake(); });
  }
  engine_->setPrefs(prefs_.get());
  engine_->setAnalytics(analytics_.get());
  engine_->setVibration(vibration_.get());
  engine_->random().reseed(options.seed);
  startLevel_ = options.level ? *options.level : progressScene(count);
}

GameSession::~GameSession() {
  engine_.reset();  // components may still reach the store while they go
  if (analytics_) analytics_->setOnRecorded({});
  sender_.reset();  // waits at most the exit grace for a batch in flight
}

int GameSession::progressScene(int sceneCount) const {
  return UIManager::SceneForProgress(prefs_->getInt(SavedKeys::Level), loopStartIndex_, sceneCount);
}

void GameSession::start() { engine_->loadScene(startLevel_); }

}  // namespace bg
