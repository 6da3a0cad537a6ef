#include "app/Program.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>

#include "app/GameSession.h"
#include "app/Options.h"
#include "app/Script.h"
#include "app/ScriptPlayer.h"
#include "app/StateDump.h"
#include "app/WindowLoop.h"
#include "platform/data/LoadContext.h"
#include "render/GameWindow.h"

namespace bg {

namespace {

constexpr int kBadInput = 2;

int runHeadless(GameSession& session, const Options& o, const Script* script) {
  const float dt = static_cast<float>(1.0 / o.frameRate);
  long long limit = -1;
  if (o.frames) limit = *o.frames;
  if (o.seconds) limit = static_cast<long long>(std::ceil(*o.seconds * o.frameRate - 1e-6));
  if (limit < 0 && !script) limit = static_cast<long long>(std::ceil(o.frameRate - 1e-6));  // one second
  std::unique_ptr<ScriptPlayer> player;
  if (script) player = std::make_unique<ScriptPlayer>(*script, session);
  session.start();
  for (long long frame = 0;; ++frame) {
    if (limit >= 0 && frame >= limit) break;
    if (limit < 0 && player && player->done()) break;
    session.engine().runFrame(dt);
    if (player) player->afterFrame(dt);
  }
  if (!o.dumpState.empty()) writeStateDump(session, o.dumpState);
  return 0;
}

}  // namespace

int runProgram(int argc, char** argv) {
  Options o;
  CLI::App app{"Brewgrove: gather, brew and sell potions on a small island.\n"
               "Without --headless the game opens a window; see README for the play script language."};
  app.add_flag("--headless", o.headless, "run the frames without a window (tests, scripts, benchmarks)");
  app.add_option("--build", o.buildFile, "build list of scenes (default levels/build.json)");
  app.add_option("--level", o.level, "build index to open (default: where the player left off)");
  app.add_option("--save-dir", o.saveDir, "folder of the saved state (default $XDG_DATA_HOME/brewgrove)");
  app.add_option("--seed", o.seed, "seed of the random source (default 1)");
  app.add_option("--frame-rate", o.frameRate, "frames per second of a headless or scripted run (default 60)")
      ->check(CLI::Range(1.0, 1000.0));
  auto* secs = app.add_option("--seconds", o.seconds, "run this many seconds of frames, then stop")
                   ->check(CLI::NonNegativeNumber);
  auto* frames = app.add_option("--frames", o.frames, "run this many frames, then stop")->check(CLI::NonNegativeNumber);
  secs->excludes(frames);
  app.add_option("--script", o.script, "play script, run from the first frame");
  app.add_option("--dump-state", o.dumpState, "write the state dump to this file at the end");
  app.add_option("--screenshot", o.screenshot, "write a PNG of the last frame to this file and exit (window only)");
  app.add_option("--collector", o.collector.url,
                 "http(s) URL that the analytics events are sent to (default: none, they stay on the device)");
  app.add_option("--collector-retry", o.collector.firstRetry,
                 "seconds before the first retry of a failed send; doubles up to --collector-retry-max (default 2)")
      ->check(CLI::Range(0.001, 86400.0));
  app.add_option("--collector-retry-max", o.collector.maxRetry,
                 "longest wait between sends to a failing collector, in seconds (default 600)")
      ->check(CLI::Range(0.001, 86400.0));
  app.add_option("--collector-timeout", o.collector.requestTimeout,
                 "seconds one send may take before it counts as failed (default 15)")
      ->check(CLI::Range(0.01, 600.0));
  app.add_flag("--gles", o.gles, "window: draw with OpenGL ES 3.0, the phones' graphics API (default desktop OpenGL 3.3)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return kBadInput;
  }

  try {
    // CLI11's range check lets NaN through.
    const CollectorSettings& c = o.collector;
    if (!std::isfinite(c.firstRetry) || !std::isfinite(c.maxRetry) || !std::isfinite(c.requestTimeout))
      throw UsageError("--collector-retry, --collector-retry-max and --collector-timeout take a number of seconds");
    if (c.maxRetry < c.firstRetry) throw UsageError("--collector-retry-max must not be below --collector-retry");
    if (o.headless && !o.screenshot.empty()) throw UsageError("--screenshot needs the window (drop --headless)");
    if (o.headless && o.gles) throw UsageError("--gles needs the window (drop --headless)");
    std::unique_ptr<Script> script;
    if (!o.script.empty()) script = std::make_unique<Script>(Script::load(o.script));
    if (!o.headless && !windowAvailable()) {
      std::fprintf(stderr,
                   "brewgrove: no display to open a window on.\n"
                   "Run `brewgrove --headless` to play without a window (see --help), or start it under a display.\n");
      return kBadInput;
    }
    GameSession session(o, o.headless ? std::make_unique<RecordingVibration>() : makeDeviceVibration());
    if (!session.prefs().recoveryMessage().empty())
      std::fprintf(stderr, "brewgrove: %s\n", session.prefs().recoveryMessage().c_str());
    if (o.headless) return runHeadless(session, o, script.get());
    return runWindow(session, o, script.get());
  } catch (const LoadError& e) {
    std::fprintf(stderr, "brewgrove: refused level file %s\n", e.what());
  } catch (const ScriptError& e) {
    std::fprintf(stderr, "brewgrove: script error: %s\n", e.what());
  } catch (const StoreError& e) {
    std::fprintf(stderr, "brewgrove: saved state: %s\n", e.what());
  } catch (const UsageError& e) {
    std::fprintf(stderr, "brewgrove: %s\n", e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brewgrove: %s\n", e.what());
    return 1;
  }
  return kBadInput;
}

}  // namespace bg
