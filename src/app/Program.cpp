/*
 * Runs the whole program from command line to exit status. runProgram fills an Options from the
 * flags and refuses bad combinations, scripts and output paths first; only then does it build the
 * GameSession, so refused input never reaches a saved game. An optional FramePlayer, either a
 * script or the bot, is then handed with the session to the headless loop or to the window module.
 * Problems found on the way are thrown as exceptions, and the handlers at the end of runProgram
 * turn them into a message on stderr and a status.
 */
#include "app/Program.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>

#include <charconv>

#include <CLI/CLI.hpp>

#include "app/GameSession.h"
#include "app/Options.h"
#include "app/PlayerBot.h"
#include "app/ReadySignal.h"
#include "app/Script.h"
#include "app/ScriptPlayer.h"
#include "app/StateDump.h"
#include "app/WindowModule.h"
#include "platform/services/Vibration.h"
#include "platform/data/BoundedFile.h"
#include "platform/data/Limits.h"
#include "platform/data/LoadContext.h"
#include "platform/nav/NavMesh.h"

namespace bg {

namespace {

// Exit status for what the user can correct: flags, a script, a level file, saved state, or a
// missing display. Status 1 is kept for the rest, such as a window module that does not load or a
// bot log that cannot be written.
constexpr int kBadInput = 2;

// Limits go into help and error texts, where a stream's six significant digits would turn 2000000
// into 2e+06. Whole values below 1e15 therefore go through long long, a cast the size test keeps
// in range; fractions and infinities take the stream.
std::string numberText(double x) {
  if (x == std::floor(x) && std::abs(x) < 1e15) return std::to_string(static_cast<long long>(x));
  std::ostringstream ss;
  ss << x;
  return ss.str();
}

// Checks on the flag's text, before CLI11 converts it: a conversion alone takes "nan", wraps "-1" into
// an unsigned seed and lets 1e300 seconds overflow the frame count.
CLI::Validator decimalIn(double lo, double hi) {
  // CLI11 reads an empty string from a validator as acceptance and any other text as the error to
  // show. The bounds are captured by value because the validator outlives this call.
  return CLI::Validator(
      [lo, hi](std::string& s) -> std::string {
        double v = 0;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        // from_chars stops at the first character it cannot use, so "60fps" parses as 60 with the
        // pointer left at "f"; comparing it with the end refuses that. The isfinite test is needed
        // because from_chars reads "nan" and a NaN is neither below lo nor above hi.
        if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v) || v < lo || v > hi)
          return "expected a number from " + numberText(lo) + " to " + numberText(hi) + ", not \"" + s + "\"";
        return "";
      },
      "NUMBER in [" + numberText(lo) + ", " + numberText(hi) + "]");
}

CLI::Validator wholeIn(unsigned long long hi) {
  return CLI::Validator(
      [hi](std::string& s) -> std::string {
        unsigned long long v = 0;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        // With hi at UINT64_MAX the last test can never fail a value; a number too large for 64
        // bits is caught by r.ec instead.
        if (s.empty() || s[0] == '-' || s[0] == '+' || r.ec != std::errc() || r.ptr != s.data() + s.size() || v > hi)
          return "expected a whole number from 0 to " + std::to_string(hi) + ", not \"" + s + "\"";
        return "";
      },
      "N in [0, " + std::to_string(hi) + "]");
}

// Every file the run will write is checked before play, so a path that cannot be written is refused
// at once instead of failing after the whole run has played.
void checkOutputs(const Options& o, const Script* script) {
  // An empty answer from outputPathProblem means the path will do. The prefix names the flag or
  // the script line the path came from, so the user knows which one to change.
  auto check = [](const std::string& where, const std::string& what, const std::string& path) {
    const std::string why = outputPathProblem(path);
    if (!why.empty()) throw UsageError(where + "cannot write " + what + " to " + path + ": " + why);
  };
  if (!o.dumpState.empty()) check("--dump-state: ", "the state dump", o.dumpState);
  if (!o.screenshot.empty()) check("--screenshot: ", "the screenshot", o.screenshot);
  if (!o.autoplayLog.empty()) check("--autoplay-log: ", "the bot's log", o.autoplayLog);
  if (!script) return;
  for (const auto& c : script->commands()) {
    // The path field holds an output file only for Dump; for other commands it names an object in
    // the scene.
    if (c.kind == ScriptCommand::Kind::Dump)
      check(script->name() + ":" + std::to_string(c.line) + ": ", "the state dump", c.path);
  }
}

