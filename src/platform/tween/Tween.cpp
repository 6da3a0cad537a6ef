/*
 * Creates tweens as records held by the engine's Tweener and adjusts them through chained calls.
 * Each factory begins a record under an object's or component's id, then fills in the fields its
 * kind needs. The returned Tween reaches that record again through its handle. The setters do
 * nothing when record() yields null, and still return the tween so that a chain can continue.
 */
#include "platform/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace bg {

Tween Tween::beginOnObject(GameObject& o, Tweener::Kind kind, float duration) {
  Tweener& t = Tweener::of(o.engine());
  // The false marks the id as a game object's; beginOnComponent passes true for a component's.
  return Tween(t, t.begin(kind, o.id(), false, duration));
}

Tween Tween::beginOnComponent(Component& c, Tweener::Kind kind, float duration) {
  Tweener& t = Tweener::of(c.engine());
  return Tween(t, t.begin(kind, c.id(), true, duration));
}

Tween Tween::move(GameObject& o, const glm::vec3& to, float duration) {
  Tween tw = beginOnObject(o, Tweener::Kind::Move, duration);
  // The factories use record() without a null check because they rely on begin having just made
  // the record; the setters may run much later, so they check.
  tw.record()->to = to;
  return tw;
}

Tween Tween::localMove(GameObject& o, const glm::vec3& to, float duration) {
  Tween tw = beginOnObject(o, Tweener::Kind::LocalMove, duration);
  tw.record()->to = to;
  return tw;
}

Tween Tween::moveY(GameObject& o, float y, float duration) {
  Tween tw = beginOnObject(o, Tweener::Kind::MoveY, duration);
  // Kinds with a single number keep it in the x slot of the target, even here where the motion is
  // along y.
  tw.record()->to.x = y;
  return tw;
}

Tween Tween::localJump(GameObject& o, const glm::vec3& endLocal, float power, int numJumps, float duration) {
  Tween tw = beginOnObject(o, Tweener::Kind::LocalJump, duration);
  auto* r = tw.record();
  r->to = endLocal;
  r->power = power;
  // At least one jump is kept, so a count of 0 or -2 becomes 1.
  r->count = std::max(1, numJumps);
  return tw;
}

Tween Tween::scale(GameObject& o, const glm::vec3& to, float duration) {
  Tween tw = beginOnObject(o, Tweener::Kind::Scale, duration);
  tw.record()->to = to;
  return tw;
}

Tween Tween::scale(GameObject& o, float uniform, float duration) { return scale(o, glm::vec3(uniform), duration); }

Tween Tween::shakeScale(GameObject& o, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
  return shakeScale(o, duration, glm::vec3(strength), vibrato, randomness, fadeOut);
}

Tween Tween::shakeScale(GameObject& o, float duration, const glm::vec3& strength, int vibrato, float randomness,
                        bool fadeOut) {
  Tween tw = beginOnObject(o, Tweener::Kind::ShakeScale, duration);
  auto* r = tw.record();
  // Replaces whatever curve begin left in the record; a later setEase in the chain still overrides
  // it.
  r->ease = Ease::Linear;
  r->strength = strength;
  r->count = std::max(0, vibrato);
  // Clamping alone would let NaN through, so a non-finite value becomes 90; finite ones are
  // limited, -20 to 0 and 250 to 180.
  r->randomness = std::isfinite(randomness) ? std::clamp(randomness, 0.0f, 180.0f) : 90.0f;
  r->fadeOut = fadeOut;
  return tw;
}

Tween Tween::rotate(GameObject& o, const glm::vec3& euler, float duration, RotateMode mode) {
  Tween tw = beginOnObject(o, Tweener::Kind::Rotate, duration);
  // The angles are stored as given, without wrapping, so 720 stays 720 beside the mode.
  tw.record()->to = euler;
  tw.record()->rotateMode = mode;
  return tw;
}

Tween Tween::localRotate(GameObject& o, const glm::vec3& euler, float duration, RotateMode mode) {
  Tween tw = beginOnObject(o, Tweener::Kind::LocalRotate, duration);
  tw.record()->to = euler;
  tw.record()->rotateMode = mode;
  return tw;
}

Tween Tween::sliderValue(Slider& s, float to, float duration, bool snapping) {
  Tween tw = beginOnComponent(s, Tweener::Kind::SliderValue, duration);
  tw.record()->to.x = to;
  tw.record()->snapping = snapping;
  return tw;
}

Tween Tween::fade(Image& image, float alpha, float duration) {
  Tween tw = beginOnComponent(image, Tweener::Kind::ImageAlpha, duration);
  tw.record()->to.x = alpha;
  return tw;
}

Tween Tween::fade(Text& text, float alpha, float duration) {
  Tween tw = beginOnComponent(text, Tweener::Kind::TextAlpha, duration);
  tw.record()->to.x = alpha;
  return tw;
}

Tween Tween::value(Component& owner, float from, float to, float duration, std::function<void(float)> setter) {
  Tween tw = beginOnComponent(owner, Tweener::Kind::Value, duration);
  auto* r = tw.record();
  // The start comes from the caller here, while the other factories set only the target. The
  // setter is moved into the record, so whatever it captures by reference must stay valid as long
  // as the tween can call it.
  r->from.x = from;
  r->to.x = to;
  r->setter = std::move(setter);
  return tw;
}

// ---------------------------------------------------------------------------------------------------

Tween& Tween::setEase(Ease e, EaseParams params) {
  if (auto* r = record()) {
    // Curve and settings are replaced together, so a flash count from an earlier call does not
    // carry over.
    r->ease = e;
    r->easeParams = params;
  }
  return *this;
}

Tween& Tween::setDelay(float seconds) {
  // Once the tween has started, the call is ignored. Before that, it resets the remaining wait to
  // the full new delay; negative, NaN and infinite delays become 0.
  if (auto* r = record(); r && !r->started) {
    r->delay = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
    r->delayLeft = r->delay;
  }
  return *this;
}

Tween& Tween::setLoops(int loops, LoopType type) {
  if (auto* r = record()) {
    // Every negative count is stored as -1 and zero is raised to one run: -5 gives -1, 0 gives 1,
    // 3 stays 3.
    r->loops = loops < 0 ? -1 : std::max(1, loops);
    r->loopType = type;
  }
  return *this;
}

Tween& Tween::setIgnoreTimeScale(bool on) {
  if (auto* r = record()) r->ignoreTimeScale = on;
  return *this;
}

Tween& Tween::setLink(const GameObject& owner) {
  if (auto* r = record()) {
    r->link = ObjRef(&owner);
    // The flag notes that a link was asked for, which an empty reference alone could not show.
    r->linked = true;
  }
  return *this;
}

Tween& Tween::onUpdate(std::function<void()> f) {
  // There is one slot per event, so a second call replaces the earlier callback; the two setters
  // below work the same way.
  if (auto* r = record()) r->onUpdate = std::move(f);
  return *this;
}

Tween& Tween::onStepComplete(std::function<void()> f) {
  if (auto* r = record()) r->onStepComplete = std::move(f);
  return *this;
}

Tween& Tween::onComplete(std::function<void()> f) {
  if (auto* r = record()) r->onComplete = std::move(f);
  return *this;
}

bool Tween::alive() const { return tweener_->alive(handle_); }

// Can be const because it acts on the tweener's record and leaves this handle unchanged.
void Tween::kill(bool complete) const { tweener_->kill(handle_, complete); }

}  // namespace bg
