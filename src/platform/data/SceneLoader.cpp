#include "platform/data/SceneLoader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <fstream>
#include <functional>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/data/ComponentRegistry.h"
#include "platform/data/FieldTable.h"
#include "platform/data/LevelJson.h"
#include "platform/data/Limits.h"

namespace bg {

namespace {

using Json = nlohmann::json;

// The context of one build: a file, its deferred reference fix-ups and the scope paths resolve in.
class BuildContext final : public LoadContext {
 public:
  BuildContext(Engine& engine, TemplateLibrary& lib, std::string file, bool templateScope)
      : engine_(engine), lib_(lib), file_(std::move(file)), templateScope_(templateScope) {}

  const std::string& file() const override { return file_; }
  void later(std::function<void()> f) override { fixups_.push_back(std::move(f)); }
  GameObject* resolve(const std::string& refPath) const override {
    if (templateScope_) {
      if (roots_.empty()) return nullptr;
      if (refPath == "." || refPath.empty()) return roots_.front();
      return roots_.front()->find(refPath);
    }
    const auto slash = refPath.find('/');
    const std::string head = refPath.substr(0, slash);
    for (auto* r : roots_) {
      if (r->name() != head) continue;
      if (slash == std::string::npos) return r;
      if (auto* f = r->find(refPath.substr(slash + 1))) return f;
    }
    return nullptr;
  }
  std::shared_ptr<const Template> loadTemplate(const std::string& relPath, const std::string& jsonPath) override {
    return lib_.get(engine_, relPath, *this, jsonPath);
  }

  void runFixups() {
    for (std::size_t i = 0; i < fixups_.size(); ++i) fixups_[i]();
    fixups_.clear();
  }

  Engine& engine_;
  TemplateLibrary& lib_;
  std::string file_;
  bool templateScope_;
  std::vector<GameObject*> roots_;
  std::vector<std::function<void()>> fixups_;
};

// An object's fields, found in one pass over its keys: a level names thousands of objects, and looking
// each field up by name on its own took a good part of a scene's build.
struct ObjectFields {
  const Json* name = nullptr;
  const Json* tag = nullptr;
  const Json* layer = nullptr;
  const Json* active = nullptr;
  const Json* position = nullptr;
  const Json* rotation = nullptr;
  const Json* scale = nullptr;
  const Json* components = nullptr;
  const Json* children = nullptr;
  const Json* placed = nullptr;  // "template"

