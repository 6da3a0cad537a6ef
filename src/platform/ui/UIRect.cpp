#include "platform/ui/UIRect.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/ui/Canvas.h"

namespace bg {

BG_COMPONENT(UIRect, f) {
  f.field("size", &UIRect::size);
  f.field("pivot", &UIRect::pivot);
}

namespace {

glm::mat4 localMatrix(const GameObject& o) {
  return glm::translate(glm::mat4(1.0f), o.localPosition()) * glm::mat4_cast(o.localRotation()) *
         glm::scale(glm::mat4(1.0f), o.localScale());
}

// Below this the element is flat on screen (scaled to zero, or turned edge-on): it shows nothing and
// takes no touches.
constexpr float kMinArea = 1e-10f;

// Solves the element's 2D part of `m` for the own-units point that lands on `p`; none when flat.
std::optional<glm::vec2> unproject(const glm::mat4& m, glm::vec2 p) {
  const float a = m[0][0], b = m[0][1], c = m[1][0], d = m[1][1];
  const float det = a * d - c * b;
  if (std::abs(det) < kMinArea) return std::nullopt;
  const glm::vec2 q = p - glm::vec2(m[3][0], m[3][1]);
  return glm::vec2((d * q.x - c * q.y) / det, (a * q.y - b * q.x) / det);
}

}  // namespace

Canvas* UIRect::canvas() const { return gameObject().getInParent<Canvas>(); }

Rect UIRect::localRect() const {
  const glm::vec2 lo = -pivot * size;
  return {lo, lo + size};
}

glm::mat4 UIRect::toSpaceOf(const GameObject* space) const {
  // Walk up to `space` when it is an ancestor (the usual case: the canvas); this avoids inverting the
  // canvas's world matrix for every element of every hit test.
  glm::mat4 m(1.0f);
  for (const GameObject* o = &gameObject(); o; o = o->parent()) {
    if (o == space) return m;
    m = localMatrix(*o) * m;
  }
  return space ? space->worldToLocal() * m : m;
}

Rect UIRect::rectIn(const GameObject* space) const {
  const glm::mat4 m = toSpaceOf(space);
  const Rect r = localRect();
  const glm::vec2 corners[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
  Rect out;
  for (int i = 0; i < 4; ++i) {
    const glm::vec2 p(m * glm::vec4(corners[i], 0.0f, 1.0f));
    out.min = i == 0 ? p : glm::min(out.min, p);
    out.max = i == 0 ? p : glm::max(out.max, p);
  }
  return out;
}

Rect UIRect::canvasRect() const {
  const Canvas* c = canvas();
  return rectIn(c ? &c->gameObject() : nullptr);
}

bool UIRect::containsIn(const GameObject* space, glm::vec2 point) const {
  const auto local = unproject(toSpaceOf(space), point);
  return local && localRect().contains(*local);
}

bool UIRect::contains(glm::vec2 canvasPoint) const {
  const Canvas* c = canvas();
  return containsIn(c ? &c->gameObject() : nullptr, canvasPoint);
}

std::optional<glm::vec2> UIRect::localPointOf(glm::vec2 screen) const {
  const Canvas* c = canvas();
  if (!c) {
    // Outside any canvas the element is taken to be in a screen canvas's space, as written in world
    // units.
    return unproject(toSpaceOf(nullptr), Canvas::screenToReference(screen, engine().input().screenSize));
  }
  const auto p = c->screenToCanvas(screen);
  if (!p) return std::nullopt;
  return unproject(toSpaceOf(&c->gameObject()), *p);
}

std::optional<glm::vec2> UIRect::screenCenter() const {
  const Canvas* c = canvas();
  const glm::vec2 centre(toSpaceOf(c ? &c->gameObject() : nullptr) * glm::vec4(localRect().center(), 0.0f, 1.0f));
  if (!c) return Canvas::referenceToScreen(centre, engine().input().screenSize);
  return c->canvasToScreen(centre);
}

}  // namespace bg
