// An image: a sprite drawn over the element's UIRect, tinted by `color`, optionally only partly
// filled (progress bars, the prize picture that fills from the bottom up).
//
// Filling is from the left (horizontal) or from the bottom (vertical). The hit area is the whole
// rectangle whatever the fill, so a half-full bar is as easy to touch as a full one.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/data/Value.h"
#include "platform/ui/Rect.h"

namespace bg {

enum class FillMethod { None, Horizontal, Vertical };

class Image : public Component {
 public:
  /// The picture; an empty sprite draws a plain rectangle of `color` (level design).
  Sprite sprite;
  /// RGBA tint, each 0..1; alpha fades the image, and an image of alpha 0 still takes touches, which is
  /// how invisible blockers are made (level design).
  glm::vec4 color{1.0f};
  /// Whether the image's rectangle takes touches (and so blocks what lies below it) (level design).
  bool raycastTarget = true;
  /// Part shown, 0..1, when `fillMethod` is not None (level design; write through setFillAmount).
  float fillAmount = 1.0f;
  FillMethod fillMethod = FillMethod::None;
  /// Draw the sprite at its own aspect ratio, centred in the rectangle, instead of stretched.
  bool preserveAspect = false;

  void atLoad() override;

  /// Sets the fill, clamped to 0..1.
  void setFillAmount(float a);
  /// Resizes the element's rectangle to the sprite's own size (adding a UIRect if it has none).
  void setNativeSize();

  /// Where the whole picture is drawn, in the element's own units (the rectangle, or its aspect-kept
  /// middle); empty when the object has no UIRect.
  Rect drawnRect() const;
  /// The part of `drawnRect` the fill shows.
  Rect filledRect() const;
};

}  // namespace bg
