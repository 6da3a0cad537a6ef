// Bee Glade opened for a busy-level measurement: a save folder of its own with every area bought, the
// level loaded from its file and started, then the crowd of BusyLevel.h landed and spread out.
// Above scale 1 the level is Bee Glade laid out `scale` times side by side (TiledLevel.h), so that the
// crowd walks at the density of the level as it ships; Ground::OneIsland keeps the whole crowd on the
// one island instead (a jam, for a stress figure).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"
#include "platform/services/PreferenceStore.h"
#include "support/BusyLevel.h"
#include "support/TiledLevel.h"

namespace bg::test {

struct BusyScene {
  static constexpr int kBeeGlade = 2;
  static constexpr const char* kBeeGladeFile = "scenes/BeeGlade.json";
  static constexpr float kFrame = 1.0f / 60.0f;

  /// Where a crowd of more than the level's own walks.
  enum class Ground {
    Tiled,      ///< on `scale` copies of the level's world
    OneIsland,  ///< all of it on the level's one island
  };

  std::filesystem::path save;
  std::filesystem::path tiles;  // the tiled level's folder, when there is one
  std::unique_ptr<PreferenceStore> prefs;
  Engine engine;
  BusyLevel* busy = nullptr;

  /// `scale` 1 is 100 customers and 300 pieces; `name` tells this run's save folder from others.
  BusyScene(int scale, const std::string& name, Ground ground = Ground::Tiled) {
    namespace fs = std::filesystem;
    fs::path levels = fs::path(BREWGROVE_SOURCE_DIR) / "levels";
    const std::string run = "brewgrove-" + name + "-" + std::to_string(::getpid());
    save = fs::temp_directory_path() / run;
    fs::remove_all(save);
    fs::create_directories(save);
    std::vector<glm::vec2> grounds;
    if (scale > 1 && ground == Ground::Tiled) {
      tiles = fs::temp_directory_path() / (run + "-levels");
      const TiledLevel tiled = TiledLevel::Write(levels, kBeeGladeFile, scale, tiles);
      levels = tiled.levelsDir;
      grounds = tiled.offsets;  // Bee Glade's ground is centred on the origin
    }
    prefs = std::make_unique<PreferenceStore>(save);
    BusyLevel::BuyEveryArea(*prefs, levels / kBeeGladeFile);
    engine.setPrefs(prefs.get());
    engine.setSceneSource(std::make_unique<JsonSceneSource>(levels, levels / "build.json"));
    engine.loadScene(kBeeGlade);
    for (int i = 0; i < 90; ++i) engine.runFrame(kFrame);  // the menu fades, the level starts
    busy = BusyLevel::Start(engine, 100 * scale, 300 * scale, grounds);
    for (int i = 0; i < 900; ++i) engine.runFrame(kFrame);  // the crowd lands and spreads out
  }
  ~BusyScene() {
    std::error_code ec;
    std::filesystem::remove_all(save, ec);
    if (!tiles.empty()) std::filesystem::remove_all(tiles, ec);
  }
  BusyScene(const BusyScene&) = delete;
  BusyScene& operator=(const BusyScene&) = delete;
};

}  // namespace bg::test
