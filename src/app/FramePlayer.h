// Whatever plays the game after each frame in the program's loops: a play script or the player bot.
#pragma once

namespace bg {

class FramePlayer {
 public:
  virtual ~FramePlayer() = default;
  /// Call after each frame with its frame time (s).
  virtual void afterFrame(float dt) = 0;
  /// Whether there is nothing left to play (a run without a limit stops then).
  virtual bool done() const = 0;
};

}  // namespace bg