int runHeadless(GameSession& session, const Options& o, FramePlayer* player, ReadySignal& ready) {
  // The step is fixed for the whole run, so game time per frame does not depend on how fast the
  // machine is.
  const float dt = static_cast<float>(1.0 / o.frameRate);
  // -1 stands for no limit, while 0 is a real limit: the loop then ends before its first frame and
  // the state dump is still written.
  long long limit = -1;
  if (o.frames) limit = *o.frames;
  // Part frames round up, so 0.25 s at 30 frames per second gives 7.5 and runs 8. The 1e-6 absorbs
  // rounding in the product: 0.07 s at 100 can come out as 7.000000000000001, which would
  // otherwise cost an eighth frame.
  if (o.seconds) limit = static_cast<long long>(std::ceil(*o.seconds * o.frameRate - 1e-6));
  if (limit < 0 && o.autoplay && o.autoplayLevels > 0)  // a bot that never gets there still stops
    limit = static_cast<long long>(std::ceil(o.autoplayLevels * PlayerBot::kMaxLevelTime * o.frameRate));
  // Reached without --frames or --seconds. A script alone keeps -1 and ends through done(); with
  // no player, or a bot without a level count, nothing else would end the loop.
  if (limit < 0 && (!player || o.autoplay)) limit = static_cast<long long>(std::ceil(o.frameRate - 1e-6));  // one second
  session.start();
  for (long long frame = 0;; ++frame) {
    if (limit >= 0 && frame >= limit) break;
    // Tested before the frame, so an empty script plays no frame at all, and no extra frame
    // follows the one after which the last command ran.
    if (player && player->done()) break;
    session.engine().runFrame(dt);
    // Told before afterFrame, so the launcher hears of the first frame before any script command
    // has run.
    if (frame == 0) ready.tell();
    if (player) player->afterFrame(dt);
  }
  // Skipped when a frame or a command throws: the dump describes only a run that came to its end.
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
  app.add_option("--seed", o.seed, "seed of the random source (default 1)")->check(wholeIn(UINT64_MAX));
  app.add_option("--frame-rate", o.frameRate, "frames per second of a headless or scripted run (default 60)")
      ->check(decimalIn(limits::kMinFrameRate, limits::kMaxFrameRate));
  auto* secs = app.add_option("--seconds", o.seconds, "run this many seconds of frames, then stop")
                   ->check(decimalIn(0, limits::kRunSeconds));
  auto* frames = app.add_option("--frames", o.frames, "run this many frames, then stop")
                     ->check(wholeIn(static_cast<unsigned long long>(limits::kRunFrames)));
  // runHeadless would let --seconds override --frames without a word, so giving both is refused
  // here.
  secs->excludes(frames);
  auto* scriptFlag = app.add_option("--script", o.script, "play script, run from the first frame");
  auto* autoplay = app.add_flag("--autoplay", o.autoplay, "the player bot plays from wherever the save stands");
  // There is one player slot below, and the bot would replace the script player in it.
  autoplay->excludes(scriptFlag);
  app.add_option("--autoplay-log", o.autoplayLog, "with --autoplay: write the bot's log of events (JSON) here at the end")
      ->needs(autoplay);
  app.add_option("--autoplay-levels", o.autoplayLevels, "with --autoplay: stop once the bot has ended this many levels")
      ->check(CLI::Range(1, 1000))
      ->needs(autoplay);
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
    // Has to follow the finite check, since a comparison with NaN is false and would pass. Equal
    // values are accepted and give a constant wait.
    if (c.maxRetry < c.firstRetry) throw UsageError("--collector-retry-max must not be below --collector-retry");
    if (o.headless && !o.screenshot.empty()) throw UsageError("--screenshot needs the window (drop --headless)");
    if (o.headless && o.gles) throw UsageError("--gles needs the window (drop --headless)");
    // Built navigation meshes are kept between runs: Recast takes most of a start otherwise.
    NavMesh::setCacheDir(NavMesh::defaultCacheDir());
    // The descriptor is owned from here on, so a later return or throw closes it unwritten and the
    // launcher sees the end of the pipe instead of waiting on.
    ReadySignal ready = ReadySignal::fromEnvironment();
    // Declared before the session and the player because ScriptPlayer keeps a reference to it;
    // locals are destroyed in reverse order, so the script goes last of the three.
    std::unique_ptr<Script> script;
    if (!o.script.empty()) script = std::make_unique<Script>(Script::load(o.script));
    checkOutputs(o, script.get());
    // Stays null in a headless run, so each use below is guarded by o.headless.
    const WindowModule* window = nullptr;
    if (!o.headless) {
      std::string why;
      window = windowModule(why);
      if (!window) {
        std::fprintf(stderr, "brewgrove: cannot load the window: %s\n", why.c_str());
        return 1;
      }
    }
    if (!o.headless && !window->windowAvailable()) {
      std::fprintf(stderr,
                   "brewgrove: no display to open a window on.\n"
                   "Run `brewgrove --headless` to play without a window (see --help), or start it under a display.\n");
      return kBadInput;
    }
    GameSession session(o, o.headless ? std::make_unique<RecordingVibration>() : window->makeDeviceVibration());
    if (!session.prefs().recoveryMessage().empty())
      std::fprintf(stderr, "brewgrove: %s\n", session.prefs().recoveryMessage().c_str());
    for (const auto& w : session.prefs().valueWarnings()) std::fprintf(stderr, "brewgrove: %s\n", w.c_str());
    std::unique_ptr<FramePlayer> player;
    // A second, non-owning pointer to the bot that player owns, kept because the log is written
    // through PlayerBot after the run. It is valid only as long as player holds that object.
    PlayerBot* bot = nullptr;
    if (script) player = std::make_unique<ScriptPlayer>(*script, session);
    if (o.autoplay) {
      auto b = std::make_unique<PlayerBot>(session.engine(), o.autoplayLevels);
      bot = b.get();
      player = std::move(b);
    }
    const int status = o.headless ? runHeadless(session, o, player.get(), ready) : window->runWindow(session, o, player.get());
    // The log is written once the run has returned, whatever its status; if that fails, 1 replaces
    // the status.
    if (bot && !o.autoplayLog.empty() && !bot->writeLog(o.autoplayLog, o.seed, o.frameRate)) {
      std::fprintf(stderr, "brewgrove: cannot write the bot's log to %s\n", o.autoplayLog.c_str());
      return 1;
    }
    return status;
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
