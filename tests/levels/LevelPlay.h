// The real levels played through the program, as a player would: a play script of teleports and waits
// on a fresh save, and the state dumps it writes on the way and at the end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace bg::test {

class LevelPlay : public ::testing::Test {
 protected:
  using json = nlohmann::json;

  /// Plays `script` headless on a fresh save (each call its own) from build index `level`; "$DIR" in the
  /// script stands for the test's folder (dumps written there are read back with dumpAt). Returns the
  /// final dump.
  json play(const std::string& script, int level = 0) {
    const std::filesystem::path save = dir / ("save" + std::to_string(runs_++));
    std::string text = script;
    for (std::size_t at; (at = text.find("$DIR")) != std::string::npos;) text.replace(at, 4, dir.path().string());
    std::ofstream(dir / "play.txt") << text;
    const std::string levels = std::string(BREWGROVE_SOURCE_DIR) + "/levels/build.json";
    const ProgramRun r = runProgram("--headless --build " + levels + " --level " + std::to_string(level) +
                                    " --save-dir " + save.string() + " --script " +
                                    (dir / "play.txt").string() + " --dump-state " + (dir / "end.json").string());
    EXPECT_EQ(r.status, 0) << r.output;
    return dumpAt("end");
  }
  /// The dump the script wrote as $DIR/NAME.json.
  json dumpAt(const std::string& name) const {
    std::ifstream in(dir / (name + ".json"));
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str());
  }

  /// A saved int, or -1 when the key is absent.
  static int pref(const json& d, const std::string& key) {
    const auto& p = d["prefs"];
    return p.contains(key) ? p[key]["value"].get<int>() : -1;
  }
  /// The dumped object at `path`, or null.
  static json object(const json& d, const std::string& path) {
    for (const auto& o : d["objects"])
      if (o["path"] == path) return o;
    return nullptr;
  }
  /// A field of what the station at `path` holds (the dump's "state").
  static json state(const json& d, const std::string& path, const std::string& field) {
    const json o = object(d, path);
    if (o.is_null() || !o.contains("state") || !o["state"].contains(field)) {
      ADD_FAILURE() << "no " << field << " at " << path;
      return 0;
    }
    return o["state"][field];
  }
  static bool shown(const json& d, const std::string& path) {
    const json o = object(d, path);
    return !o.is_null() && o["active"].get<bool>();
  }

  TempDir dir;

 private:
  int runs_ = 0;
};

}  // namespace bg::test
