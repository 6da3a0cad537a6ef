// Routines: sequences that run across frames, written as C++20 coroutines.
//
// A function returning `Routine` uses `co_await nextFrame()`, `co_await seconds(s)` (scaled time),
// `co_await realSeconds(s)` (unaffected by the time scale) or `co_await finished(handle)`. Beginning it
// on a component (`Component::begin`) runs its first step at once, inside that call, and returns a
// RoutineHandle through which the owner can stop it. The engine resumes waiting routines in phase 5 of
// the frame. A routine ends for good when its owner's object is deactivated or destroyed; disabling only
// the component does not stop it.
//
// Waits count frames that come after the one in which the routine suspended: `nextFrame()` resumes in
// the next frame; `seconds(s)` resumes at the first later frame whose accumulated frame time reaches s
// (to within 1e-6 s, so that 30 frames of 1/60 s make half a second even in floating point).
//
// Parameters are taken by value (the coroutine frame copies them); a routine may use `this` of its
// owner because it never outlives it.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

#include "platform/core/Handle.h"

namespace bg {

enum class WaitKind : std::uint8_t { None, Frame, Seconds, RealSeconds, Routine };

struct RoutineHandle {
  SlotId id;
  bool isNone() const { return id.isNone(); }
  friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

class Routine {
 public:
  struct promise_type {
    WaitKind waitKind = WaitKind::None;
    double waitSeconds = 0.0;
    RoutineHandle waitFor;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }
    // Frames come from a pool of reused blocks, so beginning a routine in a steady frame does not
    // reach the heap once the pool holds as many frames as have ever been alive at once.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* frame, std::size_t bytes) noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  bool valid() const { return static_cast<bool>(h_); }
  /// Hands the coroutine to the scheduler, which now owns it.
  Handle release() { return std::exchange(h_, {}); }

 private:
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

namespace detail {
struct WaitAwaiter {
  WaitKind kind;
  double seconds;
  RoutineHandle target;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().waitKind = kind;
    h.promise().waitSeconds = seconds;
    h.promise().waitFor = target;
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Waits for the next frame.
inline detail::WaitAwaiter nextFrame() { return {WaitKind::Frame, 0.0, {}}; }
/// Waits `s` seconds of scaled frame time.
inline detail::WaitAwaiter seconds(double s) { return {WaitKind::Seconds, s, {}}; }
/// Waits `s` seconds of real frame time (the time scale does not apply).
inline detail::WaitAwaiter realSeconds(double s) { return {WaitKind::RealSeconds, s, {}}; }
/// Waits until the routine behind `h` has ended (checked once per frame).
inline detail::WaitAwaiter finished(RoutineHandle h) { return {WaitKind::Routine, 0.0, h}; }

}  // namespace bg
