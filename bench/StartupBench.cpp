// What it costs to start: the real program, headless, from process start to its first frame (told on
// its ready pipe; the time to its exit rides along as a counter), once per scene of the build, cold
// (an empty cache folder: every navigation mesh is built) and warm (the meshes of an earlier start
// kept there); and the level files' load alone, as the program does it (read, parse, and every scene
// and template built once and thrown away).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

/// One start of the program: how long it took to tell its first frame had run, and to exit.
struct Start {
  int status = -1;          ///< exit status; -1 if it did not exit or never told its first frame
  double toFirstFrame = 0;  ///< s from the spawn to the byte on the ready pipe
  double toExit = 0;        ///< s from the spawn to the exit
};

/// Runs the program with `args` and XDG_CACHE_HOME=`cacheHome`, its output dropped, and a ready pipe
/// (BREWGROVE_READY_FD) on which it tells its first frame.
Start runProgram(const std::vector<std::string>& args, const fs::path& cacheHome) {
  constexpr int kReadyFd = 3;
  Start out;
  std::vector<char*> argv;
  std::string program = BREWGROVE_BINARY;
  argv.push_back(program.data());
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return out;
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&io, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&io, ready[1], kReadyFd);
  std::vector<std::string> env = {"XDG_CACHE_HOME=" + cacheHome.string(),
                                  "BREWGROVE_READY_FD=" + std::to_string(kReadyFd)};
  for (char** e = environ; *e; ++e) {
    const std::string v(*e);
    if (v.rfind("XDG_CACHE_HOME=", 0) != 0 && v.rfind("BREWGROVE_READY_FD=", 0) != 0) env.push_back(v);
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  const int rc = posix_spawn(&pid, program.c_str(), &io, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&io);
  ::close(ready[1]);
  if (rc != 0) {
    ::close(ready[0]);
    return out;
  }
  char byte = 0;
  ssize_t got;
  while ((got = ::read(ready[0], &byte, 1)) < 0 && errno == EINTR) {
  }
  const auto firstFrame = std::chrono::steady_clock::now();
  ::close(ready[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return out;
  const auto exited = std::chrono::steady_clock::now();
  out.toFirstFrame = std::chrono::duration<double>(firstFrame - start).count();
  out.toExit = std::chrono::duration<double>(exited - start).count();
  if (got == 1 && WIFEXITED(status)) out.status = WEXITSTATUS(status);
  return out;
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
  if (warm && runProgram(args, cache.path).status != 0) {
    state.SkipWithError("the program failed to start");
    return;
  }
  double toExit = 0;
  for (auto _ : state) {
    if (!warm) empty();
    const Start s = runProgram(args, cache.path);
    if (s.status != 0) {
      state.SkipWithError(("the program exited with " + std::to_string(s.status)).c_str());
      break;
    }
    state.SetIterationTime(s.toFirstFrame);
    toExit += s.toExit;
  }
  // The exit's teardown (the engine, the store) is outside the start, but tells where a run's end goes.
  state.counters["exit_ms"] = benchmark::Counter(toExit * 1e3, benchmark::Counter::kAvgIterations);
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
