// The save folder belongs to one game at a time, related values are written together or not at all,
// values the game could never have written read as their default, and the write-ahead log is folded
// back at each scene load.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <limits>
#include <thread>

#include "platform/services/PreferenceStore.h"
#include "support/FolderSnapshot.h"
#include "support/GameFixture.h"
#include "support/TempDir.h"

namespace bg {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Runs `sql` on its own connection to the save, as a tool (or another thread of the game) would.
void exec(const fs::path& db, const std::string& sql) {
  sqlite3* c = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &c), SQLITE_OK);
  sqlite3_busy_timeout(c, 2000);
  char* err = nullptr;
  const int rc = sqlite3_exec(c, sql.c_str(), nullptr, nullptr, &err);
  EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "") << " in " << sql;
  sqlite3_free(err);
  sqlite3_close(c);
}

TEST(SaveFolder, ASecondGameIsRefusedAndTouchesNothing) {
  TempDir dir;
  PreferenceStore first(dir / "save");
  first.setInt("Score", 50);
  const auto before = test::snapshot(dir / "save");
  try {
    PreferenceStore second(dir / "save");
    FAIL() << "a second store opened the folder";
  } catch (const SaveInUse& e) {
    EXPECT_NE(std::string(e.what()).find("already playing"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find((dir / "save").string()), std::string::npos) << e.what();
  }
  EXPECT_EQ(test::snapshot(dir / "save"), before);
  EXPECT_EQ(first.getInt("Score"), 50);
  first.setInt("Score", 55);  // the first game plays on
}

TEST(SaveFolder, IsFreeAgainOnceTheGameCloses) {
  TempDir dir;
  { PreferenceStore first(dir / "save"); first.setInt("Score", 5); }
  PreferenceStore again(dir / "save");
  EXPECT_EQ(again.getInt("Score"), 5);
}

// A sender thread of this same process with its own SQLite connection must not be stopped by the lock.
TEST(SaveFolder, AnotherConnectionOfTheSameProcessStillWorks) {
  TempDir dir;
  PreferenceStore store(dir / "save");
  store.setInt("Score", 7);
  int read = -1;
  std::thread sender([&] {
    sqlite3* c = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "save/prefs.sqlite3").c_str(), &c), SQLITE_OK);
    sqlite3_busy_timeout(c, 2000);
    EXPECT_EQ(sqlite3_exec(c, "INSERT INTO analytics_outbox(event, args, created) VALUES('design', '[]', 'now')",
                           nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c, "SELECT ivalue FROM prefs WHERE key = 'Score'", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) read = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(c);
  });
  sender.join();
  EXPECT_EQ(read, 7);
  store.setInt("Score", 8);  // and the game's own writes go on
}

// A payment writes the money and the price still to pay together; a kill at any moment keeps them
// consistent, so money is never lost or paid twice.
TEST(SetMany, AKillNeverSplitsTheValuesWrittenTogether) {
  TempDir dir;
  constexpr int kTotal = 1'000'000;
  { PreferenceStore store(dir.path()); store.setMany({{"Score", kTotal}, {"raf1mfb", 0}}); }
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    try {
      PreferenceStore store(dir.path());
      for (int paid = 1;; ++paid) {
        store.setMany({{"Score", kTotal - paid}, {"raf1mfb", paid}});
        if (paid == 300 && ::write(fds[1], &paid, sizeof paid) != sizeof paid) ::_exit(3);
      }
    } catch (...) {
      ::_exit(2);
    }
  }
  ::close(fds[1]);
  int seen = 0;
  ASSERT_EQ(::read(fds[0], &seen, sizeof seen), static_cast<ssize_t>(sizeof seen));
  std::this_thread::sleep_for(std::chrono::milliseconds(std::chrono::steady_clock::now().time_since_epoch().count() % 40));
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(fds[0]);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;

  PreferenceStore store(dir.path());
  EXPECT_TRUE(store.recoveryMessage().empty());
  EXPECT_GE(store.getInt("raf1mfb"), 300);
  EXPECT_EQ(store.getInt("Score") + store.getInt("raf1mfb"), kTotal);
}

TEST(SetMany, AFailedWriteLeavesEveryValueAsItWas) {
  TempDir dir;
  PreferenceStore store(dir.path());
  store.setInt("Score", 10);
  // Another connection holds the write lock for longer than the store waits.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "prefs.sqlite3").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_THROW(store.setMany({{"Score", 99}, {"raf1mfb", 5}}), StoreError);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(store.getInt("Score"), 10);
  EXPECT_FALSE(store.hasKey("raf1mfb"));
  store.setMany({{"Score", 99}, {"raf1mfb", 5}});
  EXPECT_EQ(store.getInt("Score"), 99);
  EXPECT_EQ(store.getInt("raf1mfb"), 5);
}

