// A real headless game, playing, loading scenes and saving, is killed at random moments many times over
// on one save. After every kill the save opens cleanly, nothing is moved aside as unreadable, and no
// saved counter has gone back.
#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "platform/services/PreferenceStore.h"
#include "support/TempDir.h"

extern char** environ;

namespace bg {
namespace {

namespace fs = std::filesystem;

pid_t spawnQuietly(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

TEST(KilledGame, TheSaveSurvivesEveryKillAndNoCounterGoesBack) {
  test::TempDir dir;
  const fs::path save = dir / "save";
  {
    // Money, gathering, finished levels and scene loads, over and over: saves at every moment.
    std::ofstream s(dir / "play.txt");
    for (int i = 0; i < 3000; ++i) {
      s << "stick " << (i % 2 ? "1 0.3" : "-0.4 -1") << "\nframes 3\n";
      s << "call UIManager UIManager.ScoreAdd 1\nframes 1\ncall UIManager UIManager.ScoreAdd 2\nframes 2\n";
      if (i % 5 == 4) s << "call UIManager UIManager.LevelCompleted\nframes 1\ncall UIManager UIManager.NextLevel\n";
    }
  }
  const std::vector<std::string> args = {BREWGROVE_BINARY, "--headless", "--script", (dir / "play.txt").string(),
                                         "--save-dir", save.string()};
  const char* counters[] = {"Score", "Level", "LoopCount", "woodCount", "flowerCount", "mushroomCount"};
  std::map<std::string, int> last;
  std::mt19937 rng(20240611);  // the moments differ from kill to kill, and from this run to the next never
  int killed = 0;
  for (int round = 0; round < 30; ++round) {
    const pid_t pid = spawnQuietly(args);
    ASSERT_GT(pid, 0);
    int status = 0;
    bool ended = false;
    // Most kills land while the game plays, timed from the moment its save is open (start-up takes
    // longer on a loaded machine or under a sanitizer); every fifth lands during start-up.
    if (round % 5 != 0) {
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!fs::exists(save / "prefs.sqlite3-wal") && std::chrono::steady_clock::now() < giveUp && !ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
      }
    }
    if (!ended) {
      std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 600));
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    if (WIFSIGNALED(status)) ++killed;
    else ASSERT_EQ(WEXITSTATUS(status), 0) << "round " << round;

    PreferenceStore store(save);
    ASSERT_TRUE(store.recoveryMessage().empty()) << "round " << round << ": " << store.recoveryMessage();
    EXPECT_TRUE(store.valueWarnings().empty()) << "round " << round;
    for (const auto& e : fs::directory_iterator(save))
      ASSERT_EQ(e.path().filename().string().find("unreadable"), std::string::npos) << e.path();
    for (const char* key : counters) {
      const int now = store.getInt(key);
      EXPECT_GE(now, last[key]) << key << " went back in round " << round;
      last[key] = now;
    }
  }
  EXPECT_GE(killed, 20);  // the kills really landed while the game ran
  EXPECT_GT(last["Score"], 50);
  EXPECT_GT(last["Level"], 0);
}

}  // namespace
}  // namespace bg
