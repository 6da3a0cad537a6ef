// A level's world laid out several times side by side on one walkable ground, for measuring how the
// game grows with its content at the density of the real level (a crowd of ten times the customers on
// one island is a jam, not ten times the work).
//
// The scene file is rewritten, never the game: the objects every level holds once (managers, player,
// camera rig, stick, HUD, effects, sun, level goal) stay as they are; everything else (ground, rocks,
// trees, gathering spots, stations, areas) is copied under a root of its own per copy, "Tile0" to
// "TileN-1", moved by whole grounds so that the copies' grounds touch. References inside a copy are
// rewritten to that copy's paths; references to the objects held once are kept. Each copy gets its own
// set of the GM's spawn and landing points, so customers come and go all over the ground. Copy 0 lies
// where the level's world lies. Areas keep their save names: buying one buys it in every copy.
//
// The result is a folder of its own that the loader reads as it reads levels/: the build list and
// scene files copied (the tiled scene in its scene's place in the build order) and the templates
// copied as files, so that no link or path check is relaxed for it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace bg::test {

struct TiledLevel {
  /// The folder to hand the scene source as its levels/.
  std::filesystem::path levelsDir;
  /// Its build list.
  std::filesystem::path buildFile;
  /// The tiled scene file.
  std::filesystem::path sceneFile;
  /// Each copy's offset from the level's own place (x, z), m; copy 0 at (0, 0).
  std::vector<glm::vec2> offsets;
  /// One ground's size (x, z), m: the step between neighbouring copies.
  glm::vec2 ground{0.0f};

  /// Writes into `into` (emptied first) the level folder `levels` with its scene `sceneRel` (relative
  /// to it, as the build list names it) made of `copies` copies of its world, in the rectangle of
  /// whole copies nearest a square. Throws std::runtime_error when a file cannot be read or written,
  /// the scene is not in the build list, `copies` is below 1, or the scene has no walkable ground to
  /// step by.
  static TiledLevel Write(const std::filesystem::path& levels, const std::string& sceneRel, int copies,
                          const std::filesystem::path& into);
  /// The root a copy's objects sit under.
  static std::string Root(int copy) { return "Tile" + std::to_string(copy); }
};

}  // namespace bg::test
