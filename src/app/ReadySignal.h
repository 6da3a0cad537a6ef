// Telling a launcher that the game is up: with BREWGROVE_READY_FD=N in the environment, the program
// writes one byte to file descriptor N (a pipe the launcher holds the other end of) once the first
// frame of a headless run has run, and closes it (a run that plays no frame closes it unwritten). A
// launcher that times a start, or waits for the game before it drives it, reads that byte instead of
// guessing; the game's teardown at exit is none of its wait. The fd is not passed on to programs the
// game might start.
#pragma once

#include <string>

namespace bg {

class ReadySignal {
 public:
  /// The variable's name.
  static constexpr const char* kVariable = "BREWGROVE_READY_FD";
  /// Reads the variable; nothing to tell when it is unset. Throws UsageError (before anything else is
  /// opened) when it is not the number of an open file descriptor that can be written.
  static ReadySignal fromEnvironment();
  ReadySignal() = default;
  ReadySignal(ReadySignal&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  ReadySignal& operator=(ReadySignal&&) = delete;
  ~ReadySignal();
  /// Writes the byte and closes the descriptor (the first call only). A launcher that has gone away
  /// costs the game nothing: the failed write is dropped, and no SIGPIPE ends the game.
  void tell();

 private:
  explicit ReadySignal(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace bg
