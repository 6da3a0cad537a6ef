// The preference store.
//
// Opening runs in three steps, and only the middle one may decide that the save is unreadable:
//   1. the folder: created if missing (undoing any folder we made if a deeper one fails), then checked
//      for writing. Any failure here is a StoreError and leaves the disk as it was.
//   2. the database: opened with checkpoint-on-close switched off, so that looking at a damaged file never
//      writes into it. It is ours when `PRAGMA user_version` is one we know, `PRAGMA quick_check` says
//      "ok", every table of its format answers a SELECT, and every row of `prefs` loads into the cache
//      with a sane type. An empty database (version 0, no tables) is a fresh install. A failure that
//      speaks of the file's content (not a database, corrupt, wrong schema) marks it unreadable; one that
//      speaks of the machine (I/O, disk full, locked, permissions) is a StoreError, because moving a good
//      save aside over a passing fault would lose the player's progress for nothing.
//   3. the connection is set up for writing: WAL, synchronous=NORMAL, schema created when fresh or
//      brought up to the current format when older.
// An unreadable save is closed, renamed with its -wal/-shm to "<name>.unreadable-YYYYMMDD-HHMMSS" (the
// suffixes kept after the dated name so the three still open together in any SQLite tool), and step 2-3
// run again on the now empty slot.
//
// Durability: in WAL mode a commit is complete once its frames are written to the -wal file, and
// synchronous=NORMAL only skips the fsync that guards against power loss. A killed process loses nothing
// that returned, and the game writes money every frame while coins are picked up, so an fsync per write
// would cost more than it buys.
//
// Floats are kept as REAL (a double holds every float exactly) and cast back on load. SQLite stores NaN
// as NULL, so a NULL float reads back as NaN; SQLite also folds -0.0 into 0.0.
#include "platform/services/PreferenceStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <pwd.h>
#include <sstream>
#include <system_error>

#include "platform/services/SavedValues.h"

namespace bg {

namespace fs = std::filesystem;

struct PreferenceStore::Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt); }
};

namespace {

constexpr int kSchemaVersion = 2;
constexpr int kTypeInt = 0;
constexpr int kTypeFloat = 1;
constexpr const char* kFileName = "prefs.sqlite3";
constexpr const char* kLockName = "prefs.lock";

constexpr const char* kCreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, ivalue INTEGER,"
    " fvalue REAL);"
    "CREATE TABLE analytics_outbox(id INTEGER PRIMARY KEY AUTOINCREMENT, event TEXT NOT NULL,"
    " args TEXT NOT NULL, created TEXT NOT NULL);"
    "CREATE TABLE analytics_state(name TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
    "PRAGMA user_version = 2;"
    "COMMIT;";

// Format 2 added the analytics sender's own state (install id, back-off, events dropped at the cap).
constexpr const char* kUpgradeFrom1 =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE analytics_state(name TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
    "PRAGMA user_version = 2;"
    "COMMIT;";

// The save's content is not something we can read. Caught inside the constructor only.
struct Unreadable {
  std::string reason;
};

// A SQLite result code that describes the file rather than the machine it sits on.
bool isContentError(int rc) {
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_ERROR:  // no such table / column: a schema that is not ours
    case SQLITE_MISMATCH:
    case SQLITE_SCHEMA:
      return true;
    default:
      return false;
  }
}

std::string errorText(sqlite3* db, int rc) {
  const char* msg = db ? sqlite3_errmsg(db) : nullptr;
  return msg && *msg ? std::string(msg) : std::string(sqlite3_errstr(rc));
}

// Raises Unreadable or StoreError for a failed validation call, by what the failure is about.
[[noreturn]] void failValidation(sqlite3* db, int rc, const fs::path& dbPath) {
  std::string text = errorText(db, rc);
  if (isContentError(rc)) throw Unreadable{text};
  throw StoreError("Could not read the save " + dbPath.string() + ": " + text);
}

int prepare(sqlite3* db, const char* sql, sqlite3_stmt** out) {
  return sqlite3_prepare_v2(db, sql, -1, out, nullptr);
}

// Creates `dir` and any missing parents. On failure removes the folders this call made and throws.
void createFolder(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return;
  if (fs::exists(fs::symlink_status(dir, ec)))
    throw StoreError("The save folder " + dir.string() + " exists but is not a folder.");

  std::vector<fs::path> missing;
  for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
    if (fs::exists(fs::symlink_status(p, ec))) break;
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  // missing[0] is `dir` itself; create from the outermost in, and on failure remove innermost first.
  for (std::size_t i = missing.size(); i-- > 0;) {
    if (!fs::create_directory(missing[i], ec) && ec) {
      std::string why = ec.message();
      for (std::size_t made = i + 1; made < missing.size(); ++made) fs::remove(missing[made], ec);
      throw StoreError("The save folder " + dir.string() + " could not be created: " + why + ".");
    }
  }
}

void requireWritableFolder(const fs::path& dir) {
  if (::access(dir.c_str(), W_OK | X_OK) != 0)
    throw StoreError("The save folder " + dir.string() + " cannot be written: " +
                     std::strerror(errno) + ".");
}

// A save file we may not write is a permission problem, not damage: refuse rather than move it.
void requireUsableFile(const fs::path& file) {
  std::error_code ec;
  fs::file_status st = fs::status(file, ec);
  if (!fs::exists(st)) return;
  if (!fs::is_regular_file(st))
    throw StoreError("The save " + file.string() + " exists but is not a regular file.");
  if (::access(file.c_str(), R_OK | W_OK) != 0)
    throw StoreError("The save " + file.string() + " cannot be read and written: " +
                     std::strerror(errno) + ".");
}

std::string timeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

bool anyExists(const fs::path& base) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"})
    if (fs::exists(fs::symlink_status(fs::path(base.string() + suffix), ec))) return true;
  return false;
}