  /// Where the field called `k` goes; null for a name that is no object field.
  const Json** slot(const std::string& k) {
    switch (k.size()) {
      case 3: return k == "tag" ? &tag : nullptr;
      case 4: return k == "name" ? &name : nullptr;
      case 5: return k == "layer" ? &layer : k == "scale" ? &scale : nullptr;
      case 6: return k == "active" ? &active : nullptr;
      case 8:
        return k == "position"   ? &position
               : k == "rotation" ? &rotation
               : k == "children" ? &children
               : k == "template" ? &placed
                                 : nullptr;
      case 10: return k == "components" ? &components : nullptr;
      default: return nullptr;
    }
  }
};

void readPose(GameObject& o, const ObjectFields& f, BuildContext& cx, const std::string& p) {
  if (const Json* it = f.position) {
    glm::vec3 v;
    FieldCodec<glm::vec3>::read(v, *it, cx, p + "/position");
    o.setLocalPosition(v);
  }
  if (const Json* it = f.rotation) {
    glm::vec3 v;
    FieldCodec<glm::vec3>::read(v, *it, cx, p + "/rotation");
    o.setLocalEulerAngles(v);
  }
  if (const Json* it = f.scale) {
    glm::vec3 v;
    FieldCodec<glm::vec3>::read(v, *it, cx, p + "/scale");
    o.setLocalScale(v);
  }
  if (const Json* it = f.tag) {
    std::string t;
    FieldCodec<std::string>::read(t, *it, cx, p + "/tag");
    o.setTag(t);
  }
  if (const Json* it = f.layer) {
    int l = 0;
    FieldCodec<int>::read(l, *it, cx, p + "/layer", Range{0, 31});
    o.setLayer(l);
  }
  if (const Json* it = f.active) {
    bool a = true;
    FieldCodec<bool>::read(a, *it, cx, p + "/active");
    o.setActive(a);
  }
}

GameObject* buildObject(const Json& j, BuildContext& cx, const std::string& p, GameObject* parent, int depth);

void buildChildren(const Json* it, BuildContext& cx, const std::string& p, GameObject* o, int depth) {
  if (!it) return;
  if (!it->is_array()) detail::expected(cx, p + "/children", "an array of objects", *it);
  for (std::size_t i = 0; i < it->size(); ++i)
    buildObject((*it)[i], cx, p + "/children/" + std::to_string(i), o, depth + 1);
}

[[noreturn]] void tooDeep(const std::string& file, const std::string& p) {
  throw LoadError(file, p, "objects nested at most " + std::to_string(limits::kObjectDepth) +
                               " deep, templates included");
}

// `depth` counts from 1 at a root; the expansion scan has already held the whole tree to the limit, so
// this check only guards the recursion itself.
GameObject* buildObject(const Json& j, BuildContext& cx, const std::string& p, GameObject* parent, int depth) {
  if (depth > limits::kObjectDepth) tooDeep(cx.file(), p);
  if (!j.is_object()) detail::expected(cx, p, "an object", j);
  ObjectFields f;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const Json** slot = f.slot(it.key());
    if (!slot)
      cx.fail(p + "/" + it.key(), "no such object field (name, tag, layer, active, position, rotation, scale, "
                                  "components, children, template)");
    *slot = &*it;
  }
  GameObject* o = nullptr;
  if (const Json* t = f.placed) {
    if (!t->is_string()) detail::expected(cx, p + "/template", "a template path relative to levels/", *t);
    if (f.components) cx.fail(p + "/components", "no components on a template instance");
    auto tmpl = cx.loadTemplate(t->get<std::string>(), p + "/template");
    o = cx.lib_.buildPlaced(cx.engine_, *tmpl);
    if (parent) {
      const glm::vec3 lp = o->localPosition();
      const glm::quat lr = o->localRotation();
      const glm::vec3 ls = o->localScale();
      o->setParent(parent, false);
      o->setLocalPosition(lp);
      o->setLocalRotation(lr);
      o->setLocalScale(ls);
    }
  } else {
    const Json* n = f.name;
    if (!n || !n->is_string() || n->get_ref<const std::string&>().empty()) cx.fail(p + "/name", "a non-empty object name");
    o = cx.engine_.createStaged(n->get_ref<const std::string&>(), parent);
  }
  if (const Json* n = f.name) {
    if (!n->is_string() || n->get_ref<const std::string&>().empty()) cx.fail(p + "/name", "a non-empty object name");
    const std::string& name = n->get_ref<const std::string&>();
    if (name.find('/') != std::string::npos) cx.fail(p + "/name", "a name without '/'");
    o->setName(name);
  }
  if (!parent) cx.roots_.push_back(o);
  readPose(*o, f, cx, p);

  if (const Json* cs = f.components) {
    if (!cs->is_array()) detail::expected(cx, p + "/components", "an array of components", *cs);
    for (std::size_t i = 0; i < cs->size(); ++i) {
      const Json& cj = (*cs)[i];
      const std::string cp = p + "/components/" + std::to_string(i);
      if (!cj.is_object()) detail::expected(cx, cp, "a component object with a \"type\"", cj);
      auto ty = cj.find("type");
      if (ty == cj.end() || !ty->is_string()) cx.fail(cp + "/type", "the name of a component type");
      const ComponentType* type = ComponentRegistry::instance().find(ty->get<std::string>());
      if (!type || !type->create) cx.fail(cp + "/type", "a known component type, not \"" + ty->get<std::string>() + "\"");
      auto comp = type->create();
      Component* raw = o->addComponent(std::move(comp), *type);
      if (auto en = cj.find("enabled"); en != cj.end()) {
        bool e = true;
        FieldCodec<bool>::read(e, *en, cx, cp + "/enabled");
        raw->setEnabled(e);
      }
      if (type->fields) {
        type->fields->read(raw, cj, cx, cp, {"type", "enabled"});
      } else {
        for (auto& [k, v] : cj.items()) {
          (void)v;
          if (k != "type" && k != "enabled") cx.fail(cp + "/" + k, "no such field: " + type->name + " has no fields");
        }
      }
    }
  }
  buildChildren(f.children, cx, p, o, depth);
  return o;
}

}  // namespace

// The expansion of one object of a file (its subtree with every placed template counted whole), found
// before anything is built, so that ten templates each holding ten of the one before are refused from
// their JSON in microseconds instead of being built for minutes. Malformed parts count as nothing here;
// the build that follows refuses them with the right message.
Expansion TemplateLibrary::scan(Engine& engine, const Json& j, const std::string& file, const std::string& p,
                                int depth) {
  Expansion e;
  if (!j.is_object()) return e;
  if (depth > limits::kObjectDepth) tooDeep(file, p);
  e.objects = 1;
  e.height = 1;
  if (auto t = j.find("template"); t != j.end() && t->is_string()) {
    const auto tmpl = get(engine, t->get<std::string>(), file, p + "/template", true);
    e = tmpl->expansion();
  }
  if (auto cs = j.find("children"); cs != j.end() && cs->is_array()) {
    for (std::size_t i = 0; i < cs->size(); ++i) {
      const std::string cp = p + "/children/" + std::to_string(i);
      const Expansion c = scan(engine, (*cs)[i], file, cp, depth + 1);
      e.objects += c.objects;
      e.height = std::max(e.height, 1 + c.height);
      if (e.objects > limits::kSceneObjects) tooMany(file, cp);
    }
  }
  if (depth - 1 + e.height > limits::kObjectDepth) tooDeep(file, p);
  return e;
}