struct ImpossibleValue {
  const char* key;
  const char* sql;  ///< the stored row
  double reads;     ///< what the game reads instead
};
void PrintTo(const ImpossibleValue& v, std::ostream* os) { *os << v.key << " " << v.sql; }

class ImpossibleSavedValue : public ::testing::TestWithParam<ImpossibleValue> {};

TEST_P(ImpossibleSavedValue, ReadsAsTheDefaultAndTheRestIsKept) {
  TempDir dir;
  { PreferenceStore store(dir.path()); store.setInt("Score", 1234); store.setInt("woodCount", -3); }
  exec(dir / "prefs.sqlite3", GetParam().sql);
  const auto before = test::snapshot(dir.path());
  PreferenceStore store(dir.path());
  EXPECT_EQ(store.getFloat(GetParam().key), GetParam().reads);
  ASSERT_EQ(store.valueWarnings().size(), 1u);
  EXPECT_NE(store.valueWarnings()[0].find(std::string("\"") + GetParam().key + "\""), std::string::npos)
      << store.valueWarnings()[0];
  EXPECT_TRUE(store.recoveryMessage().empty());
  EXPECT_EQ(store.getInt("Score"), 1234);
  EXPECT_EQ(store.getInt("woodCount"), -3);  // inventory counts are kept as stored, even negative
  EXPECT_EQ(test::snapshot(dir.path())["prefs.sqlite3"], before.at("prefs.sqlite3"));
}

INSTANTIATE_TEST_SUITE_P(
    Saves, ImpossibleSavedValue,
    ::testing::Values(
        ImpossibleValue{"upgradeSpeed", "INSERT OR REPLACE INTO prefs VALUES('upgradeSpeed', 1, NULL, 3e38)", 0},
        ImpossibleValue{"upgradeSpeed", "INSERT OR REPLACE INTO prefs VALUES('upgradeSpeed', 1, NULL, NULL)", 0},  // NaN
        ImpossibleValue{"upgradeSpeed", "INSERT OR REPLACE INTO prefs VALUES('upgradeSpeed', 1, NULL, -1)", 0},
        ImpossibleValue{"maxCollectedLevel", "INSERT OR REPLACE INTO prefs VALUES('maxCollectedLevel', 0, 2000000000, NULL)", 0},
        ImpossibleValue{"Level", "INSERT OR REPLACE INTO prefs VALUES('Level', 0, -7, NULL)", 0},
        ImpossibleValue{"Sound", "INSERT OR REPLACE INTO prefs VALUES('Sound', 0, 7, NULL)", 1}));

TEST(ImpossibleSavedValue, ValuesTheGameWritesAreAllKept) {
  TempDir dir;
  {
    PreferenceStore store(dir.path());
    store.setFloat("upgradeSpeed", 5.0f);
    store.setInt("Level", INT_MAX);
    store.setInt("Sound", 0);
    store.setInt("currentLevelRank", INT_MIN);
  }
  PreferenceStore store(dir.path());
  EXPECT_TRUE(store.valueWarnings().empty());
  EXPECT_EQ(store.getFloat("upgradeSpeed"), 5.0f);
  EXPECT_EQ(store.getInt("Level"), INT_MAX);
  EXPECT_EQ(store.getInt("currentLevelRank"), INT_MIN);
}

class LogCheckpoint : public test::GameFixture {};

// The database file alone, without its log, holds what was written before the last scene load.
TEST_F(LogCheckpoint, EachSceneLoadFoldsTheLogIntoTheDatabase) {
  writeOneScene(R"([{"name": "X"}])");
  for (int i = 0; i < 50; ++i) prefs->setInt("key" + std::to_string(i), i);
  useBuild(0);
  frames(1);
  const fs::path copy = dir / "copy.sqlite3";
  fs::copy_file(dir / "save/prefs.sqlite3", copy);
  sqlite3* c = nullptr;
  ASSERT_EQ(sqlite3_open(copy.c_str(), &c), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(c, "SELECT count(*) FROM prefs WHERE key LIKE 'key%'", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 50);
  sqlite3_finalize(st);
  sqlite3_close(c);
}

}  // namespace
}  // namespace bg
