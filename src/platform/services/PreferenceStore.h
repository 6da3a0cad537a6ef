// The preference store: everything the game remembers between runs.
//
// A persistent map from string keys to 32-bit ints or 32-bit floats, each key keeping the type it was
// last written with. It is one SQLite database ("prefs.sqlite3") in the save folder, opened in WAL mode;
// every write is its own committed transaction with bound parameters, so a process killed at any moment
// loses nothing that a setter had returned from. Reads are served from an in-memory copy loaded at open,
// so the game's frequent has/get calls never touch the disk.
//
// A database that cannot be opened or read (not SQLite, damaged pages, wrong schema) is never written
// over: it is renamed aside as "prefs.sqlite3.unreadable-YYYYMMDD-HHMMSS" (with its -wal/-shm files),
// `recoveryMessage()` tells what happened, and the store starts fresh. A save folder that cannot be
// created or written is an error (`StoreError`), and nothing is touched.
//
// One game per save folder: the store holds an exclusive flock on "prefs.lock" in the folder for as long
// as it is open, taken before the database is looked at, so a second game on the same folder is refused
// (SaveInUse) without touching anything. The lock is on a file of its own, not on the database, so
// another SQLite connection of this same process (a sender thread with its own connection) is not
// stopped by it; SQLite's own locking keeps such connections apart.
//
// Values the game could never have written are read as their key's default (SavedValues.h); what was
// replaced is listed in `valueWarnings()`.
//
// The write-ahead log is folded back into the database at each scene load and when the store closes
// (`checkpoint`), so it does not grow for the whole of a long session.
//
// The same database holds the analytics outbox (table `analytics_outbox`), see OutboxAnalytics, and the
// analytics sender's state (table `analytics_state`), see AnalyticsSender; the sender reads and writes
// them through a connection of its own, so the file must stay openable by a second connection.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace bg {

/// Raised when the save folder or database cannot be used at all.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Another game holds the save folder.
class SaveInUse : public StoreError {
 public:
  using StoreError::StoreError;
};

/// One stored value: an int or a float, as written.
using PrefValue = std::variant<std::int32_t, float>;

/// One key's new value, for PreferenceStore::setMany.
struct PrefWrite {
  std::string_view key;
  PrefValue value;
};

class PreferenceStore {
 public:
  /// Opens (creating if needed) the store in `saveDir`. Throws StoreError when the folder is unusable,
  /// SaveInUse when another game holds it.
  explicit PreferenceStore(const std::filesystem::path& saveDir);
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  bool hasKey(std::string_view key) const;
  /// The int under `key`; 0 when absent. A float key reads truncated toward zero.
  std::int32_t getInt(std::string_view key) const;
  /// The float under `key`; 0.0 when absent. An int key reads converted.
  float getFloat(std::string_view key) const;
  /// Writes and commits at once; the type of the key becomes int.
  void setInt(std::string_view key, std::int32_t value);
  /// Writes and commits at once; the type of the key becomes float.
  void setFloat(std::string_view key, float value);
  /// Writes every entry in one committed transaction: after a crash either all of them are saved or
  /// none is (money paid and the price still to pay, together). A later entry for the same key wins.
  /// Throws StoreError, with nothing written and every read unchanged, when the write fails.
  void setMany(std::initializer_list<PrefWrite> writes);
  /// Folds the write-ahead log back into the database as far as no reader holds it; returns whether
  /// the whole log was folded. Never blocks on other connections and never fails the game.
  bool checkpoint();

  /// Every key in key order with its typed value (for the state dump and tests).
  const std::map<std::string, PrefValue, std::less<>>& all() const { return cache_; }

  /// Non-empty when the save was unreadable and moved aside at open: what happened and where it went.
  const std::string& recoveryMessage() const { return recoveryMessage_; }
  /// One line for each saved value that the game could never have written and that reads as its
  /// key's default instead (the key, the value, what it reads as).
  const std::vector<std::string>& valueWarnings() const { return valueWarnings_; }

  const std::filesystem::path& databasePath() const { return dbPath_; }

  /// The open connection, for OutboxAnalytics which keeps its table in the same file.
  sqlite3* connection() const { return db_; }

  /// Default save folder: $XDG_DATA_HOME/brewgrove, else ~/.local/share/brewgrove.
  static std::filesystem::path defaultSaveDir();

 private:
  void write(std::string_view key, const PrefValue& value);
  int step(std::string_view key, const PrefValue& value);  // binds and runs the upsert; SQLite's result
  void remember(std::string_view key, const PrefValue& value);
  void lockFolder(const std::filesystem::path& saveDir);
  void open();       // opens and validates dbPath_; throws StoreError, or a private marker when unreadable
  void loadCache();  // reads every row of prefs into cache_
  void applyRules();  // replaces values the game could never have written

  std::filesystem::path dbPath_;
  sqlite3* db_ = nullptr;
  struct Statement;
  std::unique_ptr<Statement> upsert_;
  std::map<std::string, PrefValue, std::less<>> cache_;
  std::string recoveryMessage_;
  std::vector<std::string> valueWarnings_;
  int lockFd_ = -1;
};

}  // namespace bg