// Renames the save and its -wal/-shm aside; returns the new name of the save. If any rename fails,
// puts back what was already moved and throws, so the files always stay together.
fs::path moveAside(const fs::path& dbPath) {
  std::string stem = dbPath.string() + ".unreadable-" + timeStamp();
  fs::path target = stem;
  for (int n = 2; anyExists(target); ++n) target = stem + "-" + std::to_string(n);

  std::vector<std::pair<fs::path, fs::path>> moved;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    fs::path from = dbPath.string() + suffix;
    fs::path to = target.string() + suffix;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(from, ec))) continue;
    fs::rename(from, to, ec);
    if (ec) {
      for (auto& [f, t] : moved) fs::rename(t, f, ec);
      throw StoreError("The save " + dbPath.string() + " could not be read, and moving it aside to " +
                       to.string() + " failed: " + ec.message() + ". Nothing was changed.");
    }
    moved.emplace_back(from, to);
  }
  return target;
}

void closeWithoutCheckpoint(sqlite3*& db) {
  if (!db) return;
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_close_v2(db);
  db = nullptr;
}

// One validation query returning a single integer.
int queryInt(sqlite3* db, const char* sql, const fs::path& dbPath) {
  sqlite3_stmt* st = nullptr;
  int rc = prepare(db, sql, &st);
  if (rc == SQLITE_OK) rc = sqlite3_step(st);
  if (rc != SQLITE_ROW) {
    sqlite3_finalize(st);
    failValidation(db, rc, dbPath);
  }
  int v = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  return v;
}

void runQuickCheck(sqlite3* db, const fs::path& dbPath) {
  sqlite3_stmt* st = nullptr;
  int rc = prepare(db, "PRAGMA quick_check", &st);
  std::string first;
  int rows = 0;
  while (rc == SQLITE_OK || rc == SQLITE_ROW) {
    if ((rc = sqlite3_step(st)) != SQLITE_ROW) break;
    if (rows++ == 0) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      first = t ? reinterpret_cast<const char*>(t) : "";
    }
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) failValidation(db, rc, dbPath);
  if (rows != 1 || first != "ok") throw Unreadable{"damaged file: " + first};
}