void TemplateLibrary::tooMany(const std::string& file, const std::string& p) {
  throw LoadError(file, p, "at most " + std::to_string(limits::kSceneObjects) +
                               " objects in one scene or template, every placed template counted whole");
}

Expansion TemplateLibrary::scanScene(Engine& engine, const Json& objects, const std::string& file,
                                     const std::string& p) {
  Expansion total;
  if (!objects.is_array()) return total;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const std::string op = p + "/" + std::to_string(i);
    const Expansion e = scan(engine, objects[i], file, op, 1);
    total.objects += e.objects;
    total.height = std::max(total.height, e.height);
    if (total.objects > limits::kSceneObjects) tooMany(file, op);
  }
  return total;
}

// -------------------------------------------------------------------------------------------------

std::vector<GameObject*> ObjectBuilder::build(Engine& engine, TemplateLibrary& lib, const std::string& file,
                                              const Json& objects, const std::string& jsonPath,
                                              bool templateScope) {
  BuildContext cx(engine, lib, file, templateScope);
  try {
    if (templateScope) {
      buildObject(objects, cx, jsonPath, nullptr, 1);
    } else {
      if (!objects.is_array()) detail::expected(cx, jsonPath, "an array of objects", objects);
      for (std::size_t i = 0; i < objects.size(); ++i)
        buildObject(objects[i], cx, jsonPath + "/" + std::to_string(i), nullptr, 1);
    }
    cx.runFixups();
  } catch (...) {
    for (auto* r : cx.roots_) engine.destroyImmediate(r);
    throw;
  }
  return cx.roots_;
}

JsonTemplate::JsonTemplate(TemplateLibrary& lib, std::string relPath, Json object)
    : lib_(&lib), path_(std::move(relPath)), object_(std::move(object)) {}

GameObject* JsonTemplate::build(Engine& engine) const {
  auto roots = ObjectBuilder::build(engine, *lib_, path_, object_, "/object", true);
  return roots.empty() ? nullptr : roots.front();
}

TemplateLibrary::TemplateLibrary(std::filesystem::path levelsDir) : dir_(std::move(levelsDir)) {}

TemplateLibrary::~TemplateLibrary() { finishPreload(); }

std::string TemplateLibrary::normalise(const std::string& relPath) const {
  // Resolving links asks the file system for every part of the path: a level names the same few
  // templates hundreds of times, so each answer is kept for the library's life (one load of the files).
  std::lock_guard lock(normaliseLock_);
  if (auto it = normalised_.find(relPath); it != normalised_.end()) return it->second;
  std::string& out = normalised_[relPath];
  std::filesystem::path p(relPath);
  if (relPath.empty() || p.is_absolute() || p.has_root_name()) return out;
  p = p.lexically_normal();
  if (p.empty() || *p.begin() == "..") return out;
  // A link inside levels/ must not lead out of it either.
  std::error_code ec;
  if (canonicalDir_.empty()) canonicalDir_ = resolved(std::filesystem::absolute(dir_, ec));
  const auto full = resolved(std::filesystem::absolute(dir_ / p, ec));
  if (ec || canonicalDir_.empty() || full.empty()) return out;
  auto rel = full.lexically_relative(canonicalDir_);
  if (rel.empty() || *rel.begin() == "..") return out;
  out = p.generic_string();
  return out;
}

// What weakly_canonical gives for `absolute`, asking the file system about each folder once for the
// library's life instead of about every part of every path: a part that is neither a link nor "." or
// ".." resolves to its resolved folder and its own name.
std::filesystem::path TemplateLibrary::resolved(const std::filesystem::path& absolute) const {
  if (auto it = resolved_.find(absolute.native()); it != resolved_.end()) return it->second;
  std::filesystem::path out;
  const std::filesystem::path name = absolute.filename();
  struct stat st {};
  if (!name.empty() && name != "." && name != ".." && absolute.has_relative_path() &&
      ::lstat(absolute.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    const std::filesystem::path folder = resolved(absolute.parent_path());
    if (!folder.empty()) out = folder / name;
  } else {
    std::error_code ec;
    out = std::filesystem::weakly_canonical(absolute, ec);
    if (ec) out.clear();
  }
  resolved_[absolute.native()] = out;
  return out;
}

namespace {

// Every string of `j` that may name a template file.
void templateNames(const Json& j, std::vector<const std::string*>& out, int depth) {
  if (depth > limits::kJsonDepth) return;
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (s.size() > 5 && s.compare(s.size() - 5, 5, ".json") == 0) out.push_back(&s);
  } else if (j.is_structured()) {
    for (const auto& v : j) templateNames(v, out, depth + 1);
  }
}

}  // namespace

