// The saved state: what the game remembers must survive restarts, kills and damaged files, and the
// seeded random source must draw the same numbers for the same seed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>

#include "platform/core/Random.h"
#include "platform/services/Analytics.h"
#include "platform/services/PreferenceStore.h"

namespace bg {
namespace {

namespace fs = std::filesystem;

// These tests exercise the preference store, the analytics outbox kept inside it, and the seeded
// random source. Most store tests write through one PreferenceStore in a scratch folder, let it go
// out of scope, then open a second one on the same folder and compare what it reads. Others
// prepare the folder first, with a killed child process, damaged files, an older save format or an
// unusable path, and check what opening does. The Random tests need no folder and rely on fixed
// seeds, so their draws repeat from run to run.
class TempDir {
 public:
  TempDir() {
    // The process id separates test processes running at once and the counter separates folders
    // within one process, so names end in "-0", "-1" and so on.
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() /
            ("brewgrove-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // A folder left by an earlier process with the same id would otherwise supply old saves to a
    // test that expects an empty start.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the whole test run.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Reads in binary and without skipping whitespace, so two results can be compared byte for byte. A
// file that cannot be opened yields an empty string.
std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// caller goes on.
void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Files in `dir` whose names start with `prefix`.
std::vector<fs::path> filesStartingWith(const fs::path& dir, const std::string& prefix) {
  std::vector<fs::path> out;
  // rfind with position 0 can match only at the start of the name. Directory order is unspecified,
  // so callers that care must sort.
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) out.push_back(entry.path());
  return out;
}

TEST(PreferenceStore, ValuesKeepTheirTypeAcrossRestarts) {
  TempDir dir;
  // Picks the ends of each type's range, a float with no exact decimal form, the smallest denormal
  // and infinity, all of which must come back exactly. The key with a quote and SQL in it must be
  // stored as plain text.
  const std::vector<std::pair<std::string, PrefValue>> values = {
      {"Score", std::int32_t{50}},
      {"lowest", std::int32_t{INT32_MIN}},
      {"highest", std::int32_t{INT32_MAX}},
      {"upgradeSpeed", 0.1f},
      {"tiny", std::numeric_limits<float>::denorm_min()},
      {"huge", std::numeric_limits<float>::max()},
      {"negative", -1234.5678f},
      {"infinite", std::numeric_limits<float>::infinity()},
      {"a'); DROP TABLE prefs; --", std::int32_t{7}},
      {"", 2.5f},
  };
  {
    PreferenceStore store(dir.path());
    EXPECT_TRUE(store.recoveryMessage().empty());
    for (const auto& [key, v] : values) {
      if (std::holds_alternative<std::int32_t>(v))
        store.setInt(key, std::get<std::int32_t>(v));
      else
        store.setFloat(key, std::get<float>(v));
    }
    // NaN stays out of the table because it never equals itself, so the equality check below would
    // fail even on a correct read.
    store.setFloat("nan", std::numeric_limits<float>::quiet_NaN());
  }
  PreferenceStore store(dir.path());
  EXPECT_TRUE(store.recoveryMessage().empty());
  for (const auto& [key, v] : values) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(store.hasKey(key));
    auto it = store.all().find(key);
    ASSERT_NE(it, store.all().end());
    // The index is the variant's active kind, so an int that came back as a float is reported as a
    // kind mismatch rather than only as an unequal value.
    EXPECT_EQ(it->second.index(), v.index());
    EXPECT_EQ(it->second, v);
  }
  EXPECT_TRUE(std::isnan(store.getFloat("nan")));
  EXPECT_EQ(store.getInt("nan"), 0);
  // The extra one is the "nan" key; a larger count would mean the store exposes keys nobody wrote.
  EXPECT_EQ(store.all().size(), values.size() + 1);
}

TEST(PreferenceStore, RewriteChangesTypeAndAbsentKeysReadZero) {
  TempDir dir;
  {
    PreferenceStore store(dir.path());
    EXPECT_FALSE(store.hasKey("Score"));
    EXPECT_EQ(store.getInt("Score"), 0);
    EXPECT_EQ(store.getFloat("Score"), 0.0f);

    store.setInt("flag", 0);  // a flag written with 0 still counts as present
    store.setInt("speed", 3);
    // "speed" goes from int to float and "rank" from float to int, so both directions of a type
    // change are checked after reopening.
    store.setFloat("speed", 2.9f);
    store.setFloat("rank", -2.9f);
    store.setInt("rank", 600);
    store.setFloat("far", 1e20f);
  }
  PreferenceStore store(dir.path());
  EXPECT_TRUE(store.hasKey("flag"));
  EXPECT_TRUE(std::holds_alternative<float>(store.all().find("speed")->second));
  EXPECT_EQ(store.getFloat("speed"), 2.9f);
  EXPECT_EQ(store.getInt("speed"), 2);  // truncated toward zero
  EXPECT_TRUE(std::holds_alternative<std::int32_t>(store.all().find("rank")->second));
  EXPECT_EQ(store.getInt("rank"), 600);
  EXPECT_EQ(store.getFloat("rank"), 600.0f);
  EXPECT_EQ(store.getInt("far"), INT32_MAX);  // saturates instead of undefined overflow
  store.setFloat("neg", -2.9f);
  // Truncation gives -2 where rounding down would give -3, so a negative value is needed to tell
  // the two apart.
  EXPECT_EQ(store.getInt("neg"), -2);
}

// A child writes keys and reports each write that returned; it is killed mid-run. Every reported write
// must be there afterwards, and the save must open cleanly.
TEST(PreferenceStore, KilledProcessLosesNoReturnedWrite) {
  TempDir dir;
  constexpr int kWrites = 2000;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    // The child leaves through _exit on every path, so it never returns into the test framework it
    // inherited from the fork or runs the parent's exit handlers.
    try {
      PreferenceStore store(dir.path());
      for (int i = 0; i < kWrites; ++i) {
        // The index is sent only after setInt returns, so each index in the pipe stands for a
        // finished write. The value i * 7 + 1 is never 0, which keeps it distinct from what an
        // absent key reads as.
        store.setInt("key" + std::to_string(i), i * 7 + 1);
        if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(3);
      }
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  ::close(fds[1]);

  // Kill somewhere in the middle; the clock varies the moment from run to run.
  const int killAfter =
      200 + static_cast<int>(std::chrono::steady_clock::now().time_since_epoch().count() % 1200);
  std::vector<int> reported;
  int index = 0;
  // Stops early if the pipe reaches end of file, which happens when the child ends and no write
  // end is left open.
  while (static_cast<int>(reported.size()) < killAfter && ::read(fds[0], &index, sizeof index) == sizeof index)
    reported.push_back(index);
  ::kill(child, SIGKILL);
  // Waiting comes before the final drain: once the child is dead no more reports can arrive, yet
  // those already in the pipe remain readable. The loop after it collects them until end of file.
  int status = 0;
  ::waitpid(child, &status, 0);
  while (::read(fds[0], &index, sizeof index) == sizeof index) reported.push_back(index);
  ::close(fds[0]);
  // A child that exited by itself gives a status of code 2 for an exception or 3 for a failed pipe
  // write, and then the run proves nothing about being killed.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended before it was killed, status " << status;
  ASSERT_GE(reported.size(), 200u);

  PreferenceStore store(dir.path());
  EXPECT_TRUE(store.recoveryMessage().empty()) << store.recoveryMessage();
  for (int i : reported) {
    std::string key = "key" + std::to_string(i);
    ASSERT_TRUE(store.hasKey(key)) << key << " was reported written but is missing";
    ASSERT_EQ(store.getInt(key), i * 7 + 1);
  }
}

// "prefs.sqlite3.unreadable-YYYYMMDD-HHMMSS"
bool isDatedName(const std::string& name) {
  const std::string prefix = "prefs.sqlite3.unreadable-";
  const std::string pattern = "dddddddd-dddddd";
  // The length check comes first, so the loop can index the name without running past its end, and
  // a name with "-wal" appended is rejected.
  if (name.size() != prefix.size() + pattern.size() || name.rfind(prefix, 0) != 0) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = name[prefix.size() + i];
    // A 'd' accepts any digit and other pattern characters must match exactly, so
    // "20240501-100000" passes, as would an impossible month such as 99. The cast matters because
    // isdigit is undefined for negative char values.
    if (pattern[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != pattern[i]) return false;
  }
  return true;
}

// One way to spoil a save. The function gets an empty folder and must leave a prefs.sqlite3 in it;
// the name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct DamagedSave {
  const char* name;
  void (*damage)(const fs::path& dir);
};
// Test listings show the case's name, not the bytes of the record.
void PrintTo(const DamagedSave& d, std::ostream* os) { *os << d.name; }

void garbageWithLog(const fs::path& dir) {
  writeBytes(dir / "prefs.sqlite3", std::string("this is not a database at all, just bytes\n") +
                                        std::string(5000, '\x7f'));
  writeBytes(dir / "prefs.sqlite3-wal", "not a log either");
}

void truncatedDatabase(const fs::path& dir) {
  {
    PreferenceStore store(dir);
    for (int i = 0; i < 3000; ++i) store.setInt("filler-key-number-" + std::to_string(i), i);
  }
  const fs::path db = dir / "prefs.sqlite3";
  // SQLite removes the log when the last connection closes cleanly. With a log still there, part
  // of the data would lie outside the file being cut. A failed ASSERT returns only from this
  // helper, not from the test that called it.
  ASSERT_FALSE(fs::exists(dir / "prefs.sqlite3-wal")) << "expected a checkpointed save after close";
  // The many filler rows make the file span many pages, so half of it keeps a valid header at the
  // front while later pages are gone.
  fs::resize_file(db, fs::file_size(db) / 2);
}

// The contents stay perfectly readable here; only the raised version number must make the store
// set the file aside.
void newerFormat(const fs::path& dir) {
  { PreferenceStore store(dir); store.setInt("Score", 5); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "prefs.sqlite3").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

class DamagedSaveTest : public ::testing::TestWithParam<DamagedSave> {};

TEST_P(DamagedSaveTest, IsMovedAsideAndAFreshStoreStarts) {
  TempDir dir;
  GetParam().damage(dir.path());
  // Fatal failures inside the damage function do not stop this body, so it has to check for them
  // itself.
  if (HasFatalFailure()) return;
  // The bytes are taken before the store opens, since opening moves the file away and puts a new
  // one under the same name.
  const std::string original = readBytes(dir.path() / "prefs.sqlite3");
  const bool hadLog = fs::exists(dir.path() / "prefs.sqlite3-wal");
  const std::string originalLog = hadLog ? readBytes(dir.path() / "prefs.sqlite3-wal") : "";
  {
    PreferenceStore store(dir.path());
    EXPECT_TRUE(store.all().empty());
    store.setInt("Score", 50);

    auto moved = filesStartingWith(dir.path(), "prefs.sqlite3.unreadable-");
    // The log's name is the database's name plus "-wal", and a prefix sorts before the longer
    // string, so the front entry is the database.
    std::sort(moved.begin(), moved.end());
    ASSERT_FALSE(moved.empty());
    const fs::path aside = moved.front();
    EXPECT_TRUE(isDatedName(aside.filename().string())) << aside;
    // Compared after the new store has already written "Score", so this also shows that the write
    // did not reach the file set aside.
    EXPECT_EQ(readBytes(aside), original);
    if (hadLog) {
      EXPECT_EQ(readBytes(aside.string() + "-wal"), originalLog);
    }
    EXPECT_NE(store.recoveryMessage().find(aside.string()), std::string::npos) << store.recoveryMessage();
  }
  PreferenceStore reopened(dir.path());
  // The recovery is reported only by the store that performed it; the next open finds an ordinary
  // save.
  EXPECT_TRUE(reopened.recoveryMessage().empty());
  EXPECT_EQ(reopened.getInt("Score"), 50);
}

// The last argument turns each case into a readable suffix, such as "Garbage", in place of a bare
// index.
INSTANTIATE_TEST_SUITE_P(Saves, DamagedSaveTest,
                         ::testing::Values(DamagedSave{"Garbage", garbageWithLog},
                                           DamagedSave{"Truncated", truncatedDatabase},
                                           DamagedSave{"NewerFormat", newerFormat}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(PreferenceStore, UnusableFolderThrowsAndTouchesNothing) {
  TempDir dir;
  const fs::path file = dir.path() / "occupied";
  writeBytes(file, "a regular file");
  // The last one fails only after two folders were made, which must be taken back.
  const fs::path tooLong = dir.path() / "made" / "also-made" / std::string(300, 'x');
  // The cases are a parent that is a regular file, the same one level deeper, the file itself as
  // the folder, and a name of 300 characters, beyond the usual limit of 255.
  for (const fs::path& saveDir : {file / "brewgrove", file / "deep" / "brewgrove", file, tooLong}) {
    SCOPED_TRACE(saveDir);
    try {
      PreferenceStore store(saveDir);
      ADD_FAILURE() << "opened a store in an unusable folder";
    } catch (const StoreError& e) {
      EXPECT_NE(std::string(e.what()).find(saveDir.string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(readBytes(file), "a regular file");
  }
  // The only entry left must be "occupied"; a leftover "made" folder would bring the count to 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(PreferenceStore, DefaultSaveDirFollowsXdgDataHome) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  // The values are copied because setenv may invalidate pointers returned by getenv. The pointers
  // are kept only for their null check, which tells an unset variable from an empty one when
  // restoring.
  const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
  ::setenv("HOME", "/home/player", 1);
  ::setenv("XDG_DATA_HOME", "/data/xdg", 1);
  // These checks use EXPECT, not ASSERT, since an early return would skip the restore and leave
  // later tests with a changed environment.
  EXPECT_EQ(PreferenceStore::defaultSaveDir(), fs::path("/data/xdg/brewgrove"));
  ::setenv("XDG_DATA_HOME", "", 1);
  EXPECT_EQ(PreferenceStore::defaultSaveDir(), fs::path("/home/player/.local/share/brewgrove"));
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(PreferenceStore::defaultSaveDir(), fs::path("/home/player/.local/share/brewgrove"));
  oldXdg ? ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
  oldHome ? ::setenv("HOME", savedHome.c_str(), 1) : ::unsetenv("HOME");
}

TEST(OutboxAnalytics, EventsPersistInOrderWithTheirArgKinds) {
  TempDir dir;
  // Covers a whole-numbered float, which must not come back as the int 1, an int beside a float,
  // and an event with no arguments.
  const std::vector<AnalyticsEvent> events = {
      {"design", {std::string("save_name : raf1"), 1.0f}},
      {"resource", {std::string("Money"), 25, 0.1f}},
      {"progression", {}},
  };
  {
    PreferenceStore store(dir.path());
    OutboxAnalytics analytics(store);
    for (const auto& e : events) analytics.send(e);
    ASSERT_EQ(analytics.sent().size(), events.size());
    EXPECT_EQ(analytics.sent()[1].args, events[1].args);
  }
  PreferenceStore store(dir.path());
  OutboxAnalytics analytics(store);
  // This sender has sent nothing itself, so the rows can come only from the saved store.
  std::vector<AnalyticsEvent> rows = analytics.outbox();
  ASSERT_EQ(rows.size(), events.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].event, events[i].event);
    EXPECT_EQ(rows[i].args, events[i].args);  // variant equality also compares the kind
  }
}

TEST(PreferenceStore, ASaveOfTheFirstFormatIsUpgradedWithNothingLost) {
  TempDir dir;
  sqlite3* db = nullptr;
  // The old layout is built with plain SQLite, because the store itself would create the current
  // one.
  ASSERT_EQ(sqlite3_open((dir.path() / "prefs.sqlite3").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA journal_mode=WAL;"
                         "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, ivalue INTEGER,"
                         " fvalue REAL);"
                         "CREATE TABLE analytics_outbox(id INTEGER PRIMARY KEY AUTOINCREMENT, event TEXT NOT NULL,"
                         " args TEXT NOT NULL, created TEXT NOT NULL);"
                         "INSERT INTO prefs VALUES('Score', 0, 120, NULL);"
                         "INSERT INTO analytics_outbox(event, args, created)"
                         " VALUES('design', '[\"save_name : raf1\",1.0]', '2024-05-01T10:00:00.000Z');"
                         "PRAGMA user_version = 1;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Closing first leaves the store as the only connection when it upgrades the file.
  sqlite3_close(db);
  {
    PreferenceStore store(dir.path());
    EXPECT_TRUE(store.recoveryMessage().empty()) << store.recoveryMessage();
    EXPECT_EQ(store.getInt("Score"), 120);
    OutboxAnalytics analytics(store);
    ASSERT_EQ(analytics.outbox().size(), 1u);
    EXPECT_EQ(analytics.dropped(), 0);
    analytics.send({"progression", {std::string("complete"), std::string("save_name : raf2"), 1}});
  }
  PreferenceStore store(dir.path());
  EXPECT_TRUE(store.recoveryMessage().empty()) << store.recoveryMessage();
  // One event from the old file plus one sent after the upgrade gives 2, so the upgraded outbox
  // both keeps and accepts rows.
  EXPECT_EQ(OutboxAnalytics(store).outbox().size(), 2u);
}

TEST(Random, SameSeedDrawsTheSameNumbers) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    int x = a.range(0, 1000000);
    // Both generators must make the same calls in the same order, since each draw moves the state
    // on.
    ASSERT_EQ(x, b.range(0, 1000000));
    differs |= x != c.range(0, 1000000);
    ASSERT_EQ(a.range(-5.0f, 5.0f), b.range(-5.0f, 5.0f));
  }
  EXPECT_TRUE(differs);
  a.reseed(7);
  b.reseed(7);
  EXPECT_EQ(a.value(), b.value());
}

// Pinned draws: a replay recorded on one machine must play the same on every other.
TEST(Random, DrawsAreFixedForAGivenSeed) {
  Random r(2024);
  std::vector<int> ints;
  // The floats below come from the same generator after these six draws, so the order of the two
  // loops is part of the pinned result.
  for (int i = 0; i < 6; ++i) ints.push_back(r.range(0, 100));
  std::vector<float> floats;
  for (int i = 0; i < 3; ++i) floats.push_back(r.range(-1.0f, 1.0f));
  EXPECT_EQ(ints, (std::vector<int>{5, 78, 7, 15, 77, 24}));
  // Exact equality is intended: a difference in the last bit would already make a replay drift.
  EXPECT_EQ(floats, (std::vector<float>{-0.211328477f, -0.485985488f, 0.113570571f}));
}

TEST(Random, IntegerRangeExcludesMaxAndCoversEveryValue) {
  struct Case { int min, max; };
  Random r(1);
  for (Case c : {Case{-3, 4}, Case{0, 1}, Case{10, 12}}) {
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
      int v = r.range(c.min, c.max);
      ASSERT_GE(v, c.min);
      ASSERT_LT(v, c.max);
      seen.insert(v);
    }
    // For -3 to 4 the values are -3 through 3, so 7 distinct ones must turn up; 0 to 1 allows only
    // 0.
    EXPECT_EQ(static_cast<int>(seen.size()), c.max - c.min);
  }
  for (int i = 0; i < 1000; ++i) {
    // The span here is 2^32 - 1, too large for an int, so computing max - min in int would
    // overflow.
    int v = r.range(INT_MIN, INT_MAX);
    ASSERT_LT(v, INT_MAX);
  }
  // An empty or reversed range returns min: 5 to 2 gives 5.
  for (Case c : {Case{5, 5}, Case{5, 2}}) EXPECT_EQ(r.range(c.min, c.max), c.min);
}

// With a span of 3 * 2^29, taking 32 random bits modulo the span would put 3/4 of the draws in the lower
// two thirds instead of 2/3.
TEST(Random, IntegerRangeHasNoModuloBias) {
  Random r(99);
  constexpr int kSpan = 3 << 29;
  constexpr int kDraws = 200000;
  int low = 0;
  // The span is 1610612736, so the limit is 2^30. Dividing before multiplying keeps it in range,
  // as doubling the span first would overflow an int.
  for (int i = 0; i < kDraws; ++i) low += r.range(0, kSpan) < (kSpan / 3) * 2;
  // Random scatter over 200000 draws is about 0.001, so 0.01 leaves ample room while a biased 0.75
  // lies far outside.
  EXPECT_NEAR(static_cast<double>(low) / kDraws, 2.0 / 3.0, 0.01);
}

TEST(Random, FloatRangeStaysWithinBothEnds) {
  struct Case { float min, max; };
  Random r(5);
  // From -3e38 to 3e38 the width exceeds the largest float, so a plain max - min would be
  // infinite. The last pair are neighbouring floats with nothing between them.
  for (Case c : {Case{-2.5f, 7.25f}, Case{0.0f, 1.0f}, Case{-3e38f, 3e38f}, Case{1.0f, 1.0000001f}}) {
    // Each starts at the opposite end, so any draw inside the range can tighten it.
    float lo = c.max, hi = c.min;
    for (int i = 0; i < 5000; ++i) {
      float v = r.range(c.min, c.max);
      ASSERT_GE(v, c.min);
      ASSERT_LE(v, c.max);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    // For the neighbouring pair this holds only if both ends were drawn, so max is reachable here,
    // unlike in the integer range.
    EXPECT_LT(lo, hi);
  }
  for (Case c : {Case{1.0f, 1.0f}, Case{3.0f, -1.0f}}) EXPECT_EQ(r.range(c.min, c.max), c.min);
  for (int i = 0; i < 1000; ++i) {
    float v = r.value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
  }
}

}  // namespace
}  // namespace bg
