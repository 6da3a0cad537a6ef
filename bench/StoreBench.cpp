// What the saved state costs: one write through the preference store (its own committed transaction,
// as every setter does), against a bare SQLite insert-or-replace into the same table with the same
// settings (WAL, synchronous=NORMAL, a prepared statement) in the same folder and run; and opening a
// store whose every key is read into memory at start.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/services/PreferenceStore.h"

namespace bg {
namespace {

namespace fs = std::filesystem;

struct Folder {
  explicit Folder(const std::string& name)
      : path(fs::temp_directory_path() / ("brewgrove-bench-" + name + "-" + std::to_string(::getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

void BM_StoreSavedWrite(benchmark::State& state) {
  Folder dir("store");
  PreferenceStore store(dir.path);
  int i = 0;
  for (auto _ : state) store.setInt("Money", ++i);
}
BENCHMARK(BM_StoreSavedWrite)->UseRealTime();

void BM_SqliteBareWrite(benchmark::State& state) {
  Folder dir("sqlite");
  sqlite3* db = nullptr;
  if (sqlite3_open((dir.path / "bare.sqlite3").c_str(), &db) != SQLITE_OK) {
    state.SkipWithError("cannot open a database");
    sqlite3_close(db);
    return;
  }
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db,
               "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, ivalue INTEGER,"
               " fvalue REAL)",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, type, ivalue, fvalue) VALUES(?1, 0, ?2, NULL)", -1, &st,
                     nullptr);
  int i = 0;
  for (auto _ : state) {
    sqlite3_bind_text(st, 1, "Money", -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 2, ++i);
    if (sqlite3_step(st) != SQLITE_DONE) {
      state.SkipWithError(sqlite3_errmsg(db));
      break;
    }
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}
BENCHMARK(BM_SqliteBareWrite)->UseRealTime();

// A save of `keys` keys (a long-played game holds a few hundred), opened and read whole.
void BM_StoreOpenReadingEveryKey(benchmark::State& state) {
  Folder dir("open");
  {
    PreferenceStore store(dir.path);
    for (int k = 0; k < state.range(0); ++k) store.setInt("Key" + std::to_string(k), k);
  }
  for (auto _ : state) {
    PreferenceStore store(dir.path);
    benchmark::DoNotOptimize(store.all().size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreOpenReadingEveryKey)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bg