void execOrThrow(sqlite3* db, const char* sql, const fs::path& dbPath) {
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string text = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    throw StoreError("Could not prepare the save " + dbPath.string() + ": " + text);
  }
}

}  // namespace

PreferenceStore::PreferenceStore(const fs::path& saveDir) : dbPath_(saveDir / kFileName) {
  createFolder(saveDir);
  requireWritableFolder(saveDir);
  lockFolder(saveDir);
  try {
    requireUsableFile(dbPath_);
  } catch (...) {
    ::close(lockFd_);
    throw;
  }

  std::string reason;
  try {
    open();
    applyRules();
    return;
  } catch (const Unreadable& u) {
    reason = u.reason;
  } catch (...) {
    closeWithoutCheckpoint(db_);
    ::close(lockFd_);
    throw;
  }
  closeWithoutCheckpoint(db_);
  cache_.clear();
  fs::path aside = moveAside(dbPath_);
  recoveryMessage_ = "Your saved game could not be read (" + reason +
                     "), so a new game was started. The old save was kept as " + aside.string() + ".";
  try {
    open();
  } catch (const Unreadable& u) {
    closeWithoutCheckpoint(db_);
    ::close(lockFd_);
    throw StoreError("A new save could not be started in " + dbPath_.string() + ": " + u.reason);
  } catch (...) {
    closeWithoutCheckpoint(db_);
    ::close(lockFd_);
    throw;
  }
}

PreferenceStore::~PreferenceStore() {
  upsert_.reset();
  if (db_) {
    checkpoint();
    sqlite3_close_v2(db_);
  }
  // Last, so that no second game opens the folder while this one still has the database open.
  if (lockFd_ >= 0) ::close(lockFd_);
}

void PreferenceStore::lockFolder(const fs::path& saveDir) {
  const fs::path lockPath = saveDir / kLockName;
  lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (lockFd_ < 0)
    throw StoreError("The save folder " + saveDir.string() + " cannot be locked for this game (" + lockPath.string() +
                     ": " + std::strerror(errno) + ").");
  // flock belongs to this open file: it ends with the process however the process ends, so a killed
  // game never leaves the folder locked.
  int rc;
  do rc = ::flock(lockFd_, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    ::close(lockFd_);
    lockFd_ = -1;
    if (err == EWOULDBLOCK)
      throw SaveInUse("Another Brewgrove is already playing from the save folder " + saveDir.string() +
                      "; close it first, or choose another folder with --save-dir. Nothing was changed.");
    throw StoreError("The save folder " + saveDir.string() + " cannot be locked for this game: " + std::strerror(err) + ".");
  }
}

void PreferenceStore::applyRules() {
  for (auto& [key, value] : cache_) {
    const SavedValueRule* rule = SavedValueRules::find(key);
    if (!rule) continue;
    const double v = std::holds_alternative<std::int32_t>(value) ? static_cast<double>(std::get<std::int32_t>(value))
                                                                   : static_cast<double>(std::get<float>(value));
    if (std::isfinite(v) && v >= rule->min && v <= rule->max) continue;
    std::ostringstream line;
    line << "the saved \"" << key << "\" holds " << v << ", which the game never writes (" << rule->min << " to "
         << rule->max << "); it reads as " << rule->fallback << " and the rest of the save is kept";
    valueWarnings_.push_back(line.str());
    // The default keeps the type the value was stored with, so getters behave as for any other key.
    if (std::holds_alternative<std::int32_t>(value))
      value = static_cast<std::int32_t>(rule->fallback);
    else
      value = static_cast<float>(rule->fallback);
  }
}

bool PreferenceStore::checkpoint() {
  if (!db_) return false;
  int logFrames = 0, folded = 0;
  const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &folded);
  return rc == SQLITE_OK && folded == logFrames;
}

