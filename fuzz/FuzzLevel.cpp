// Level files from arbitrary bytes. Built three times: the input becomes the one scene of a build
// (fuzz_scene), a template placed in a scene (fuzz_template) or the build list itself (fuzz_build), in a
// levels folder that also holds a copy of the game's real templates and scenes, and the build is read
// and checked the way the game does before it opens a save. Refusing the input (LoadError) is the
// expected outcome; a crash, a sanitizer report, a stray exception or a slow run is a finding.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "platform/core/Engine.h"
#include "platform/data/LoadContext.h"
#include "platform/data/SceneLoader.h"

namespace fs = std::filesystem;

namespace {

fs::path gLevels;
fs::path gInput;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static bg::fuzz::RemoveAtExit cleanup{bg::fuzz::scratchFolder("level")};
  gLevels = cleanup.dir / "levels";
  fs::create_directories(gLevels);
  fs::copy(fs::path(FUZZ_LEVELS_DIR) / "templates", gLevels / "templates", fs::copy_options::recursive);
  fs::copy(fs::path(FUZZ_LEVELS_DIR) / "scenes", gLevels / "scenes", fs::copy_options::recursive);
  std::ofstream build(gLevels / "build.json");
#if defined(FUZZ_KIND_scene)
  gInput = gLevels / "scenes/Fuzzed.json";
  build << R"({"scenes": ["scenes/Fuzzed.json"]})";
#elif defined(FUZZ_KIND_template)
  gInput = gLevels / "templates/Fuzzed.json";
  build << R"({"scenes": ["scenes/Placed.json"]})";
  std::ofstream(gLevels / "scenes/Placed.json")
      << R"({"name": "Placed", "objects": [{"template": "templates/Fuzzed.json"},)"
      << R"( {"name": "Twice", "children": [{"template": "templates/Fuzzed.json", "name": "Again"}]}]})";
#else
  gInput = gLevels / "build.json";
#endif
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bg::fuzz::writeFile(gInput, data, size);
  try {
    bg::Engine engine;
    bg::JsonSceneSource source(gLevels, gLevels / "build.json");
    source.validate(engine);
  } catch (const bg::LoadError&) {
  }
  return 0;
}
