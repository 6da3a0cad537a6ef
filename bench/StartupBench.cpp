// What it costs to start: the real program, headless, from process start to its first frame (and out
// again), once per scene of the build, cold (an empty cache folder: every navigation mesh is built)
// and warm (the meshes of an earlier start kept there); and the level files' load alone, as the
// program does it (read, parse, and every scene and template built once and thrown away).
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

/// A folder of its own for the benchmark run, gone when the program ends.
struct BenchDir {
  fs::path path;
  explicit BenchDir(const std::string& what)
      : path(fs::temp_directory_path() / ("brewgrove-bench-" + what + "-" + std::to_string(::getpid()))) {
    fs::create_directories(path);
  }
  ~BenchDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

/// Runs the program with `args` and XDG_CACHE_HOME=`cacheHome`, its output dropped; returns its exit
/// status (-1 if it did not exit).
int runProgram(const std::vector<std::string>& args, const fs::path& cacheHome) {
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
  std::vector<std::string> env = {"XDG_CACHE_HOME=" + cacheHome.string()};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("XDG_CACHE_HOME=", 0) != 0) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &io, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&io);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// range(0): the scene; range(1): 1 for a warm cache (filled by one start before the timed ones), 0
// for a cold one (emptied before each start, outside the time).
void BM_StartToFirstFrameHeadless(benchmark::State& state) {
  static BenchDir save("start");
  static BenchDir cache("cache");
  const bool warm = state.range(1) != 0;
  const std::vector<std::string> args = {"--headless", "--level", std::to_string(state.range(0)), "--frames", "1",
                                         "--save-dir", save.path.string()};
  auto empty = [] {
    std::error_code ec;
    fs::remove_all(cache.path / "brewgrove", ec);
  };
  empty();
  if (warm && runProgram(args, cache.path) != 0) {
    state.SkipWithError("the program failed to start");
    return;
  }
  for (auto _ : state) {
    if (!warm) empty();
    const auto start = std::chrono::steady_clock::now();
    const int status = runProgram(args, cache.path);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (status != 0) {
      state.SkipWithError(("the program exited with " + std::to_string(status)).c_str());
      break;
    }
    state.SetIterationTime(took.count());
  }
}
BENCHMARK(BM_StartToFirstFrameHeadless)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"", "warm"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
