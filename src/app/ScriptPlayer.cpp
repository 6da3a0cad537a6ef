/*
 * Carries out a parsed script between the frames of a live session. afterFrame first works off a
 * pending wait, then executes commands one after another until one sets a new wait or the list
 * ends. A command that cannot be done throws a ScriptError with its script line, which leaves the
 * frame loop.
 */
#include "app/ScriptPlayer.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "app/GameSession.h"
#include "app/StateDump.h"
#include "platform/core/Engine.h"
#include "platform/data/MethodTable.h"
#include "platform/ui/EventSystem.h"

namespace bg {

namespace {

// Resident memory of this process in bytes, from /proc (0 where there is none).
long long residentBytes() {
  // The first two fields of statm are total and resident size, counted in pages, hence the
  // multiplication by the page size.
  std::ifstream statm("/proc/self/statm");
  long long size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return resident * ::sysconf(_SC_PAGESIZE);
}

}  // namespace

void ScriptPlayer::fail(const ScriptCommand& c, const std::string& why) const {
  throw ScriptError(script_.name() + ":" + std::to_string(c.line) + ": " + why);
}

void ScriptPlayer::afterFrame(float dt) {
  // The frame that brings the count to 0 goes on to the commands. After `frames 3` the next two
  // frames return here (3 to 2, 2 to 1) and the third continues.
  if (waitFrames_ > 0 && --waitFrames_ > 0) return;
  if (waitSeconds_ > 0) {
    waited_ += dt;
    // The slack keeps a sum of frame times that rounding left just short of the target from
    // costing one more frame.
    if (waited_ + 1e-6 < waitSeconds_) return;
    waitSeconds_ = 0;
  }
  // Commands that set no wait all run in the same gap between two frames. A wait ends the loop, so
  // the two kinds are never pending together.
  while (next_ < script_.commands().size() && waitFrames_ == 0 && waitSeconds_ <= 0) {
    execute(script_.commands()[next_++]);
  }
}

void ScriptPlayer::execute(const ScriptCommand& c) {
  Engine& e = session_.engine();
  // Looked up when the command runs, so it can find objects that were created during play.
  auto object = [&]() -> GameObject& {
    GameObject* o = e.find(c.path);
    if (!o) fail(c, "no object at \"" + c.path + "\" (or the name is not unique)");
    return *o;
  };
  switch (c.kind) {
    case ScriptCommand::Kind::Wait:
      waitSeconds_ = c.number;
      waited_ = 0;
      break;
    case ScriptCommand::Kind::Frames:
      waitFrames_ = c.count;
      break;
    case ScriptCommand::Kind::Stick:
      e.input().setAxes(AxisSource::Script, {c.x, c.y});
      break;
    case ScriptCommand::Kind::Teleport:
      object().setPosition({c.x, c.y, c.z});
      break;
    case ScriptCommand::Kind::Turn:
      object().setLocalEulerAngles({c.x, c.y, c.z});
      break;
    case ScriptCommand::Kind::Call: {
      GameObject& o = object();
      Component* comp = o.getByName(c.type);
      if (!comp) fail(c, "\"" + c.path + "\" has no " + c.type + " component");
      c.entry->call(*comp, c.arg);
      break;
    }
    case ScriptCommand::Kind::Tap: {
      GameObject& o = object();
      EventSystem* es = EventSystem::of(e);
      if (!es) fail(c, "the scene has no pointer event system");
      es->tap(o);
      break;
    }
    case ScriptCommand::Kind::Load:
      // Compared as long long before the cast below, so a huge index is refused, not cut down to a
      // valid one.
      if (c.count >= e.sceneCount())
        fail(c, "build index " + std::to_string(c.count) + " does not exist (the build has " +
                    std::to_string(e.sceneCount()) + " scenes)");
      e.loadScene(static_cast<int>(c.count));
      break;
    case ScriptCommand::Kind::Dump:
      writeStateDump(session_, c.path);
      break;
    case ScriptCommand::Kind::Stats:
      // One line a tool can split on spaces; the soak run reads it.
      std::printf("stats: time %.1f s, frame %llu, objects %zu, routines %zu, resident %.1f MiB\n", e.time().time,
                  static_cast<unsigned long long>(e.time().frameCount), e.objectCount(), e.routineCount(),
                  static_cast<double>(residentBytes()) / (1024.0 * 1024.0));
      // Stdout is block buffered when it goes to a pipe; without the flush a reader would get the
      // line late.
      std::fflush(stdout);
      break;
  }
}

}  // namespace bg
