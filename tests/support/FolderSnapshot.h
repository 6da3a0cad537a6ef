// Every file in a folder with its bytes, to show that a refused run touched nothing.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace bg::test {

using FolderSnapshot = std::map<std::string, std::string>;

inline FolderSnapshot snapshot(const std::filesystem::path& dir) {
  FolderSnapshot out;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    out[std::filesystem::relative(e.path(), dir).string()] = {std::istreambuf_iterator<char>(in), {}};
  }
  return out;
}

}  // namespace bg::test