// The read-ahead's shared state. A file found in a document is queued once; a thread takes it, reads
// and parses it, queues the files it names and leaves its document in preloaded_; get() takes a queued
// file off the queue to read it itself rather than wait its turn.
struct TemplateLibrary::Reading {
  enum class State { queued, reading, done };
  std::mutex m;
  std::condition_variable changed;
  std::map<std::string, State> files;             // every file found, by normalised path
  std::deque<std::pair<std::string, int>> queue;  // files to read, with how many files deep they were named
  int busy = 0;                                   // threads reading a file
  bool stop = false;
  std::vector<std::thread> threads;
};

namespace {
// Threads that read ahead: level loading is mostly parsing, and more than this many compete with the
// other start-up processes for the machine.
constexpr std::size_t kReadingThreads = 3;
}  // namespace

void TemplateLibrary::preload(const std::vector<const Json*>& docs) {
  finishPreload();
  std::vector<const std::string*> names;
  for (const Json* d : docs) templateNames(*d, names, 0);
  auto r = std::make_unique<Reading>();
  for (const std::string* n : names) {
    std::string key = normalise(*n);
    if (!key.empty() && cache_.count(key) == 0 && preloaded_.count(key) == 0 &&
        r->files.emplace(key, Reading::State::queued).second)
      r->queue.emplace_back(std::move(key), 1);
  }
  if (r->queue.empty()) return;
  const std::size_t threads = std::clamp<std::size_t>(r->queue.size() / 4, 1, kReadingThreads);
  reading_ = std::move(r);
  try {
    for (std::size_t t = 0; t < threads; ++t) reading_->threads.emplace_back([this] { readAhead(); });
  } catch (const std::system_error&) {
    // No thread to spare: get() reads each file in its turn.
  }
  if (reading_->threads.empty()) reading_.reset();
}

void TemplateLibrary::readAhead() {
  using State = Reading::State;
  Reading& r = *reading_;
  std::unique_lock lock(r.m);
  for (;;) {
    while (!r.queue.empty() && r.files[r.queue.front().first] != State::queued) r.queue.pop_front();
    if (r.stop || r.queue.empty()) {
      // With nothing queued and nobody reading, no more can come: every thread is done.
      if (r.stop || r.busy == 0) {
        r.changed.notify_all();
        return;
      }
      r.changed.wait(lock);
      continue;
    }
    auto [key, depth] = std::move(r.queue.front());
    r.queue.pop_front();
    r.files[key] = State::reading;
    ++r.busy;
    lock.unlock();
    Json doc;
    bool ok = false;
    std::vector<std::string> named;
    try {
      doc = readJson(key);
      ok = true;
      // A chain of templates is refused past the depth limit, so files further down cannot matter.
      if (depth <= limits::kObjectDepth) {
        std::vector<const std::string*> names;
        templateNames(doc, names, 0);
        for (const std::string* n : names)
          if (std::string k = normalise(*n); !k.empty()) named.push_back(std::move(k));
      }
    } catch (const std::exception&) {
      // get() reads it again and refuses it where the level names it.
    }
    lock.lock();
    --r.busy;
    r.files[key] = State::done;
    if (ok) preloaded_.emplace(key, std::move(doc));
    for (auto& k : named)
      if (r.files.emplace(k, State::queued).second) r.queue.emplace_back(std::move(k), depth + 1);
    r.changed.notify_all();
  }
}

bool TemplateLibrary::takeReadAhead(const std::string& key, Json& doc) {
  std::unique_lock<std::mutex> lock;
  if (reading_) {
    lock = std::unique_lock(reading_->m);
    if (auto f = reading_->files.find(key); f != reading_->files.end()) {
      if (f->second == Reading::State::queued) {
        f->second = Reading::State::done;  // no thread has come to it yet
        return false;
      }
      reading_->changed.wait(lock, [&] { return f->second == Reading::State::done; });
    }
  }
  auto it = preloaded_.find(key);
  if (it == preloaded_.end()) return false;
  doc = std::move(it->second);
  preloaded_.erase(it);
  return true;
}

