// Bee Glade opened for a busy-level measurement: a save folder of its own with every area bought, the
// level loaded from its file and started, then the crowd of BusyLevel.h landed and spread out.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"
#include "platform/services/PreferenceStore.h"
#include "support/BusyLevel.h"

namespace bg::test {

struct BusyScene {
  static constexpr int kBeeGlade = 2;
  static constexpr float kFrame = 1.0f / 60.0f;

  std::filesystem::path save;
  std::unique_ptr<PreferenceStore> prefs;
  Engine engine;
  BusyLevel* busy = nullptr;

  /// `scale` 1 is 100 customers and 300 pieces; `name` tells this run's save folder from others.
  BusyScene(int scale, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path levels = fs::path(BREWGROVE_SOURCE_DIR) / "levels";
    save = fs::temp_directory_path() / ("brewgrove-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(save);
    fs::create_directories(save);
    prefs = std::make_unique<PreferenceStore>(save);
    BusyLevel::BuyEveryArea(*prefs, levels / "scenes" / "BeeGlade.json");
    engine.setPrefs(prefs.get());
    engine.setSceneSource(std::make_unique<JsonSceneSource>(levels, levels / "build.json"));
    engine.loadScene(kBeeGlade);
    for (int i = 0; i < 90; ++i) engine.runFrame(kFrame);  // the menu fades, the level starts
    busy = BusyLevel::Start(engine, 100 * scale, 300 * scale);
    for (int i = 0; i < 900; ++i) engine.runFrame(kFrame);  // the crowd lands and spreads out
  }
  ~BusyScene() {
    std::error_code ec;
    std::filesystem::remove_all(save, ec);
  }
  BusyScene(const BusyScene&) = delete;
  BusyScene& operator=(const BusyScene&) = delete;
};

}  // namespace bg::test
