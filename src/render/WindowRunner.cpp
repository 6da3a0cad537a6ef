// The window loop: the same frames as the headless runner, with real frame times, drawn by the
// renderer into a portrait 9:16 picture that is letterboxed when the window has another shape.
//
// Each turn: window events go to the input; the frame runs (the renderer draws in its render phase);
// the play script, if any, goes on; the picture goes to the window; then the loop waits out the rest of
// the frame the game asked for (engine.targetFrameRate; no wait when it is 0 or less). Vertical sync
// is off, as the game asks, so the pacing is ours.
#include "render/WindowRunner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <epoxy/gl.h>

#include "app/GameSession.h"
#include "app/Options.h"
#include "app/Script.h"
#include "app/FramePlayer.h"
#include "app/StateDump.h"
#include "platform/audio/AudioSystem.h"
#include "render/Renderer.h"
#include "render/Screenshot.h"
#include "render/SdlAudio.h"
#include "render/SdlVibration.h"
#include "render/WindowInput.h"

namespace bg {

namespace {

constexpr int kDefaultWidth = 540, kDefaultHeight = 960;
constexpr float kAspect = 9.0f / 16.0f;   // width over height of the game's picture
constexpr float kMaxFrameTime = 0.1f;     // s: a stall (a dragged window, a debugger) is not a leap in time
constexpr double kScreenshotSeconds = 1.0;  // how long a --screenshot run without other limits plays

// SDL's video subsystem, window and GL context for the length of one run: desktop OpenGL 3.3 core,
// or OpenGL ES 3.0 (the phones' API) when asked for or when the desktop context cannot be had.
class WindowSession {
 public:
  explicit WindowSession(bool gles) {
    SDL_SetMainReady();
    // A finger must not also move the mouse, nor the mouse make a finger: each is fed once.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) throw std::runtime_error(std::string("cannot open the display: ") + SDL_GetError());
    std::string why;
    if (!gles) {
      if (open(false, why)) return;
      std::fprintf(stderr, "brewgrove: %s; drawing with OpenGL ES 3.0 instead\n", why.c_str());
      close();
    }
    if (!open(true, why)) {
      close();
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
      throw std::runtime_error(why);
    }
  }
  ~WindowSession() {
    close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;
  SDL_Window* window() const { return window_; }

 private:
  // The window is made anew for each API: the pixel format and the GL library are chosen with it.
  bool open(bool es, std::string& why) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // frames are drawn off screen, with their own depth
    const char* api = es ? "OpenGL ES 3.0" : "OpenGL 3.3 core";
    window_ = SDL_CreateWindow("Brewgrove", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDefaultWidth, kDefaultHeight,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      why = std::string("cannot open a window for ") + api + ": " + SDL_GetError();
      return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      why = std::string("no ") + api + " context: " + SDL_GetError();
      return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    const int version = epoxy_gl_version();
    if (epoxy_is_desktop_gl() == es || version < (es ? 30 : 33)) {
      why = std::string(api) + " is needed; the driver offers " + (epoxy_is_desktop_gl() ? "OpenGL " : "OpenGL ES ") +
            std::to_string(version / 10) + "." + std::to_string(version % 10);
      return false;
    }
    SDL_GL_SetSwapInterval(0);
    return true;
  }
  void close() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};

// The audio back end is the engine's for this run only: it must be let go before it closes.
struct AudioGuard {
  AudioSystem& audio;
  ~AudioGuard() { audio.setBackend(nullptr); }
};

// Where the 9:16 picture sits in the drawable, top-left origin.
struct Letterbox {
  glm::ivec2 drawable{1};
  glm::ivec2 origin{0};
  glm::ivec2 size{1};
};

Letterbox letterbox(SDL_Window* w) {
  Letterbox b;
  SDL_GL_GetDrawableSize(w, &b.drawable.x, &b.drawable.y);
  b.drawable = glm::max(b.drawable, glm::ivec2(1));
  const float dw = static_cast<float>(b.drawable.x), dh = static_cast<float>(b.drawable.y);
  if (dw / dh > kAspect) b.size = {std::max(1, static_cast<int>(std::lround(dh * kAspect))), b.drawable.y};
  else b.size = {b.drawable.x, std::max(1, static_cast<int>(std::lround(dw / kAspect)))};
  b.origin = (b.drawable - b.size) / 2;
  return b;
}

// The renderer draws inside the engine's frame through a hook that refers to this run's locals; the
// hook must be gone before they are, whichever way the run ends.
struct HookGuard {
  Engine& engine;
  ~HookGuard() { engine.renderHook = nullptr; }
};

void present(SDL_Window* w, const Letterbox& box, const Renderer& renderer) {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, box.drawable.x, box.drawable.y);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, renderer.target().resolvedFramebuffer());
  const glm::ivec2 s = renderer.target().size();
  // GL counts rows from the bottom; the letterbox is symmetric, so its bottom margin is its top one.
  const int y0 = box.drawable.y - box.origin.y - box.size.y;
  glBlitFramebuffer(0, 0, s.x, s.y, box.origin.x, y0, box.origin.x + box.size.x, y0 + box.size.y, GL_COLOR_BUFFER_BIT,
                    GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  SDL_GL_SwapWindow(w);
}

bool saveShot(const Renderer& renderer, const std::string& path) {
  std::string error;
  if (!Screenshot::write(renderer.target().resolvedFramebuffer(), renderer.target().size(), path, error)) {
    std::fprintf(stderr, "brewgrove: screenshot %s not written: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool windowAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  if (!((x && *x) || (w && *w))) return false;
  // A display named in the environment may still be gone (a closed X session): ask SDL to open it.
  SDL_SetMainReady();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return true;
}

std::unique_ptr<Vibration> makeDeviceVibration() { return std::make_unique<SdlVibration>(); }

int runWindow(GameSession& session, const Options& o, FramePlayer* player) {
  WindowSession ws(o.gles);
  Engine& engine = session.engine();
  Renderer renderer;
  WindowInput input(engine);
  SdlAudio audio;
  if (!audio.open()) std::fprintf(stderr, "brewgrove: playing without sound: %s\n", audio.error().c_str());
  AudioGuard audioGuard{AudioSystem::of(engine)};
  if (audio.open()) audioGuard.audio.setBackend(&audio);

  Letterbox box = letterbox(ws.window());
  const auto applyLetterbox = [&] {
    box = letterbox(ws.window());
    glm::ivec2 windowSize(1);
    SDL_GetWindowSize(ws.window(), &windowSize.x, &windowSize.y);
    input.setViewport(box.origin, box.size, windowSize, box.drawable);
    engine.input().screenSize = glm::vec2(box.size);
  };
  applyLetterbox();

  HookGuard guard{engine};
  engine.renderHook = [&] { renderer.render(engine, box.size); };

  // The same limits as a headless run: frames, or seconds of frame time; a script alone runs to its
  // end; a screenshot alone is taken after a second; otherwise the window stays until it is closed.
  std::optional<long long> frameLimit = o.frames;
  std::optional<double> secondsLimit = o.seconds;
  if (!frameLimit && !secondsLimit && !player && !o.screenshot.empty()) secondsLimit = kScreenshotSeconds;

  using Clock = std::chrono::steady_clock;
  session.start();
  bool running = true, paused = false;
  float pausedScale = 1.0f;
  long long frames = 0;
  double played = 0.0;
  Clock::time_point last = Clock::now();
  Clock::time_point next = last;
  bool firstFrame = true;
  while (running) {
    if (frameLimit && frames >= *frameLimit) break;
    if (secondsLimit && played + 1e-6 >= *secondsLimit) break;
    if (!frameLimit && !secondsLimit && player && player->done()) break;

    bool shoot = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) running = false;
      else if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED))
        applyLetterbox();
      else if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_ESCAPE) {
        paused = !paused;
        if (paused) {
          // Everything held is let go, so the game stands still and nothing fires on resume.
          input.releaseAll();
          pausedScale = engine.time().timeScale;
          engine.setTimeScale(0.0f);
          renderer.setNotice("Paused");
        } else {
          engine.setTimeScale(pausedScale);
          renderer.setNotice("");
        }
      } else if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F12) {
        shoot = true;
      } else if (!paused) {
        input.handle(e);
      }
    }
    if (!running) break;
    if (!paused) input.readKeyboard();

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
    present(ws.window(), box, renderer);
    if (frames == 1) {
      // One look after the first whole frame: a driver that refuses something says so here, once.
      if (const GLenum err = glGetError(); err != GL_NO_ERROR)
        std::fprintf(stderr, "brewgrove: the GL driver reported error 0x%04x while drawing the first frame\n", err);
    }
    if (shoot) {
      const std::string name = Screenshot::datedName();
      if (saveShot(renderer, name)) std::printf("screenshot: %s\n", name.c_str());
    }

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
    if (saveShot(renderer, o.screenshot)) {
      std::printf("draw calls: %d\n", renderer.drawCalls());
      std::printf("gl: %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    }
    else status = 1;
  }
  if (!o.dumpState.empty()) writeStateDump(session, o.dumpState);
  return status;
}

}  // namespace bg