void TemplateLibrary::finishPreload() {
  if (!reading_) return;
  {
    std::lock_guard lock(reading_->m);
    reading_->stop = true;
  }
  reading_->changed.notify_all();
  for (auto& t : reading_->threads) t.join();
  reading_.reset();
}

std::size_t TemplateLibrary::preloaded() const {
  std::unique_lock<std::mutex> lock;
  if (reading_) lock = std::unique_lock(reading_->m);
  return preloaded_.size();
}

Json TemplateLibrary::readJson(const std::string& relPath) const {
  return readLevelJson((dir_ / relPath).string(), relPath);
}

std::shared_ptr<const Template> TemplateLibrary::get(Engine& engine, const std::string& relPath,
                                                     const LoadContext& from, const std::string& jsonPath) {
  return get(engine, relPath, from.file(), jsonPath);
}

std::shared_ptr<const JsonTemplate> TemplateLibrary::get(Engine& engine, const std::string& relPath,
                                                         const std::string& fromFile, const std::string& jsonPath,
                                                         bool placed) {
  const std::string key = normalise(relPath);
  if (key.empty()) throw LoadError(fromFile, jsonPath, "a template path inside levels/, not \"" + relPath + "\"");
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  if (std::find(loading_.begin(), loading_.end(), key) != loading_.end())
    throw LoadError(fromFile, jsonPath, "a template that does not contain itself (\"" + key + "\")");
  // Each template placed in another is at least one level of nesting; a chain longer than the depth
  // limit is refused before it can recurse any further.
  if (static_cast<int>(loading_.size()) >= limits::kObjectDepth) tooDeep(fromFile, jsonPath);
  if (!std::filesystem::is_regular_file(dir_ / key))
    throw LoadError(fromFile, jsonPath, "an existing template file, not \"" + key + "\"");
  Json doc;
  if (!takeReadAhead(key, doc)) doc = readJson(key);
  if (!doc.is_object() || !doc.contains("object") || doc.size() != 1)
    throw LoadError(key, "", "a template file of the form {\"object\": {...}}");
  auto t = std::make_shared<JsonTemplate>(*this, key, std::move(doc["object"]));
  loading_.push_back(key);
  try {
    t->expansion_ = scan(engine, t->object_, key, "/object", 1);
    // One trial build, so that a bad template is refused when the scene that names it loads, not when a
    // clone is first asked for in the middle of play.
    if (placed && deferTrials_) {
      t->untried_ = true;
    } else {
      GameObject* trial = t->build(engine);
      if (trial) engine.destroyImmediate(trial);
    }
  } catch (...) {
    loading_.pop_back();
    throw;
  }
  loading_.pop_back();
  cache_[key] = t;
  if (deferTrials_) deferred_.push_back(key);
  return t;
}

void TemplateLibrary::deferTrials() {
  deferTrials_ = true;
  deferred_.clear();
}

void TemplateLibrary::keepDeferred() {
  deferTrials_ = false;
  deferred_.clear();
}

void TemplateLibrary::dropDeferred() {
  deferTrials_ = false;
  for (const auto& key : deferred_) cache_.erase(key);
  deferred_.clear();
}

GameObject* TemplateLibrary::buildPlaced(Engine& engine, const Template& t) {
  const auto* jt = dynamic_cast<const JsonTemplate*>(&t);
  if (!jt || !jt->untried_) return t.build(engine);
  // Built where its trial would have been: with its own file on the chain of templates being loaded,
  // which is what the nesting limit counts for the templates its fields name.
  loading_.push_back(jt->path());
  GameObject* o = nullptr;
  try {
    o = t.build(engine);
  } catch (...) {
    loading_.pop_back();
    throw;
  }
  loading_.pop_back();
  jt->untried_ = false;
  return o;
}

namespace {

using Checker = JsonSceneSource::Checker;

constexpr char kPassed = 'y';

/// Checks scene `index` of `source` in a child process (a copy of this one: its files are read and
/// its scene built and checked there, and nothing of it comes back but whether it passed). Returns no
/// child (pid -1) when none could be started.
Checker checkInChild(JsonSceneSource& source, Engine& engine, int index,
                     const std::function<void(JsonSceneSource&, Engine&, int)>& check) {
  int verdict[2];
  if (::pipe2(verdict, O_CLOEXEC) != 0) return {};
  std::fflush(nullptr);  // nothing buffered may be written twice
  const pid_t pid = ::fork();
  if (pid != 0) {
    ::close(verdict[1]);
    if (pid < 0) {
      ::close(verdict[0]);
      return {};
    }
    return {pid, verdict[0]};
  }
  ::close(verdict[0]);
  // The child says nothing: a refusal is told by the parent, which checks the scene again itself.
  if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) {
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
  }
  engine.checkOnly = true;
  int status = 0;
  try {
    check(source, engine, index);
    // Told before the exit: taking down a copy of the whole process takes milliseconds that the
    // parent, waiting to open the store, need not spend.
    ssize_t put;
    while ((put = ::write(verdict[1], &kPassed, 1)) < 0 && errno == EINTR) {
    }
  } catch (...) {
    status = 1;
  }
  ::_exit(status);  // no destructors, no exit handlers: they belong to the parent
}