void PreferenceStore::open() {
  int rc = sqlite3_open_v2(dbPath_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK)
    throw StoreError("Could not open the save " + dbPath_.string() + ": " + errorText(db_, rc));
  sqlite3_extended_result_codes(db_, 1);
  // Until the file is known to be ours, closing must not fold a -wal into it.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_busy_timeout(db_, 2000);

  int version = queryInt(db_, "PRAGMA user_version", dbPath_);
  if (version > kSchemaVersion)
    throw Unreadable{"it was written by a newer version of the game (format " + std::to_string(version) +
                     ")"};
  if (version < 0) throw Unreadable{"unknown format " + std::to_string(version)};
  runQuickCheck(db_, dbPath_);
  bool fresh = version == 0;
  if (fresh) {
    if (queryInt(db_, "SELECT count(*) FROM sqlite_master", dbPath_) != 0)
      throw Unreadable{"it is a database of something else"};
  } else {
    loadCache();
    sqlite3_stmt* st = nullptr;
    rc = prepare(db_, "SELECT id, event, args, created FROM analytics_outbox LIMIT 1", &st);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) failValidation(db_, rc, dbPath_);
    if (version >= 2) {
      rc = prepare(db_, "SELECT name, value FROM analytics_state LIMIT 1", &st);
      if (rc == SQLITE_OK) rc = sqlite3_step(st);
      sqlite3_finalize(st);
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) failValidation(db_, rc, dbPath_);
    }
  }

  sqlite3_stmt* st = nullptr;
  rc = prepare(db_, "PRAGMA journal_mode=WAL", &st);
  if (rc == SQLITE_OK) rc = sqlite3_step(st);
  std::string mode;
  if (rc == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(st, 0);
    mode = t ? reinterpret_cast<const char*>(t) : "";
  }
  sqlite3_finalize(st);
  if (mode != "wal")
    throw StoreError("The save " + dbPath_.string() + " cannot use a write-ahead log: " +
                     (rc == SQLITE_ROW ? "journal mode " + mode : errorText(db_, rc)));
  execOrThrow(db_, "PRAGMA synchronous=NORMAL", dbPath_);
  if (fresh) execOrThrow(db_, kCreateSchema, dbPath_);
  if (version == 1) execOrThrow(db_, kUpgradeFrom1, dbPath_);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

  upsert_ = std::make_unique<Statement>();
  rc = prepare(db_, "INSERT OR REPLACE INTO prefs(key, type, ivalue, fvalue) VALUES(?1, ?2, ?3, ?4)",
               &upsert_->stmt);
  if (rc != SQLITE_OK)
    throw StoreError("Could not prepare the save " + dbPath_.string() + ": " + errorText(db_, rc));
}

void PreferenceStore::loadCache() {
  sqlite3_stmt* st = nullptr;
  int rc = prepare(db_, "SELECT key, type, ivalue, fvalue FROM prefs", &st);
  Statement guard;
  guard.stmt = st;
  if (rc != SQLITE_OK) failValidation(db_, rc, dbPath_);
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const unsigned char* k = sqlite3_column_text(st, 0);
    if (!k) throw Unreadable{"a setting without a name"};
    std::string key(reinterpret_cast<const char*>(k), static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
    int type = sqlite3_column_int(st, 1);
    if (type == kTypeInt) {
      sqlite3_int64 v = sqlite3_column_int64(st, 2);
      if (sqlite3_column_type(st, 2) != SQLITE_INTEGER || v < INT32_MIN || v > INT32_MAX)
        throw Unreadable{"a bad whole-number value for \"" + key + "\""};
      cache_.emplace(std::move(key), static_cast<std::int32_t>(v));
    } else if (type == kTypeFloat) {
      int ct = sqlite3_column_type(st, 3);
      if (ct == SQLITE_NULL) {
        cache_.emplace(std::move(key), std::numeric_limits<float>::quiet_NaN());
      } else if (ct == SQLITE_FLOAT || ct == SQLITE_INTEGER) {
        cache_.emplace(std::move(key), static_cast<float>(sqlite3_column_double(st, 3)));
      } else {
        throw Unreadable{"a bad decimal value for \"" + key + "\""};
      }
    } else {
      throw Unreadable{"an unknown value type for \"" + key + "\""};
    }
  }
  if (rc != SQLITE_DONE) failValidation(db_, rc, dbPath_);
}

