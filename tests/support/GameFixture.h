// The scene fixture: an engine with a real preference store in a temporary folder, recording
// vibration and analytics, and whole frames at a fixed frame time. Scenes are built in code or read
// from small JSON texts.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"
#include "platform/services/Analytics.h"
#include "platform/services/PreferenceStore.h"
#include "platform/services/Vibration.h"
#include "support/TempDir.h"

namespace bg::test {

class GameFixture : public ::testing::Test {
 protected:
  GameFixture() { reopen(); }

  /// A new engine on the same save folder, as after a restart of the game.
  void reopen() {
    engine.reset();
    prefs.reset();
    engine = std::make_unique<Engine>();
    prefs = std::make_unique<PreferenceStore>(dir / "save");
    engine->setPrefs(prefs.get());
    engine->setVibration(&vibration);
    engine->setAnalytics(&analytics);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->runFrame(frameTime);
  }
  void seconds(double s) { frames(static_cast<int>(s / frameTime + 0.5)); }
  /// Runs frames until `done` holds (at most `limit`); returns the frames run. The default leaves room
  /// for a customer's whole flight in and out.
  int framesUntil(const std::function<bool()>& done, int limit = 20000) {
    int n = 0;
    while (!done() && n < limit) {
      frames(1);
      ++n;
    }
    return n;
  }

  /// Writes `text` to levels/<rel> in the fixture's folder.
  void writeLevelFile(const std::string& rel, const std::string& text) {
    const auto p = dir / ("levels/" + rel);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  /// Copies the game's templates into levels/templates of the fixture's folder, so that a scene written
  /// here places the real ones.
  void copyGameTemplates() {
    std::filesystem::create_directories(dir / "levels");
    std::filesystem::copy(std::filesystem::path(BREWGROVE_SOURCE_DIR) / "levels/templates", dir / "levels/templates",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }
  /// Uses levels/build.json of the fixture folder as the build list and asks for scene `index`.
  void useBuild(int index = 0) {
    engine->setSceneSource(std::make_unique<JsonSceneSource>(dir / "levels", dir / "levels/build.json"));
    engine->loadScene(index);
  }

  /// A build of one scene, "S", holding `objects` (the text of a JSON array of objects).
  void writeOneScene(const std::string& objects) {
    writeLevelFile("build.json", R"({"scenes": ["scenes/S.json"]})");
    writeLevelFile("scenes/S.json", R"({"name": "S", "objects": )" + objects + "}");
  }
  /// Loads the build and plays a frame: the refusal's message, or "" when the scene loaded.
  std::string loadRefusal() {
    try {
      useBuild(0);
      frames(1);
      return "";
    } catch (const LoadError& e) {
      return e.what();
    }
  }

  GameObject* find(const std::string& path) { return engine->find(path); }

  TempDir dir;
  RecordingVibration vibration;
  RecordingAnalytics analytics;
  std::unique_ptr<PreferenceStore> prefs;
  std::unique_ptr<Engine> engine;
  float frameTime = 1.0f / 60.0f;
};

}  // namespace bg::test
