// Scene and template files.
//
// A scene file is {"name": "Meadow", "objects": [OBJECT, ...]}; a template file is {"object": OBJECT}.
// An OBJECT is
//   {"name": "Cauldron", "tag": "Untagged", "layer": 0, "active": true,
//    "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//    "components": [{"type": "KazanFireController", "enabled": true, <fields>...}, ...],
//    "children": [OBJECT, ...]}
// or a template instance {"template": "templates/Tree.json", <name/tag/layer/active/pose overrides>,
// "children": [...extra children]}. Only "name" is required.
//
// References name objects by path: in a scene from the scene root ("HUD/Money/Label"), in a template
// from the template's root ("Fill/Bar", "." for the root itself). Component references take the first
// component of the field's type on that object. Template paths are relative to levels/ and may not
// leave it. Anything unknown, mistyped or dangling is a LoadError naming file, JSON path and what was
// expected.
//
// The build list, levels/build.json, is {"scenes": ["scenes/Meadow.json", ...]} in build order.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <exception>
#include <thread>
#include <string>
#include <vector>

#include <sys/types.h>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/data/LoadContext.h"

namespace bg {

class TemplateLibrary;

/// What an object tree expands to, placed templates counted whole.
struct Expansion {
  int objects = 0;  ///< objects in the tree
  int height = 0;   ///< levels of objects, 1 for a lone object
};

/// A template read from a file; every clone is built from the parsed file.
class JsonTemplate final : public Template {
 public:
  JsonTemplate(TemplateLibrary& lib, std::string relPath, nlohmann::json object);
  GameObject* build(Engine& engine) const override;
  const std::string& path() const override { return path_; }
  /// A file says nothing that the field tables, enabled flags and object settings do not hold.
  bool recyclable() const override { return true; }
  /// What one clone holds.
  const Expansion& expansion() const { return expansion_; }

 private:
  friend class TemplateLibrary;
  TemplateLibrary* lib_;
  std::string path_;
  nlohmann::json object_;
  Expansion expansion_;
  mutable bool untried_ = false;  // loaded with its trial left to the build that places it
};

/// Parses each template file once and hands out shared templates; refuses paths outside levels/,
/// template files that include themselves, and trees beyond the nesting and object limits (Limits.h).
class TemplateLibrary {
 public:
  explicit TemplateLibrary(std::filesystem::path levelsDir);
  /// Waits for the reading threads (finishPreload).
  ~TemplateLibrary();
  TemplateLibrary(const TemplateLibrary&) = delete;
  TemplateLibrary& operator=(const TemplateLibrary&) = delete;
  std::shared_ptr<const Template> get(Engine& engine, const std::string& relPath, const LoadContext& from,
                                      const std::string& jsonPath);
  const std::filesystem::path& levelsDir() const { return dir_; }
  /// Reads a JSON file under levels/, failing with a LoadError for a missing or malformed file.
  nlohmann::json readJson(const std::string& relPath) const;
  /// Normalised path relative to levels/, or empty when it would leave the folder.
  std::string normalise(const std::string& relPath) const;
  /// What the objects of a scene file expand to; throws LoadError beyond the limits, before anything
  /// is built.
  Expansion scanScene(Engine& engine, const nlohmann::json& objects, const std::string& file,
                      const std::string& jsonPath);
  /// Starts threads that read and parse, several files at a time, every template file that `docs`
  /// (and the files they name, in turn) may place, and returns at once: get() takes a file from them
  /// (waiting only for one being read at that moment) and reads one they have not come to itself.
  /// Changes nothing else; a file that cannot be read or parsed is left for get() to refuse, in its
  /// turn. `docs` need not outlive the call.
  void preload(const std::vector<const nlohmann::json*>& docs);
  /// Stops the reading threads after the files they are reading and waits for them; what they have
  /// parsed stays for get(). A process may fork safely only without them.
  void finishPreload();
  /// Template files parsed by preload and not yet taken by get().
  std::size_t preloaded() const;

  // Every template is built once on its own when it is first loaded (a trial), so that a bad one is
  // refused when the level that names it loads. A template that a scene places is built by the scene's
  // build anyway, which makes its trial a second build of the same thing; while trials are deferred,
  // such a template is tried by that build instead (buildPlaced). Only a build that goes through
  // settles them: after a failed one the library forgets what it loaded meanwhile, so that building
  // again with trials finds the same first fault, in the same order, as if they had never been deferred.
  /// Defers the trials of templates first loaded as placements, until keepDeferred or dropDeferred.
  void deferTrials();
  /// The build went through: every template it loaded has been built.
  void keepDeferred();
  /// The build failed: forgets every template loaded since deferTrials.
  void dropDeferred();
  /// Builds a clone of `t` where a level places it; the first of an untried template is its trial.
  GameObject* buildPlaced(Engine& engine, const Template& t);

