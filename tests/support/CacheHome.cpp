// The programs the tests start keep their caches in a folder of the test run's own, never in the
// user's: XDG_CACHE_HOME is pointed there before any test runs, and the folder goes at exit.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct CacheHome {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("brewgrove-test-cache-" + std::to_string(::getpid()));
  pid_t owner = ::getpid();  // a forked child that exits normally must not take the folder with it
  CacheHome() {
    std::filesystem::create_directories(path);
    ::setenv("XDG_CACHE_HOME", path.c_str(), 1);
  }
  ~CacheHome() {
    if (::getpid() != owner) return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

const CacheHome kCacheHome;

}  // namespace
