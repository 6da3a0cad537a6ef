/*
 * Translates SDL mouse, touch and focus events into pointer calls on the EventSystem and into the
 * engine's Input, which is updated even when no EventSystem is found. setViewport has to run
 * first, because each point is converted and bounded with the geometry it stores. A press counts
 * only inside the picture and is then remembered, in mouseDown_ or a finger slot; drags and
 * releases without such a press are dropped. releaseAll clears that memory, so a late release
 * after it does nothing.
 */
#include "render/WindowInput.h"

#include "platform/core/Engine.h"
#include "platform/ui/EventSystem.h"

namespace bg {

void WindowInput::setViewport(glm::ivec2 origin, glm::ivec2 size, glm::ivec2 windowSize, glm::ivec2 drawableSize) {
  origin_ = glm::vec2(origin);
  // Sizes are floored at 1 so that a zero-sized window cannot cause a division by zero in scale_.
  size_ = glm::vec2(glm::max(size, glm::ivec2(1)));
  window_ = glm::vec2(glm::max(windowSize, glm::ivec2(1)));
  // Drawable pixels per window coordinate: a 1080-pixel drawable over a 540-wide window gives 2.
  scale_ = glm::vec2(glm::max(drawableSize, glm::ivec2(1))) / window_;
}

// Scaling comes first because origin_ is in drawable pixels: at scale 2 and origin (100, 0),
// window point (200, 50) becomes (100, 100).
glm::vec2 WindowInput::toGame(glm::vec2 p) const { return p * scale_ - origin_; }

bool WindowInput::inside(glm::vec2 p) const { return p.x >= 0.0f && p.y >= 0.0f && p.x < size_.x && p.y < size_.y; }

glm::vec2 WindowInput::fingerPoint(const SDL_TouchFingerEvent& f) const {
  // Finger positions are fractions of the window.
  return toGame(glm::vec2(f.x, f.y) * window_);
}

// Returns the finger's slot, or -1. An entry in fingers_ means something only while its
// fingerDown_ flag is set, and the lowest free slot is reused first.
int WindowInput::fingerSlot(SDL_FingerID id, bool create) {
  for (std::size_t i = 0; i < kFingers; ++i)
    if (fingerDown_[i] && fingers_[i] == id) return static_cast<int>(i);
  if (!create) return -1;
  for (std::size_t i = 0; i < kFingers; ++i)
    if (!fingerDown_[i]) {
      fingerDown_[i] = true;
      fingers_[i] = id;
      return static_cast<int>(i);
    }
  return -1;  // more fingers than the game follows: this one is ignored
}

void WindowInput::handle(const SDL_Event& e) {
  EventSystem* es = EventSystem::of(engine_);
  Input& in = engine_.input();
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN: {
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      const glm::vec2 p = toGame({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
      if (!inside(p) || mouseDown_) break;
      mouseDown_ = true;
      if (es) es->pointerDown(p, 0);
      in.pointerPosition = p;
      in.pointerDown = true;
      break;
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      const glm::vec2 p = toGame({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
      if (mouseDown_ && es) es->pointerMove(glm::clamp(p, glm::vec2(0.0f), size_), 0);
      // A held drag sticks to the picture's edge, while hovering over the bars leaves the last
      // position alone.
      if (mouseDown_ || inside(p)) in.pointerPosition = glm::clamp(p, glm::vec2(0.0f), size_);
      break;
    }
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
      const glm::vec2 p = glm::clamp(toGame({static_cast<float>(e.button.x), static_cast<float>(e.button.y)}), glm::vec2(0.0f), size_);
      mouseDown_ = false;
      if (es) es->pointerUp(p, 0);
      in.pointerPosition = p;
      in.pointerDown = false;
      break;
    }
    case SDL_FINGERDOWN: {
      const glm::vec2 p = fingerPoint(e.tfinger);
      if (!inside(p)) break;
      // The slot is claimed only after the bounds test, so a finger landing in the bars stays
      // unknown for its later motion and lift.
      const int slot = fingerSlot(e.tfinger.fingerId, true);
      if (slot < 0) break;
      if (es) es->pointerDown(p, slot + 1);
      in.pointerPosition = p;
      in.pointerDown = true;
      break;
    }
    case SDL_FINGERMOTION: {
      const int slot = fingerSlot(e.tfinger.fingerId, false);
      if (slot < 0) break;
      const glm::vec2 p = glm::clamp(fingerPoint(e.tfinger), glm::vec2(0.0f), size_);
      if (es) es->pointerMove(p, slot + 1);
      in.pointerPosition = p;
      break;
    }
    case SDL_FINGERUP: {
      const int slot = fingerSlot(e.tfinger.fingerId, false);
      if (slot < 0) break;
      const glm::vec2 p = glm::clamp(fingerPoint(e.tfinger), glm::vec2(0.0f), size_);
      fingerDown_[static_cast<std::size_t>(slot)] = false;
      if (es) es->pointerUp(p, slot + 1);
      in.pointerPosition = p;
      // With two fingers down, lifting one leaves this true.
      in.pointerDown = mouseDown_;
      for (bool d : fingerDown_) in.pointerDown = in.pointerDown || d;
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseAll();
      break;
    default:
      break;
  }
}

void WindowInput::readKeyboard() {
  const Uint8* k = SDL_GetKeyboardState(nullptr);
  // Opposite keys cancel out: D and A together give 0.
  const auto held = [k](SDL_Scancode a, SDL_Scancode b) { return (k[a] || k[b]) ? 1.0f : 0.0f; };
  const float x = held(SDL_SCANCODE_D, SDL_SCANCODE_RIGHT) - held(SDL_SCANCODE_A, SDL_SCANCODE_LEFT);
  const float y = held(SDL_SCANCODE_W, SDL_SCANCODE_UP) - held(SDL_SCANCODE_S, SDL_SCANCODE_DOWN);
  glm::vec2 axes(x, y);
  // Diagonals as long as straight moves, the way a stick held to its rim gives them.
  if (x != 0.0f && y != 0.0f) axes *= 0.70710678f;
  engine_.input().setAxes(AxisSource::Keyboard, axes);
}

void WindowInput::releaseAll() {
  EventSystem* es = EventSystem::of(engine_);
  if (mouseDown_ && es) es->pointerCancel(0);
  mouseDown_ = false;
  for (std::size_t i = 0; i < kFingers; ++i) {
    if (fingerDown_[i] && es) es->pointerCancel(static_cast<int>(i) + 1);
    fingerDown_[i] = false;
  }
  engine_.input().pointerDown = false;
  // The runner skips readKeyboard while paused, so axes left set here would persist.
  engine_.input().setAxes(AxisSource::Keyboard, {0.0f, 0.0f});
}

}  // namespace bg
