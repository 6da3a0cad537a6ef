// What it costs to start: the real program, headless, from process start to its first frame (and out
// again), once per scene of the build; and the level files' load alone, as the program does it (read,
// parse, and every scene and template built once and thrown away).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"

extern char** environ;

namespace bg {
namespace {

namespace fs = std::filesystem;

const fs::path kLevels = fs::path(BREWGROVE_SOURCE_DIR) / "levels";

/// A save folder of its own for the benchmark run, gone when the program ends.
struct SaveDir {
  fs::path path = fs::temp_directory_path() / ("brewgrove-bench-start-" + std::to_string(::getpid()));
  SaveDir() { fs::create_directories(path); }
  ~SaveDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

/// Runs the program with `args`, its output dropped; returns its exit status (-1 if it did not exit).
int runProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = BREWGROVE_BINARY;
  argv.push_back(program.data());
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&io, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &io, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&io);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_StartToFirstFrameHeadless(benchmark::State& state) {
  static SaveDir save;
  const std::vector<std::string> args = {"--headless", "--level", std::to_string(state.range(0)), "--frames", "1",
                                         "--save-dir", save.path.string()};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int status = runProgram(args);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (status != 0) {
      state.SkipWithError(("the program exited with " + std::to_string(status)).c_str());
      break;
    }
    state.SetIterationTime(took.count());
  }
}
BENCHMARK(BM_StartToFirstFrameHeadless)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LevelFilesLoad(benchmark::State& state) {
  for (auto _ : state) {
    Engine engine;
    JsonSceneSource source(kLevels, kLevels / "build.json");
    source.validate(engine);
    benchmark::DoNotOptimize(source.count());
  }
}
BENCHMARK(BM_LevelFilesLoad)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bg
