#include "platform/data/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace bg {

std::optional<std::string> readBoundedFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& why) {
  // O_NONBLOCK so that opening a FIFO returns at once instead of waiting for a writer; the type is then
  // checked on the open descriptor, so the file cannot be swapped between the check and the read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  struct FdGuard {
    int fd;
    ~FdGuard() { ::close(fd); }
  } guard{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
    return std::nullopt;
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    why = "larger than the limit of " + std::to_string(maxBytes) + " bytes";
    return std::nullopt;
  }
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      why = std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    // A file that grows while it is read is still held to the limit.
    if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
      why = "larger than the limit of " + std::to_string(maxBytes) + " bytes";
      return std::nullopt;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  why.clear();
  return out;
}

std::string outputPathProblem(const std::filesystem::path& path) {
  if (path.empty()) return "no file name";
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  if (std::filesystem::exists(st)) {
    if (std::filesystem::is_directory(st)) return "it is a folder";
    if (!std::filesystem::is_regular_file(st)) return "it is not a regular file";
    if (::access(path.c_str(), W_OK) != 0) return std::strerror(errno);
  }
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  if (!std::filesystem::is_directory(folder, ec)) return "the folder " + folder.string() + " does not exist";
  // The dump is written through a temporary file beside it and renamed, so the folder must be writable.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return "the folder " + folder.string() + " cannot be written: " + std::strerror(errno);
  return "";
}

}  // namespace bg
