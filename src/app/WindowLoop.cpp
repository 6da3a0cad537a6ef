// The window loop: the same frames as the headless runner, with real frame times, in the window that
// render/ owns.
//
// Each turn: window events go to the input; the frame runs (the renderer draws in its render phase);
// the play script, if any, goes on; the picture goes to the window; then the loop waits out the rest of
// the frame the game asked for (engine.targetFrameRate; no wait when it is 0 or less).
#include "app/WindowLoop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "app/FramePlayer.h"
#include "app/GameSession.h"
#include "app/Options.h"
#include "app/StateDump.h"
#include "render/GameWindow.h"

namespace bg {

namespace {
constexpr float kMaxFrameTime = 0.1f;     // s: a stall (a dragged window, a debugger) is not a leap in time
constexpr double kScreenshotSeconds = 1.0;  // how long a --screenshot run without other limits plays
}  // namespace

int runWindow(GameSession& session, const Options& o, FramePlayer* player) {
  Engine& engine = session.engine();
  GameWindow window(engine, o.gles);

  // The same limits as a headless run: frames, or seconds of frame time; a script alone runs to its
  // end; a screenshot alone is taken after a second; otherwise the window stays until it is closed.
  std::optional<long long> frameLimit = o.frames;
  std::optional<double> secondsLimit = o.seconds;
  if (!frameLimit && !secondsLimit && !player && !o.screenshot.empty()) secondsLimit = kScreenshotSeconds;

  using Clock = std::chrono::steady_clock;
  session.start();
  long long frames = 0;
  double played = 0.0;
  Clock::time_point last = Clock::now();
  Clock::time_point next = last;
  bool firstFrame = true;
  while (true) {
    if (frameLimit && frames >= *frameLimit) break;
    if (secondsLimit && played + 1e-6 >= *secondsLimit) break;
    if (!frameLimit && !secondsLimit && player && player->done()) break;

    if (!window.pollEvents()) break;
    window.readKeyboard();

    const Clock::time_point now = Clock::now();
    float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    if (player) {
      // A scripted run is a recording, not play: it steps the headless runner's fixed frame time, so
      // the same script makes the same pictures (and the same sounds) on every machine and every run.
      dt = static_cast<float>(1.0 / o.frameRate);
    } else if (firstFrame) {
      // Nothing has been timed yet: the first frame is one frame of the rate the game asks for.
      dt = engine.targetFrameRate > 0 ? 1.0f / static_cast<float>(engine.targetFrameRate) : 1.0f / 60.0f;
      firstFrame = false;
    }
    if (!player) dt = std::clamp(dt, 0.0f, kMaxFrameTime);
    engine.runFrame(dt);
    ++frames;
    played += dt;
    if (player) player->afterFrame(dt);
    window.present();

    if (engine.targetFrameRate > 0) {
      const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / engine.targetFrameRate));
      next += period;
      const Clock::time_point t = Clock::now();
      // Fallen more than a frame behind (a slow frame): start counting again rather than rush.
      if (next < t - period) next = t;
      std::this_thread::sleep_until(next);
    } else {
      next = Clock::now();
    }
  }

  int status = 0;
  if (!o.screenshot.empty()) {
    if (window.saveScreenshot(o.screenshot)) {
      std::printf("draw calls: %d\n", window.drawCalls());
      std::printf("gl: %s\n", window.glVersion().c_str());
    }
    else status = 1;
  }
  if (!o.dumpState.empty()) writeStateDump(session, o.dumpState);
  return status;
}

}  // namespace bg
