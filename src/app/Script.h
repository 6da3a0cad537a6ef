// Play scripts: one command a line, `#` starts a comment.
//
//   wait SECONDS            run frames until SECONDS of frame time have passed
//   frames N                run N frames
//   stick H V               hold the stick at (H, V), each in -1..1, until changed
//   teleport PATH X Y Z     put an object at a world position
//   call PATH Type.Method [ARG]   invoke a registered method (the same registry as level callbacks)
//   tap PATH                click an object's centre through the pointer event system
//   load N                  load build index N
//   dump FILE               write the state dump now
//   stats                   print game time, frame, live objects, routines and resident memory
//
// Paths with spaces are written in double quotes. The whole script is checked before the run starts,
// so a misspelt command never leaves a half-played save behind; what can only be known while playing
// (an object that is not there) stops the run at that line.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/data/Value.h"

namespace bg {

class Engine;
struct MethodEntry;

struct ScriptCommand {
  enum class Kind { Wait, Frames, Stick, Teleport, Turn, Call, Tap, Load, Dump, Stats };
  Kind kind;
  int line = 0;
  double number = 0;       ///< wait seconds
  long long count = 0;     ///< frames, load index
  float x = 0, y = 0, z = 0;
  std::string path;        ///< object path or dump file
  std::string type, method;
  const MethodEntry* entry = nullptr;
  CallArg arg;
};

/// A script error: "FILE:LINE: message".
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Script {
 public:
  /// Reads and checks the script; throws ScriptError naming the line.
  static Script load(const std::string& file);
  static Script parse(const std::string& text, const std::string& name);

  const std::vector<ScriptCommand>& commands() const { return commands_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::vector<ScriptCommand> commands_;
};

}  // namespace bg
