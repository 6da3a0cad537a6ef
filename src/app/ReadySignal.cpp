#include "app/ReadySignal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "app/GameSession.h"

namespace bg {

ReadySignal ReadySignal::fromEnvironment() {
  const char* text = std::getenv(kVariable);
  if (!text) return {};
  const std::string s(text);
  int fd = -1;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), fd);
  const auto bad = [&](const std::string& why) {
    return UsageError(std::string(kVariable) + ": expected the number of a file descriptor open for writing, not \"" +
                      s + "\" (" + why + ")");
  };
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || fd < 0)
    throw bad("not a whole number from 0 to " + std::to_string(INT_MAX));
  // The standard streams are the game's own output: a byte there would be read as something it said.
  if (fd <= STDERR_FILENO) throw bad("0, 1 and 2 are the standard streams");
  const int mode = ::fcntl(fd, F_GETFL);
  if (mode < 0) throw bad("no such open descriptor");
  if ((mode & O_ACCMODE) == O_RDONLY) throw bad("open for reading only");
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return ReadySignal(fd);
}

ReadySignal::~ReadySignal() {
  if (fd_ >= 0) ::close(fd_);
}

void ReadySignal::tell() {
  if (fd_ < 0) return;
  // A write to a pipe nobody reads raises SIGPIPE, which would end the game: it is held back for the
  // write, and one it raised is taken off this thread before the mask is put back.
  sigset_t pipe, old;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &old);
  const char byte = '1';
  ssize_t w;
  while ((w = ::write(fd_, &byte, 1)) < 0 && errno == EINTR) {
  }
  if (w < 0 && errno == EPIPE) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace bg