 private:
  /// `placed`: the template is loaded by a scan, for a build that places it.
  std::shared_ptr<const JsonTemplate> get(Engine& engine, const std::string& relPath, const std::string& fromFile,
                                          const std::string& jsonPath, bool placed = false);
  Expansion scan(Engine& engine, const nlohmann::json& j, const std::string& file, const std::string& p, int depth);
  [[noreturn]] static void tooMany(const std::string& file, const std::string& p);
  std::filesystem::path resolved(const std::filesystem::path& absolute) const;
  struct Reading;
  void readAhead();
  bool takeReadAhead(const std::string& key, nlohmann::json& doc);
  std::filesystem::path dir_;
  mutable std::mutex normaliseLock_;  // normalise's caches: the reading threads normalise too
  mutable std::filesystem::path canonicalDir_;                 // dir_ with its links resolved, once
  mutable std::map<std::string, std::string> normalised_;      // normalise's answers, by the path asked
  mutable std::map<std::string, std::filesystem::path> resolved_;  // resolved's answers
  std::map<std::string, nlohmann::json> preloaded_;  // parsed files by normalised path (under Reading's lock)
  std::unique_ptr<Reading> reading_;                 // while threads read ahead
  std::map<std::string, std::shared_ptr<JsonTemplate>> cache_;
  std::vector<std::string> loading_;
  bool deferTrials_ = false;
  std::vector<std::string> deferred_;  // keys loaded since deferTrials
};

/// Builds object trees from parsed JSON (shared by scenes and templates).
class ObjectBuilder {
 public:
  /// Builds the staged roots of `objects` (a JSON array at `jsonPath`) and resolves their references.
  /// `templateScope`: paths resolve from the single root instead of from the scene roots.
  static std::vector<GameObject*> build(Engine& engine, TemplateLibrary& lib, const std::string& file,
                                        const nlohmann::json& objects, const std::string& jsonPath,
                                        bool templateScope);
};

/// The build list on disk.
class JsonSceneSource final : public SceneSource {
 public:
  /// Reads the build list and every scene file; throws LoadError on the first bad one.
  /// `checkAlongside` (an engine, `keep` as for validate): the scenes other than `keep` start their
  /// check in child processes as soon as the build list is read, before any scene file is, and
  /// validate(*checkAlongside, keep, true) takes their word instead of starting its own.
  JsonSceneSource(std::filesystem::path levelsDir, const std::filesystem::path& buildFile,
                  Engine* checkAlongside = nullptr, int keep = -1);
  /// Reaps the checking children of validate that were still exiting.
  ~JsonSceneSource() override;
  JsonSceneSource(const JsonSceneSource&) = delete;
  JsonSceneSource& operator=(const JsonSceneSource&) = delete;
  int count() const override { return static_cast<int>(scenes_.size()); }
  std::string name(int index) const override;
  std::vector<GameObject*> build(Engine& engine, int index) override;
  /// Throws a LoadError naming the scene's file.
  [[noreturn]] void refuse(int index, const std::string& why) const override;
  /// Builds, checks (Engine::checkScene: the navigation mesh is built there) and discards every scene
  /// and template once, so that a bad file is refused before the game starts (and before any saved
  /// state is touched); throws the refusal of the first bad scene in build order.
  /// `keep` (a build index, or -1): that scene is not discarded but kept staged, as checked, for the
  /// next build of it to hand out, so a game that starts there builds it once.
  /// `alongside`: the other scenes are checked at the same time in child processes (each a copy of
  /// this one, which touch nothing and report only whether their scene passed); a scene whose child
  /// did not pass, or could not be started, is checked here again, where its refusal comes out. A
  /// child's word is taken before it has exited: the children still exiting are reaped by the next
  /// validate or build, or at the latest by the destructor.
  void validate(Engine& engine, int keep = -1, bool alongside = false);
  /// The roots of the scene kept by validate, until a build hands them out.
  const std::vector<GameObject*>& kept() const { return kept_; }
  bool lastBuildChecked(const Engine& engine) const override {
    return lastBuildChecked_ && engine.scenesChecked() == keptCheck_;
  }
  TemplateLibrary& templates() { return *lib_; }

  /// A scene file as read.
  struct SceneFile {
    std::string file;
    std::string name;
    nlohmann::json objects;
  };
  /// A scene being checked in a child process, and the pipe on which the child says that it passed.
  struct Checker {
    pid_t pid = -1;
    int verdict = -1;  ///< read end; -1 once read
  };

 private:
  /// Reads ahead the template files that scenes `indices` may place (TemplateLibrary::preload).
  void preloadTemplates(const std::vector<int>& indices);
  std::vector<GameObject*> buildFresh(Engine& engine, int index);
  /// Builds scene `index` and shows it to every system; refuses it (throws) when one turns it down.
  std::vector<GameObject*> buildChecked(Engine& engine, int index);
  /// What a checking child does with its scene.
  static void readAndCheck(JsonSceneSource& self, Engine& engine, int index);
  static void hearOut(std::vector<Checker>& children, std::vector<pid_t>& exiting, bool wait);
  std::unique_ptr<TemplateLibrary> lib_;
  std::vector<SceneFile> scenes_;
  int keptIndex_ = -1;
  std::vector<GameObject*> kept_;
  std::uint64_t keptCheck_ = 0;  // the engine's checks when kept_ had been checked
  bool lastBuildChecked_ = false;
  /// Reaps the checking children in exiting_ that have ended (`wait`: all of them, waiting).
  void reapCheckers(bool wait);
  /// The scene files other than the kept one, read on a thread started by the constructor.
  struct OtherReads {
    std::size_t keep = 0;  // the file read by the constructor itself
    std::vector<std::string> rels;
    std::vector<nlohmann::json> read;
    std::vector<std::exception_ptr> failed;
    std::jthread thread;  // last: it goes first, joined, when this is let go
  };
  /// Takes in the files of reads_ (waiting for its thread) and throws the first fault among them in
  /// build order; once done, or without reads_, does nothing.
  void settleReads();
  /// Reads the scene files `rels` several at a time, each into `read` or its fault into `failed`
  /// (a path already failed is skipped).
  void readAll(const std::vector<std::string>& rels, std::vector<nlohmann::json>& read,
               std::vector<std::exception_ptr>& failed);
  std::unique_ptr<OtherReads> reads_;
  std::vector<Checker> early_;  // children started by the constructor, by build index, for validate
  int earlyKeep_ = -1;          // the scene they left to this process
  std::vector<pid_t> exiting_;  // pids of checking children that had told their word but not yet exited
};

}  // namespace bg
