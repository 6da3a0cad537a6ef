/*
 * Keeps a value within its bounds, mirrors it in an image's fill and announces changes. Setters,
 * pointer input and direct writes noticed by everyFrame all end in apply, which clamps, updates
 * the fill and compares the result with the last value seen.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/data/ComponentRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/UIRect.h"

namespace bg {

BG_ENUM_NAMES(SliderDirection, "LeftToRight", "BottomToTop")

BG_COMPONENT(Slider, f) {
  f.field("minValue", &Slider::minValue);
  f.field("maxValue", &Slider::maxValue);
  f.field("value", &Slider::value);
  f.field("wholeNumbers", &Slider::wholeNumbers);
  f.field("fillRect", &Slider::fillRect);
  f.field("direction", &Slider::direction);
  f.field("interactable", &Slider::interactable);
  f.field("onValueChanged", &Slider::onValueChanged);
  f.method("SetValue", &Slider::setValue);
}

// Silent, because announced_ starts as NaN and so the starting value would count as a change.
void Slider::atLoad() { apply(value, false); }

void Slider::everyFrame() {
  // Catches values written straight into the field (a tween, a level script).
  if (value != announced_) apply(value, true);
}

float Slider::clampValue(float v) const {
  // The bounds may be given in reverse; std::clamp needs the lower one first.
  const float lo = std::min(minValue, maxValue);
  const float hi = std::max(minValue, maxValue);
  // NaN never equals itself, so if kept it would look changed on every frame.
  if (std::isnan(v)) return lo;
  if (wholeNumbers) v = std::nearbyint(v);
  return std::clamp(v, lo, hi);
}

void Slider::apply(float v, bool notify) {
  const float c = clampValue(v);
  value = c;
  updateFill();
  const bool changed = c != announced_;
  // Stored before the handlers run, so a handler that sets the value again compares against the
  // current one. Silent changes are stored too, which keeps everyFrame from announcing them later.
  announced_ = c;
  if (notify && changed) onValueChanged.invoke();
}

void Slider::setValue(float v) { apply(v, true); }

void Slider::setValueWithoutNotify(float v) { apply(v, false); }

void Slider::setMinValue(float v) {
  minValue = v;
  apply(value, true);
}

void Slider::setMaxValue(float v) {
  maxValue = v;
  apply(value, true);
}

float Slider::normalizedValue() const {
  // The span keeps its sign, so reversed bounds work: from 10 to 0, a value of 2.5 gives -7.5 /
  // -10 = 0.75.
  const float span = maxValue - minValue;
  if (std::abs(span) < 1e-6f) return 0.0f;
  return std::clamp((value - minValue) / span, 0.0f, 1.0f);
}

void Slider::setNormalizedValue(float t) { setValue(minValue + (maxValue - minValue) * t); }

void Slider::updateFill() {
  UIRect* r = fillRect.get();
  Image* img = r ? r->gameObject().get<Image>() : nullptr;
  if (!img) return;
  if (img->fillMethod == FillMethod::None)
    img->fillMethod = direction == SliderDirection::BottomToTop ? FillMethod::Vertical : FillMethod::Horizontal;
  img->setFillAmount(normalizedValue());
}

void Slider::setFromPointer(const PointerEvent& e) {
  const UIRect* r = gameObject().get<UIRect>();
  if (!r) return;
  const auto p = r->localPointOf(e.position);
  if (!p) return;
  const Rect lr = r->localRect();
  if (lr.width() <= 0.0f || lr.height() <= 0.0f) return;
  // On a 200-wide rectangle with a centred pivot, local x 50 gives (50 + 100) / 200 = 0.75.
  const float t = direction == SliderDirection::BottomToTop ? (p->y - lr.min.y) / lr.height()
                                                            : (p->x - lr.min.x) / lr.width();
  setNormalizedValue(std::clamp(t, 0.0f, 1.0f));
}

void Slider::onPointerDown(const PointerEvent& e) { setFromPointer(e); }

void Slider::onDrag(const PointerEvent& e) { setFromPointer(e); }

}  // namespace bg