bool PreferenceStore::hasKey(std::string_view key) const { return cache_.find(key) != cache_.end(); }

std::int32_t PreferenceStore::getInt(std::string_view key) const {
  auto it = cache_.find(key);
  if (it == cache_.end()) return 0;
  if (const auto* i = std::get_if<std::int32_t>(&it->second)) return *i;
  float f = std::get<float>(it->second);
  // A plain cast is undefined outside the int range; saturate, and read NaN as 0.
  if (std::isnan(f)) return 0;
  if (f >= 2147483648.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(f);
}

float PreferenceStore::getFloat(std::string_view key) const {
  auto it = cache_.find(key);
  if (it == cache_.end()) return 0.0f;
  if (const auto* i = std::get_if<std::int32_t>(&it->second)) return static_cast<float>(*i);
  return std::get<float>(it->second);
}

void PreferenceStore::setInt(std::string_view key, std::int32_t value) { write(key, PrefValue(value)); }

void PreferenceStore::setFloat(std::string_view key, float value) { write(key, PrefValue(value)); }

void PreferenceStore::write(std::string_view key, const PrefValue& value) {
  const int rc = step(key, value);
  if (rc != SQLITE_DONE)
    throw StoreError("Could not save \"" + std::string(key) + "\" to " + dbPath_.string() + ": " +
                     errorText(db_, rc));
  remember(key, value);
}

void PreferenceStore::setMany(std::initializer_list<PrefWrite> writes) {
  if (writes.size() == 0) return;
  auto fail = [&](const std::string& what, int rc) {
    std::string text = errorText(db_, rc);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw StoreError("Could not save " + what + " to " + dbPath_.string() + ": " + text);
  };
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw StoreError("Could not start a save in " + dbPath_.string() + ": " + errorText(db_, rc));
  for (const PrefWrite& w : writes) {
    rc = step(w.key, w.value);
    if (rc != SQLITE_DONE) fail("\"" + std::string(w.key) + "\"", rc);
  }
  rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) fail("the values together", rc);
  // Only once the whole transaction has committed do the reads show it.
  for (const PrefWrite& w : writes) remember(w.key, w.value);
}

int PreferenceStore::step(std::string_view key, const PrefValue& value) {
  sqlite3_stmt* st = upsert_->stmt;
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (const auto* i = std::get_if<std::int32_t>(&value)) {
    sqlite3_bind_int(st, 2, kTypeInt);
    sqlite3_bind_int(st, 3, *i);
    sqlite3_bind_null(st, 4);
  } else {
    sqlite3_bind_int(st, 2, kTypeFloat);
    sqlite3_bind_null(st, 3);
    sqlite3_bind_double(st, 4, static_cast<double>(std::get<float>(value)));
  }
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return rc;
}

void PreferenceStore::remember(std::string_view key, const PrefValue& value) {
  // Only what reached the disk goes into the cache, so reads never show what a restart would lose.
  // Rewrites of an existing key (the common case, e.g. money every frame) allocate nothing.
  auto it = cache_.find(key);
  if (it != cache_.end())
    it->second = value;
  else
    cache_.emplace(std::string(key), value);
}

fs::path PreferenceStore::defaultSaveDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return fs::path(xdg) / "brewgrove";
  const char* home = std::getenv("HOME");
  std::string homeDir = home && *home ? home : "";
  if (homeDir.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) homeDir = pw->pw_dir;
  }
  if (homeDir.empty())
    throw StoreError("No home folder is known (HOME is not set); choose a save folder with --save-dir.");
  return fs::path(homeDir) / ".local" / "share" / "brewgrove";
}

}  // namespace bg
