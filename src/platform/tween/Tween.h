// Beginning tweens, with a chain of settings:
//
//   Tween::move(coin, hud.position(), 0.4f).setEase(Ease::InOutFlash).onComplete([this] { ... });
//   Tween::moveY(sign, 5.0f, 0.5f);                                  // default ease: OutQuad
//   Tween::shakeScale(tree, 0.35f, 1.2f, 10, 90.0f, true);
//   Tween::rotate(light, {0, 0, 360}, 1.0f, RotateMode::Fast).setLoops(-1, LoopType::Restart);
//
// Every factory begins the tween at once (it first advances in the next frame, see Tweener.h); the
// setters change it until it starts moving, and the chain can be kept as a TweenHandle to kill it later.
// A setter on a tween that has already ended does nothing. Durations and delays are seconds of scaled
// frame time (see setIgnoreTimeScale); a duration of 0 or less ends at the next frame on the end value.
//
// Transform tweens write the object's transform each frame and so override other writes to the same
// property; tweens on different properties (a move and a scale) run side by side.
#pragma once

#include <functional>

#include <glm/glm.hpp>

#include "platform/tween/Easing.h"
#include "platform/tween/TweenHandle.h"
#include "platform/tween/Tweener.h"

namespace bg {

class GameObject;
class Component;
class Slider;
class Image;
class Text;

class Tween {
 public:
  /// World position to `to` (m).
  static Tween move(GameObject& o, const glm::vec3& to, float duration);
  /// Local position (in the parent's space) to `to` (m).
  static Tween localMove(GameObject& o, const glm::vec3& to, float duration);
  /// World height only (m): the other two coordinates stay free for other movement.
  static Tween moveY(GameObject& o, float y, float duration);
  /// Local position to `endLocal` (m), hopping `numJumps` times (at least 1) `power` m high on the way:
  /// each hop is a parabola over an equal share of the way; the ease paces the whole journey.
  static Tween localJump(GameObject& o, const glm::vec3& endLocal, float power, int numJumps, float duration);
  /// Local scale to `to`.
  static Tween scale(GameObject& o, const glm::vec3& to, float duration);
  static Tween scale(GameObject& o, float uniform, float duration);
  /// Shakes the local scale about its value at the start and comes back to it: `strength` is the
  /// largest offset (per axis with the vector form), `vibrato` the runs through random offsets per
  /// second (at least 2 in all), `randomness` (0..180 degrees) how far each run may turn away from the
  /// straight reverse of the last, `fadeOut` shrinks the offsets to nothing along the way. Runs linear
  /// unless an ease is set. Random numbers come from the engine's seeded source when the shake starts.
  static Tween shakeScale(GameObject& o, float duration, float strength = 1.0f, int vibrato = 10,
                          float randomness = 90.0f, bool fadeOut = true);
  static Tween shakeScale(GameObject& o, float duration, const glm::vec3& strength, int vibrato = 10,
                          float randomness = 90.0f, bool fadeOut = true);
  /// World rotation to Euler angles `euler` (degrees, applied Z, X, Y like every Euler value here),
  /// turning each axis from the start's Euler angles as `mode` says.
  static Tween rotate(GameObject& o, const glm::vec3& euler, float duration, RotateMode mode = RotateMode::Fast);
  /// The same for the local rotation.
  static Tween localRotate(GameObject& o, const glm::vec3& euler, float duration,
                           RotateMode mode = RotateMode::Fast);
  /// A slider's value to `to`, through Slider::setValue (clamped, change callbacks called); with
  /// `snapping` each step is rounded to a whole number.
  static Tween sliderValue(Slider& s, float to, float duration, bool snapping = false);
  /// An image's or a label's colour alpha to `alpha` (0..1).
  static Tween fade(Image& image, float alpha, float duration);
  static Tween fade(Text& text, float alpha, float duration);
  /// A number from `from` to `to`, handed to `setter` at every step. It lives as long as `owner`.
  static Tween value(Component& owner, float from, float to, float duration, std::function<void(float)> setter);

  /// The easing curve (default OutQuad; shakes default to Linear), with the curve's settings.
  Tween& setEase(Ease e, EaseParams params = {});
  Tween& setEase(Ease e, float overshoot, float period = NAN) { return setEase(e, EaseParams{overshoot, period}); }
  /// Seconds to wait before starting; the start value is read when the wait is over.
  Tween& setDelay(float seconds);
  /// Plays `loops` times in all (1: once; -1 or any negative: without end, so onComplete never comes).
  Tween& setLoops(int loops, LoopType type = LoopType::Restart);
  /// Counts real time instead of scaled frame time (keeps going while the game is paused).
  Tween& setIgnoreTimeScale(bool on = true);
  /// Also dies with `owner`: for callbacks that call into an object other than the target.
  Tween& setLink(const GameObject& owner);
  /// Called after every step, the last one included.
  Tween& onUpdate(std::function<void()> f);
  /// Called at the end of each loop but the last.
  Tween& onStepComplete(std::function<void()> f);
  /// Called once, after the last step of the last loop; never for a tween that is killed or loses
  /// its target (unless killed with complete).
  Tween& onComplete(std::function<void()> f);

  TweenHandle handle() const { return handle_; }
  operator TweenHandle() const { return handle_; }  // NOLINT: a tween is naturally kept as its handle
  bool alive() const;
  void kill(bool complete = false) const;

 private:
  Tween(Tweener& t, TweenHandle h) : tweener_(&t), handle_(h) {}
  Tweener::Record* record() const { return tweener_->find(handle_); }
  static Tween beginOnObject(GameObject& o, Tweener::Kind kind, float duration);
  static Tween beginOnComponent(Component& c, Tweener::Kind kind, float duration);

  Tweener* tweener_;
  TweenHandle handle_;
};

}  // namespace bg