/// Waits for the child's word; false when it did not pass (or ended without saying).
bool passed(Checker& c) {
  char word = 0;
  ssize_t got;
  while ((got = ::read(c.verdict, &word, 1)) < 0 && errno == EINTR) {
  }
  ::close(std::exchange(c.verdict, -1));
  return got == 1 && word == kPassed;
}

/// Reaps `pid` if it has ended; true when it has.
bool reaped(pid_t pid, bool wait) {
  int status = 0;
  pid_t got;
  while ((got = ::waitpid(pid, &status, wait ? 0 : WNOHANG)) < 0 && errno == EINTR) {
  }
  return got != 0;  // -1 (ECHILD): someone else reaped it, nothing left to wait for
}

}  // namespace

// The children start before any template is read: each reads only what its own scene places, at the
// same time as the others, and a copy of a process with little on its heap is quick to make. A child
// leaves its scene standing: the exit takes it down.
void JsonSceneSource::readAndCheck(JsonSceneSource& self, Engine& engine, int index) {
  self.preloadTemplates({index});
  self.buildChecked(engine, index);
}

/// Takes the word of every child not yet heard and reaps those that have ended (`wait`: all of them);
/// the others go to `exiting`.
void JsonSceneSource::hearOut(std::vector<Checker>& children, std::vector<pid_t>& exiting, bool wait) {
  for (Checker& c : children) {
    if (c.verdict >= 0) passed(c);
    if (c.pid > 0 && !reaped(c.pid, wait)) exiting.push_back(c.pid);
    c.pid = -1;
  }
  children.clear();
}

namespace {

/// A scene file's document as the build keeps it; throws LoadError for one that is not a scene.
JsonSceneSource::SceneFile sceneFileOf(const std::string& rel, Json& scene) {
  if (!scene.is_object()) throw LoadError(rel, "", "a scene object {\"name\", \"objects\"}");
  for (auto& [k, v] : scene.items()) {
    (void)v;
    if (k != "name" && k != "objects") throw LoadError(rel, "/" + k, "no such scene field (name, objects)");
  }
  if (!scene.contains("name") || !scene["name"].is_string()) throw LoadError(rel, "/name", "the scene's name");
  if (!scene.contains("objects") || !scene["objects"].is_array())
    throw LoadError(rel, "/objects", "an array of objects");
  return {rel, scene["name"].get<std::string>(), std::move(scene["objects"])};
}

}  // namespace

