// The local collector (scripts/collector) run by a test on the loopback address, and stopped with it;
// what it kept and the requests it answered, read back from its files. Also a bounded wait for things
// that happen on another thread or in another process.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace bg::test {

/// Polls `done` until it holds or `limitS` seconds have passed; whether it held.
inline bool eventually(const std::function<bool()>& done, double limitS = 10.0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitS);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

/// Lines of a JSON-lines file; none when it does not exist.
inline std::vector<nlohmann::json> readJsonLines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(nlohmann::json::parse(line));
  return out;
}

class Collector {
 public:
  /// Starts scripts/collector keeping events in `dir`/events.jsonl, with `flags` (e.g. "--delay 0.5")
  /// on `port` (0: any free port).
  Collector(const std::filesystem::path& dir, std::vector<std::string> flags = {}, int port = 0)
      : out_(dir / "events.jsonl"), log_(dir / "requests.jsonl") {
    std::filesystem::create_directories(dir);
    const std::string script = std::string(BREWGROVE_SOURCE_DIR) + "/scripts/collector";
    std::vector<std::string> args = {"python3", script, "--port", std::to_string(port), "--out", out_.string(),
                                     "--log", log_.string()};
    args.insert(args.end(), flags.begin(), flags.end());
    std::vector<char*> argv;  // made before the fork: the child of a threaded process must not allocate
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::close(fds[0]);
      ::close(fds[1]);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    // The first line names the port it listens on.
    std::string line;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (line.find('\n') == std::string::npos && ::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1) line += c;
    ::close(fds[0]);
    const auto colon = line.rfind(':');
    if (colon != std::string::npos) port_ = std::atoi(line.c_str() + colon + 1);
    if (port_ <= 0) ADD_FAILURE() << "the collector did not start: " << line;
  }
  ~Collector() { stop(); }
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/events"; }
  /// The events kept, in the order they arrived.
  std::vector<nlohmann::json> events() const { return readJsonLines(out_); }
  /// One line per request answered: {"n", "status", "seqs"}, and {"n", "kept"} before a slow answer.
  std::vector<nlohmann::json> requests() const { return readJsonLines(log_); }

 private:
  std::filesystem::path out_;
  std::filesystem::path log_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace bg::test
