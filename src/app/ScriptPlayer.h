// Plays a checked Script against a running game: after every frame it runs commands until one that
// waits (wait, frames) or the end.
#pragma once

#include <cstddef>

#include "app/FramePlayer.h"
#include "app/Script.h"

namespace bg {

class GameSession;

class ScriptPlayer : public FramePlayer {
 public:
  ScriptPlayer(const Script& script, GameSession& session) : script_(script), session_(session) {}
  /// Call after each frame with its frame time; throws ScriptError for a command that cannot be done.
  void afterFrame(float dt) override;
  bool done() const override { return next_ >= script_.commands().size() && waitFrames_ == 0 && waitSeconds_ <= 0; }

 private:
  void execute(const ScriptCommand& c);
  [[noreturn]] void fail(const ScriptCommand& c, const std::string& why) const;
  const Script& script_;
  GameSession& session_;
  std::size_t next_ = 0;
  long long waitFrames_ = 0;
  double waitSeconds_ = 0;
  double waited_ = 0;
};

}  // namespace bg
