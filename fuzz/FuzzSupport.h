// What the fuzz targets share: a scratch folder for the files an input becomes, in memory where the
// machine offers it (/dev/shm), because every run writes and reads it again.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace bg::fuzz {

inline std::filesystem::path scratchFolder(const char* name) {
  const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : nullptr;
  std::filesystem::path root = base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
  std::filesystem::path dir = root / ("brewgrove-fuzz-" + std::string(name) + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline void writeFile(const std::filesystem::path& p, const void* data, std::size_t size) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The scratch folder goes when the fuzzer ends, however many runs it made.
struct RemoveAtExit {
  std::filesystem::path dir;
  ~RemoveAtExit() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

}  // namespace bg::fuzz