JsonSceneSource::JsonSceneSource(std::filesystem::path levelsDir, const std::filesystem::path& buildFile,
                                 Engine* checkAlongside, int keep)
    : lib_(std::make_unique<TemplateLibrary>(std::move(levelsDir))) {
  Json doc = readLevelJson(buildFile.string(), buildFile.string());
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array() || doc["scenes"].empty())
    throw LoadError(buildFile.string(), "/scenes", "a non-empty array of scene file paths");
  // The scene files are read several at a time; what is refused is the first fault in build order,
  // as when they are read one after another.
  const Json& list = doc["scenes"];
  const std::size_t n = list.size();
  std::vector<std::string> rels(n);
  std::vector<Json> read(n);
  std::vector<std::exception_ptr> failed(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string p = "/scenes/" + std::to_string(i);
    if (!list[i].is_string()) {
      failed[i] = std::make_exception_ptr(LoadError(buildFile.string(), p, "a scene file path relative to levels/"));
      continue;
    }
    rels[i] = lib_->normalise(list[i].get<std::string>());
    if (rels[i].empty())
      failed[i] = std::make_exception_ptr(LoadError(buildFile.string(), p, "a scene path inside levels/"));
  }
  // A refused file leaves no child behind.
  struct Drain {
    JsonSceneSource& self;
    bool done = false;
    ~Drain() {
      if (!done) hearOut(self.early_, self.exiting_, true);
    }
  } drain{*this};
  if (checkAlongside) {
    // Each child reads its own scene file: the children need not wait for the others to be read here.
    earlyKeep_ = keep >= 0 && static_cast<std::size_t>(keep) < n ? keep : -1;
    early_.resize(n);
    auto readOwn = [&rels](JsonSceneSource& self, Engine& e, int c) {
      const auto k = static_cast<std::size_t>(c);
      Json own = self.lib_->readJson(rels[k]);
      self.scenes_.resize(rels.size());
      self.scenes_[k] = sceneFileOf(rels[k], own);
      readAndCheck(self, e, c);
    };
    for (std::size_t i = 0; i < n; ++i)
      if (static_cast<int>(i) != earlyKeep_ && !failed[i])  // a bad path is refused below
        early_[i] = checkInChild(*this, *checkAlongside, static_cast<int>(i), readOwn);
  }
  // With children checking the other scenes, this process needs only its own scene file to go on:
  // the others are read on a thread while it builds and checks its scene, and taken in by validate
  // (settleReads) before it hears the children, where a fault in them is told as it would be here.
  // Any fault in the paths or in its own file is told here, with every file read, as before.
  bool allRead = false;
  if (earlyKeep_ >= 0 && std::none_of(failed.begin(), failed.end(), [](const auto& f) { return bool(f); })) {
    const auto k = static_cast<std::size_t>(earlyKeep_);
    auto others = std::make_unique<OtherReads>();
    others->keep = k;
    others->rels = rels;
    others->read.resize(n);
    others->failed.resize(n);
    auto readOthers = [o = others.get(), k, this] {
      for (std::size_t i = 0; i < o->rels.size(); ++i) {
        if (i == k) continue;
        try {
          o->read[i] = lib_->readJson(o->rels[i]);
        } catch (...) {
          o->failed[i] = std::current_exception();
        }
      }
    };
    try {
      others->thread = std::jthread(readOthers);
    } catch (const std::system_error&) {
      readOthers();  // no thread to spare: read here
    }
    std::exception_ptr ownFault;
    try {
      Json own = lib_->readJson(rels[k]);
      scenes_.resize(n);
      for (std::size_t i = 0; i < n; ++i) scenes_[i].file = rels[i];
      scenes_[k] = sceneFileOf(rels[k], own);
    } catch (...) {
      ownFault = std::current_exception();
    }
    if (!ownFault) {
      reads_ = std::move(others);
      drain.done = true;
      return;
    }
    // An earlier file's fault is the one to tell: wait for them all, and tell the first below.
    others->thread = {};
    scenes_.clear();
    failed = std::move(others->failed);
    read = std::move(others->read);
    failed[k] = ownFault;
    allRead = true;
  }
  if (!allRead) readAll(rels, read, failed);
  for (std::size_t i = 0; i < n; ++i) {
    if (failed[i]) std::rethrow_exception(failed[i]);
    scenes_.push_back(sceneFileOf(rels[i], read[i]));
  }
  drain.done = true;
}

void JsonSceneSource::readAll(const std::vector<std::string>& rels, std::vector<Json>& read,
                              std::vector<std::exception_ptr>& failed) {
  const std::size_t n = rels.size();
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < n;) {
      if (failed[i]) continue;
      try {
        read[i] = lib_->readJson(rels[i]);
      } catch (...) {
        failed[i] = std::current_exception();
      }
    }
  };
  {
    std::vector<std::thread> threads;
    try {
      for (std::size_t t = 1; t < std::min<std::size_t>(n, kReadingThreads + 1); ++t) threads.emplace_back(work);
    } catch (const std::system_error&) {
      // No thread to spare: this one reads them all.
    }
    work();
    for (auto& t : threads) t.join();
  }
}

void JsonSceneSource::settleReads() {
  if (!reads_) return;
  const std::unique_ptr<OtherReads> r = std::move(reads_);
  r->thread = {};  // joins
  for (std::size_t i = 0; i < r->rels.size(); ++i) {
    if (i == r->keep) continue;
    if (r->failed[i]) std::rethrow_exception(r->failed[i]);
    scenes_[i] = sceneFileOf(r->rels[i], r->read[i]);
  }
}

void JsonSceneSource::preloadTemplates(const std::vector<int>& indices) {
  std::vector<const Json*> docs;
  for (int i : indices) docs.push_back(&scenes_.at(static_cast<std::size_t>(i)).objects);
  lib_->preload(docs);
}

std::string JsonSceneSource::name(int index) const {
  return index >= 0 && index < count() ? scenes_[static_cast<std::size_t>(index)].name : std::string{};
}

