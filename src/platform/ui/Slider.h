// A slider: a value between a minimum and a maximum, shown by a fill (progress bars, the catch timer
// over an animal, the payment bar of a purchasable spot, the prize bar).
//
// The fill is the Image on `fillRect`'s object: the slider sets its fill amount to the normalised
// value (and, when that image is not a filled image yet, fills it along `direction`).
//
// `value` is a plain field so that the state dump and tweens can read it; writes should go through
// setValue, which clamps at once and announces the change. A value written straight into the field is
// clamped and announced at the next frame.
#pragma once

#include <limits>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/data/EventList.h"
#include "platform/ui/PointerHandler.h"

namespace bg {

class UIRect;

enum class SliderDirection { LeftToRight, BottomToTop };

class Slider : public Component, public PointerHandler {
 public:
  float minValue = 0.0f;  ///< level design
  float maxValue = 1.0f;  ///< level design
  /// Current value, within minValue..maxValue (level design: the starting value).
  float value = 0.0f;
  /// Snap the value to whole numbers (level design).
  bool wholeNumbers = false;
  /// The rectangle whose Image shows the filled part (level design).
  Ref<UIRect> fillRect;
  SliderDirection direction = SliderDirection::LeftToRight;
  /// Whether a finger can set the value by pressing and dragging along the slider. Off by default:
  /// the game's sliders are progress displays that the player must not be able to change (level
  /// design).
  bool interactable = false;
  /// Called after each change of the value.
  EventList onValueChanged;

  void atLoad() override;
  void everyFrame() override;

  /// Sets the value (clamped, and rounded with wholeNumbers) and calls onValueChanged if it changed.
  void setValue(float v);
  /// The same, without calling onValueChanged.
  void setValueWithoutNotify(float v);
  /// Changes a bound; the value is clamped into the new range.
  void setMinValue(float v);
  void setMaxValue(float v);
  /// The value as a fraction 0..1 of the range (0 when the range is empty).
  float normalizedValue() const;
  void setNormalizedValue(float t);

  unsigned pointerInterests() const override { return interactable ? (kDown | kDrag | kDragAtOnce) : 0u; }
  void onPointerDown(const PointerEvent& e) override;
  void onDrag(const PointerEvent& e) override;

 private:
  float clampValue(float v) const;
  void apply(float v, bool notify);
  void updateFill();
  void setFromPointer(const PointerEvent& e);
  float announced_ = std::numeric_limits<float>::quiet_NaN();
};

}  // namespace bg
