/*
 * Works out the rectangle an image is drawn in from its sprite, its fill settings and the UIRect
 * on the same object. drawnRect fits the sprite into the UIRect, and filledRect cuts that result
 * down to the filled part.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/data/ComponentRegistry.h"
#include "platform/ui/UIRect.h"

namespace bg {

BG_ENUM_NAMES(FillMethod, "None", "Horizontal", "Vertical")

BG_COMPONENT(Image, f) {
  f.field("sprite", &Image::sprite);
  f.field("color", &Image::color);
  f.field("raycastTarget", &Image::raycastTarget);
  f.field("fillAmount", &Image::fillAmount);
  f.field("fillMethod", &Image::fillMethod);
  f.field("preserveAspect", &Image::preserveAspect);
  f.method("SetNativeSize", &Image::setNativeSize);
}

// Loading can set the field directly, so the value is passed through the setter once to bring it
// into 0 to 1.
void Image::atLoad() { setFillAmount(fillAmount); }

void Image::setFillAmount(float a) {
  // NaN (a 0/0 progress somewhere upstream) reads as empty rather than poisoning the renderer.
  fillAmount = std::isnan(a) ? 0.0f : std::clamp(a, 0.0f, 1.0f);
}

void Image::setNativeSize() {
  UIRect* r = gameObject().get<UIRect>();
  if (!r) r = gameObject().add<UIRect>();
  r->size = sprite.size;
}

Rect Image::drawnRect() const {
  const UIRect* r = gameObject().get<UIRect>();
  if (!r) return {};
  Rect out = r->localRect();
  if (preserveAspect && sprite.size.x > 0.0f && sprite.size.y > 0.0f && out.width() > 0.0f && out.height() > 0.0f) {
    // The smaller ratio fits both ways: a 50 x 50 sprite in a 200 x 100 rectangle gets k = 2 and
    // is drawn 100 x 100, centred.
    const float k = std::min(out.width() / sprite.size.x, out.height() / sprite.size.y);
    const glm::vec2 half = sprite.size * k * 0.5f;
    const glm::vec2 c = out.center();
    out = {c - half, c + half};
  }
  return out;
}

Rect Image::filledRect() const {
  Rect out = drawnRect();
  // The field is public and can be set without the setter, so it is clamped again here.
  const float a = std::clamp(fillAmount, 0.0f, 1.0f);
  if (fillMethod == FillMethod::Horizontal) out.max.x = out.min.x + out.width() * a;
  if (fillMethod == FillMethod::Vertical) out.max.y = out.min.y + out.height() * a;
  return out;
}

}  // namespace bg