std::vector<GameObject*> JsonSceneSource::build(Engine& engine, int index) {
  settleReads();
  reapCheckers(false);
  lastBuildChecked_ = false;
  if (keptIndex_ >= 0 && index != keptIndex_) {  // the game started elsewhere
    keptIndex_ = -1;
    for (auto* r : std::exchange(kept_, {})) engine.destroyImmediate(r);
  }
  if (index == keptIndex_) {
    // Handed out once, as they were checked; the systems still hold what they made of them unless
    // the engine has checked anything since (lastBuildChecked tells).
    keptIndex_ = -1;
    lastBuildChecked_ = true;
    return std::exchange(kept_, {});
  }
  return buildFresh(engine, index);
}

std::vector<GameObject*> JsonSceneSource::buildFresh(Engine& engine, int index) {
  const auto& s = scenes_.at(static_cast<std::size_t>(index));
  auto build = [&] {
    lib_->scanScene(engine, s.objects, s.file, "/objects");
    return ObjectBuilder::build(engine, *lib_, s.file, s.objects, "/objects", false);
  };
  // The placed templates' trials are left to this build; a scene with a fault anywhere is built again
  // with every trial in its place, which is where the fault that is told comes out.
  lib_->deferTrials();
  try {
    auto roots = build();
    lib_->keepDeferred();
    return roots;
  } catch (...) {
    lib_->dropDeferred();
  }
  return build();
}

void JsonSceneSource::refuse(int index, const std::string& why) const {
  throw LoadError(scenes_.at(static_cast<std::size_t>(index)).file, "", why);
}

std::vector<GameObject*> JsonSceneSource::buildChecked(Engine& engine, int index) {
  std::vector<GameObject*> roots = buildFresh(engine, index);
  std::string refusal;
  try {
    engine.checkScene(roots);
  } catch (const SceneRefused& e) {
    refusal = e.what();
  }
  if (!refusal.empty()) {
    for (auto* r : roots) engine.destroyImmediate(r);
    refuse(index, refusal);
  }
  return roots;
}

JsonSceneSource::~JsonSceneSource() {
  hearOut(early_, exiting_, true);
  reapCheckers(true);
}

void JsonSceneSource::reapCheckers(bool wait) {
  std::erase_if(exiting_, [wait](pid_t pid) { return reaped(pid, wait); });
}

void JsonSceneSource::validate(Engine& engine, int keep, bool alongside) {
  lib_->finishPreload();  // no thread may run while this process forks
  for (auto* r : std::exchange(kept_, {})) engine.destroyImmediate(r);
  keptIndex_ = -1;
  if (keep < 0 || keep >= count()) keep = -1;
  auto discard = [](JsonSceneSource& self, Engine& e, int i) {
    for (auto* r : self.buildChecked(e, i)) e.destroyImmediate(r);
  };
  reapCheckers(false);
  std::vector<Checker> children;
  if (alongside && keep == earlyKeep_ && early_.size() == scenes_.size()) {
    children = std::exchange(early_, {});  // started by the constructor
  } else {
    settleReads();  // every scene file is wanted here, and no thread may run while this process forks
    hearOut(early_, exiting_, false);
    children.resize(scenes_.size());
    if (alongside)
      for (int i = 0; i < count(); ++i)
        if (i != keep) children[static_cast<std::size_t>(i)] = checkInChild(*this, engine, i, readAndCheck);
  }
  earlyKeep_ = -1;
  // Every child is heard out, whatever happens here; those still on their way out are reaped later
  // (reapCheckers), off the way to the first frame.
  struct Reaper {
    std::vector<Checker>& children;
    std::vector<pid_t>& exiting;
    ~Reaper() { hearOut(children, exiting, false); }
  } reaper{children, exiting_};
  {
    std::vector<int> here;
    for (int i = 0; i < count(); ++i)
      if (!alongside || i == keep) here.push_back(i);
    preloadTemplates(here);
  }

  // The kept scene is checked here, while the children work; its refusal waits its turn, so the first
  // bad scene in build order is the one told, as when every scene is checked one after another.
  std::exception_ptr keptRefusal;
  if (keep >= 0) {
    try {
      kept_ = buildChecked(engine, keep);
      keptIndex_ = keep;
      keptCheck_ = engine.scenesChecked();
    } catch (...) {
      keptRefusal = std::current_exception();
    }
  }
  settleReads();  // a fault in a file read meanwhile goes before any scene's refusal, as it always has
  for (int i = 0; i < count(); ++i) {
    if (i == keep) {
      if (keptRefusal) std::rethrow_exception(keptRefusal);
      continue;
    }
    Checker& child = children[static_cast<std::size_t>(i)];
    const bool ok = child.verdict >= 0 && passed(child);
    if (child.pid > 0 && !reaped(child.pid, false)) exiting_.push_back(child.pid);
    child.pid = -1;
    if (!ok) discard(*this, engine, i);  // also where a refusal comes out
  }
  lib_->finishPreload();
}

}  // namespace bg
