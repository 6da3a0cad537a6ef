// The window: SDL's display, a GL context, and the renderer's picture shown in it. The game draws a
// portrait 9:16 picture, letterboxed when the window has another shape. Vertical sync is off, as the
// game asks, so the pacing is the loop's.
#include "render/GameWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "render/Renderer.h"
#include "render/Screenshot.h"
#include "render/SdlAudio.h"
#include "render/SdlVibration.h"
#include "render/WindowInput.h"

namespace bg {

namespace {

constexpr int kDefaultWidth = 540, kDefaultHeight = 960;
constexpr float kAspect = 9.0f / 16.0f;   // width over height of the game's picture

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

void showFrame(SDL_Window* w, const Letterbox& box, const Renderer& renderer) {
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

struct GameWindow::Parts {
  Parts(Engine& e, bool gles) : ws(gles), engine(e), input(e), audioGuard{AudioSystem::of(e)}, hookGuard{e} {
    if (!audio.open()) std::fprintf(stderr, "brewgrove: playing without sound: %s\n", audio.error().c_str());
    if (audio.open()) audioGuard.audio.setBackend(&audio);
    applyLetterbox();
    engine.renderHook = [this] { renderer.render(engine, box.size); };
  }

  void applyLetterbox() {
    box = letterbox(ws.window());
    glm::ivec2 windowSize(1);
    SDL_GetWindowSize(ws.window(), &windowSize.x, &windowSize.y);
    input.setViewport(box.origin, box.size, windowSize, box.drawable);
    engine.input().screenSize = glm::vec2(box.size);
  }

  WindowSession ws;
  Engine& engine;
  Renderer renderer;
  WindowInput input;
  SdlAudio audio;
  AudioGuard audioGuard;
  Letterbox box;
  HookGuard hookGuard;
  bool paused = false;
  float pausedScale = 1.0f;
  bool shoot = false;
  long long presented = 0;
};

GameWindow::GameWindow(Engine& engine, bool gles) : parts_(std::make_unique<Parts>(engine, gles)) {}

GameWindow::~GameWindow() = default;

bool GameWindow::pollEvents() {
  Parts& p = *parts_;
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) open = false;
    else if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED))
      p.applyLetterbox();
    else if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_ESCAPE) {
      p.paused = !p.paused;
      if (p.paused) {
        // Everything held is let go, so the game stands still and nothing fires on resume.
        p.input.releaseAll();
        p.pausedScale = p.engine.time().timeScale;
        p.engine.setTimeScale(0.0f);
        p.renderer.setNotice("Paused");
      } else {
        p.engine.setTimeScale(p.pausedScale);
        p.renderer.setNotice("");
      }
    } else if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F12) {
      p.shoot = true;
    } else if (!p.paused) {
      p.input.handle(e);
    }
  }
  return open;
}

void GameWindow::readKeyboard() {
  if (!parts_->paused) parts_->input.readKeyboard();
}

void GameWindow::present() {
  Parts& p = *parts_;
  showFrame(p.ws.window(), p.box, p.renderer);
  if (++p.presented == 1) {
    // One look after the first whole frame: a driver that refuses something says so here, once.
    if (const GLenum err = glGetError(); err != GL_NO_ERROR)
      std::fprintf(stderr, "brewgrove: the GL driver reported error 0x%04x while drawing the first frame\n", err);
  }
  if (p.shoot) {
    p.shoot = false;
    const std::string name = Screenshot::datedName();
    if (saveShot(p.renderer, name)) std::printf("screenshot: %s\n", name.c_str());
  }
}

bool GameWindow::saveScreenshot(const std::string& path) const { return saveShot(parts_->renderer, path); }

int GameWindow::drawCalls() const { return parts_->renderer.drawCalls(); }

std::string GameWindow::glVersion() const { return reinterpret_cast<const char*>(glGetString(GL_VERSION)); }

}  // namespace bg
