/*
 * Turns a canvas's object tree into textured quads in a QuadBatch. paint() sets the output matrix,
 * the batch and the canvas object as shared state, then visit() walks the tree depth first,
 * multiplying matrices and narrowing the clip rectangle. Pictures, glyphs and particles all end in
 * emit(), which places the corners in canvas space, clips them there and only then applies the
 * output matrix. paintParticles() and paintLabel() take a matrix and batch of their own, so they
 * need no paint() before them.
 */
#include "render/UiPainter.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "platform/visual/ParticleEffect.h"
#include "platform/visual/UIParticleRenderer.h"
#include "render/Font.h"
#include "render/IconCache.h"
#include "render/IconPainter.h"

namespace bg {

namespace {

// Corner size of nine-sliced panels, canvas units (rounded down for panels smaller than two corners).
constexpr float kSliceCorner = 32.0f;
// Below this a label's rectangle is too narrow to wrap in: it is a counter or a price, and breaking
// "0 / 10" over three lines would be worse than letting it run past its box.
constexpr float kMinWrapWidthInLines = 4.0f;
// The button look of the usual UI kits: a pressed or disabled button is shaded, a disabled one faded.
constexpr glm::vec4 kPressedTint{0.78f, 0.78f, 0.78f, 1.0f};
constexpr glm::vec4 kDisabledTint{0.78f, 0.78f, 0.78f, 0.5f};

const std::string kDotSprite = "dot";

// A point is scaled first, then rotated, then moved: with scale 2, no rotation and position (10,
// 0), the point (1, 0) lands on (12, 0).
glm::mat4 localMatrix(const GameObject& o) {
  return glm::translate(glm::mat4(1.0f), o.localPosition()) * glm::mat4_cast(o.localRotation()) *
         glm::scale(glm::mat4(1.0f), o.localScale());
}

// The search starts at the object itself and climbs; the nearest enabled renderer wins, and a
// disabled one is passed over.
const UIParticleRenderer* uiParticlesOf(const GameObject& o) {
  for (const GameObject* p = &o; p; p = p->parent())
    if (auto* r = p->get<UIParticleRenderer>(); r && r->enabled()) return r;
  return nullptr;
}

// One axis of an upright quad clipped to [lo, hi]: the edge coordinates a, b (either order) and their
// texture coordinates ta, tb move together. False when nothing is left.
bool clipAxis(float& a, float& b, float& ta, float& tb, float lo, float hi) {
  // The original edges are kept because texAt() must interpolate over the whole quad after a and b
  // have changed. Edges 0 and 10 with texture 0 to 1, clipped to [2, 8], give texture 0.2 to 0.8.
  const float a0 = a, b0 = b, ta0 = ta, tb0 = tb;
  const auto texAt = [&](float x) { return b0 == a0 ? ta0 : ta0 + (tb0 - ta0) * (x - a0) / (b0 - a0); };
  if (a0 <= b0) {
    a = std::max(a0, lo);
    b = std::min(b0, hi);
    if (a >= b) return false;
  } else {
    // A mirrored quad has a as its upper edge, so the limits swap roles: 10 and 0 clipped to [2,
    // 8] become 8 and 2, and the picture stays mirrored.
    a = std::min(a0, hi);
    b = std::max(b0, lo);
    if (b >= a) return false;
  }
  ta = texAt(a);
  tb = texAt(b);
  return true;
}

}  // namespace

void UiPainter::paint(const Canvas& canvas, const glm::mat4& canvasToOut, QuadBatch& out) {
  toOut_ = &canvasToOut;
  out_ = &out;
  space_ = &canvas.gameObject();
  tints_.clear();
  // The walk starts from the identity, so canvas space is the root object's own space; its
  // position, rotation and scale must already be part of canvasToOut if they are to count.
  visit(canvas.gameObject(), glm::mat4(1.0f), Clip{}, true);
}

// Paints the object's own graphics first and its children after them, so children come later in
// the batch. The clip is passed by value: what a scroll view narrows applies to its subtree and
// not to its siblings.
void UiPainter::visit(const GameObject& o, const glm::mat4& m, Clip clip, bool root) {
  if (!o.activeInHierarchy()) return;
  const Image* image = nullptr;
  const Text* text = nullptr;
  const ScrollView* scroll = nullptr;
  const ParticleEffect* fx = nullptr;
  // One component of each kind is kept, the last enabled one. Button tints are noted before
  // anything of this object is painted, so a button can shade its own image or one visited later.
  for (const auto& c : o.components()) {
    if (!c->enabled()) continue;
    Component* raw = c.get();
    if (auto* i = dynamic_cast<const Image*>(raw)) image = i;
    else if (auto* t = dynamic_cast<const Text*>(raw)) text = t;
    else if (auto* s = dynamic_cast<const ScrollView*>(raw)) scroll = s;
    else if (auto* f = dynamic_cast<const ParticleEffect*>(raw)) fx = f;
    else if (auto* b = dynamic_cast<const Button*>(raw)) {
      const Image* target = b->targetGraphic.get();
      if (target && (!b->interactable || b->pressed())) tints_.push_back({target, b->interactable ? kPressedTint : kDisabledTint});
    }
  }
  // A nested canvas that is switched off hides its subtree.
  if (!root) {
    if (auto* cv = o.get<Canvas>(); cv && !cv->enabled()) return;
  }
  if (image) paintImage(*image, m, clip);
  if (text) paintText(*text, m, clip);
  if (fx) {
    if (const UIParticleRenderer* r = uiParticlesOf(o)) {
      // Only the object's origin goes through the matrix; the size and spread of the particles
      // come from the renderer's scale, not from the object's.
      const glm::vec3 at(m * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
      paintParticles(*fx, glm::vec2(at), r->scale, *toOut_, *out_);
    }
  }
  if (scroll) {
    const UIRect* vp = scroll->viewport.get();
    // Without a viewport of its own the scroll view clips to its own rectangle.
    if (!vp) vp = o.get<UIRect>();
    if (vp) {
      const Rect r = vp->rectIn(space_);
      // Nested windows can only narrow: 0..100 with 60..140 inside it leaves 60..100. If they do
      // not overlap, min ends up above max and clipAxis() leaves nothing of an upright quad.
      clip.rect = clip.on ? Rect{glm::max(clip.rect.min, r.min), glm::min(clip.rect.max, r.max)} : r;
      clip.on = true;
    }
  }
  for (const GameObject* child : o.children()) visit(*child, m * localMatrix(*child), clip, false);
}

void UiPainter::paintImage(const Image& image, const glm::mat4& m, const Clip& clip) {
  const Rect full = image.drawnRect();
  // An empty rectangle is dropped here, which also keeps the divisions by its width and height
  // below from dividing by zero.
  if (full.width() <= 0.0f || full.height() <= 0.0f) return;
  glm::vec4 color = image.color;
  for (const auto& [target, tint] : tints_)
    if (target == &image) color *= tint;
  const Icon& icon = icons_.get(image.sprite.name);
  const Rect r = image.filledRect();
  if (r.width() <= 0.0f || r.height() <= 0.0f) return;
  // A partly filled panel is drawn as a smaller panel with its corners intact, instead of having
  // its texture cut off.
  if (icon.nineSlice) {
    paintNineSlice(icon, r, color, m, clip);
    return;
  }
  glm::vec2 uvMin = icon.region.uvMin, uvMax = icon.region.uvMax;
  // The texture is cut in the same proportion as the rectangle, so the picture is revealed and not
  // squeezed: u from 0.2 to 0.4, half filled, ends at 0.3.
  if (image.fillMethod == FillMethod::Horizontal) {
    uvMax.x = uvMin.x + (uvMax.x - uvMin.x) * (r.width() / full.width());
  } else if (image.fillMethod == FillMethod::Vertical) {
    // Rows run downwards in the atlas: the bottom of the picture is uvMax.y.
    uvMin.y = uvMax.y - (uvMax.y - uvMin.y) * (r.height() / full.height());
  }
  emit(m, r, uvMin, uvMax, color, QuadKind::Picture, clip);
}

void UiPainter::paintNineSlice(const Icon& icon, Rect r, const glm::vec4& color, const glm::mat4& m, const Clip& clip) {
  // Corners shrink so that two always fit: a panel of 40 by 100 gets 20, not 32, and its middle
  // column has no width and is skipped below.
  const float b = std::min({kSliceCorner, r.width() * 0.5f, r.height() * 0.5f});
  const glm::vec2 uvMin = icon.region.uvMin, uvMax = icon.region.uvMax;
  const glm::vec2 ub = (uvMax - uvMin) * IconPainter::kSliceBorder;
  const float xs[4] = {r.min.x, r.min.x + b, r.max.x - b, r.max.x};
  const float ys[4] = {r.min.y, r.min.y + b, r.max.y - b, r.max.y};
  const float us[4] = {uvMin.x, uvMin.x + ub.x, uvMax.x - ub.x, uvMax.x};
  const float vs[4] = {uvMax.y, uvMax.y - ub.y, uvMin.y + ub.y, uvMin.y};  // bottom to top
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
      // The upper edge of a cell, ys[j + 1], has the smaller v, and emit() expects the top of the
      // picture in uvMin.
      emit(m, Rect{{xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}}, {us[i], vs[j + 1]}, {us[i + 1], vs[j]}, color,
           QuadKind::Picture, clip);
    }
}

void UiPainter::paintText(const Text& text, const glm::mat4& m, const Clip& clip) {
  const UIRect* rect = text.gameObject().get<UIRect>();
  if (!rect) return;
  paintTextIn(text.text, rect->localRect(), text.fontSize, text.color, text.alignment, m, clip);
}

void UiPainter::paintTextIn(const std::string& s, Rect r, float fontSize, const glm::vec4& color, TextAlignment align,
                            const glm::mat4& m, const Clip& clip) {
  if (s.empty() || !font_.ok() || fontSize <= 0.0f || color.w <= 0.0f) return;
  // With a font size of 20 and a baked line height of 40 this is 0.5, so a box 100 units wide
  // wraps at 200 baked pixels.
  const float k = fontSize / font_.lineHeight();  // canvas units per baked pixel
  // Light labels sit on grass, sky and sunny panels alike: a dark rim keeps them legible everywhere.
  const float luma = 0.299f * color.x + 0.587f * color.y + 0.114f * color.z;
  const QuadKind kind = luma > 0.6f ? QuadKind::OutlinedGlyph : QuadKind::Glyph;
  const bool wrap = r.width() >= kMinWrapWidthInLines * fontSize;
  layoutLines(s, wrap ? r.width() / k : -1.0f);
  // Relies on the enum running row by row with three values each: 5 gives row 1 and column 2,
  // middle right.
  const int a = static_cast<int>(align);
  const int row = a / 3, col = a % 3;  // row 0 upper, 1 middle, 2 lower; col 0 left, 1 centre, 2 right
  const float total = static_cast<float>(lines_.size()) * fontSize;
  // y points up, so this is the upper edge of the block. Two lines of size 20 in a box from 0 to
  // 100 start at 100, 70 or 40 for upper, middle or lower.
  const float top = row == 0 ? r.max.y : row == 1 ? r.center().y + total * 0.5f : r.min.y + total;
  for (std::size_t li = 0; li < lines_.size(); ++li) {
    const Line& line = lines_[li];
    const float width = line.width * k;
    float pen = col == 0 ? r.min.x : col == 1 ? r.center().x - width * 0.5f : r.max.x - width;
    const float baseline = top - static_cast<float>(li) * fontSize - font_.ascent() * k;
    // nextCodepoint() moves i past the bytes it reads, which is the loop's only step.
    for (std::size_t i = line.begin; i < line.end;) {
      const std::uint32_t cp = Font::nextCodepoint(s, i);
      if (cp == '\n') continue;
      const Glyph& g = font_.glyph(cp);
      // A glyph without a picture, such as a space, adds no quad but still moves the pen.
      if (g.region.size.x > 0) {
        const float x0 = pen + g.offset.x * k, y1 = baseline - g.offset.y * k;
        const glm::vec2 size = glm::vec2(g.region.size) * k;
        emit(m, Rect{{x0, y1 - size.y}, {x0 + size.x, y1}}, g.region.uvMin, g.region.uvMax, color, kind, clip);
      }
      pen += g.advance * k;
    }
  }
}

// Fills lines_ with byte ranges of the text and their widths in baked pixels. With advances of 10
// and a limit of 50, "aaa bbb" overflows at the second b (60), so "aaa" is stored with width 30
// and the next line starts with the 20 already measured. A limit of zero or less breaks at
// newlines only.
void UiPainter::layoutLines(const std::string& s, float maxWidth) {
  lines_.clear();
  std::size_t start = 0, lastSpace = std::string::npos;
  float width = 0.0f, widthAtSpace = 0.0f;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t at = i;
    const std::uint32_t cp = Font::nextCodepoint(s, i);
    if (cp == '\n') {
      lines_.push_back({start, at, width});
      start = i;
      width = 0.0f;
      lastSpace = std::string::npos;
      continue;
    }
    const float adv = font_.glyph(cp).advance;
    if (cp == ' ') {
      lastSpace = at;
      widthAtSpace = width;
    }
    width += adv;
    // A word with no space before it on its line runs past the limit unbroken, and a space itself
    // never causes a break.
    if (maxWidth > 0.0f && width > maxWidth && lastSpace != std::string::npos && cp != ' ') {
      // Break at the last space; the space itself belongs to neither line.
      lines_.push_back({start, lastSpace, widthAtSpace});
      width -= widthAtSpace + font_.glyph(' ').advance;
      start = lastSpace + 1;
      lastSpace = std::string::npos;
    }
  }
  // Runs even when nothing is left, so a text ending in a newline gets an empty last line that
  // counts towards the block's height.
  lines_.push_back({start, s.size(), width});
}

void UiPainter::paintParticles(const ParticleEffect& fx, glm::vec2 emitter, float scale, const glm::mat4& canvasToOut,
                               QuadBatch& out) {
  if (fx.particles().empty()) return;
  const Icon& icon = icons_.get(fx.sprite.name.empty() ? kDotSprite : fx.sprite.name);
  // visit() calls this in the middle of a walk, so the walk's matrix and batch are put back at the
  // end.
  const glm::mat4* savedOut = toOut_;
  QuadBatch* savedBatch = out_;
  toOut_ = &canvasToOut;
  out_ = &out;
  const glm::mat4 identity(1.0f);
  for (const Particle& p : fx.particles()) {
    const glm::vec2 c = emitter + glm::vec2(p.offset) * scale;
    const float h = fx.sizeOf(p) * scale * 0.5f;
    emit(identity, Rect{c - h, c + h}, icon.region.uvMin, icon.region.uvMax, fx.colorOf(p), QuadKind::Picture, Clip{});
  }
  toOut_ = savedOut;
  out_ = savedBatch;
}

// Leaves toOut_ and out_ on its own arguments, so it must not be called during a walk; paint()
// sets both afresh.
void UiPainter::paintLabel(const std::string& text, glm::vec2 centre, float fontSize, const glm::vec4& color,
                           const glm::mat4& canvasToOut, QuadBatch& out) {
  toOut_ = &canvasToOut;
  out_ = &out;
  // A box 20000 units wide keeps ordinary labels from wrapping, while its middle still centres the
  // text.
  const Rect r{centre - glm::vec2(1e4f, fontSize), centre + glm::vec2(1e4f, fontSize)};
  paintTextIn(text, r, fontSize, color, TextAlignment::MiddleCenter, glm::mat4(1.0f), Clip{});
}

void UiPainter::emit(const glm::mat4& m, Rect r, glm::vec2 uvMin, glm::vec2 uvMax, const glm::vec4& color, QuadKind kind,
                     const Clip& clip) {
  if (color.w <= 0.0f) return;
  // Corners run bottom left, bottom right, top right, top left; the texture coordinates below
  // follow the same order, with v growing downwards.
  glm::vec3 p[4] = {glm::vec3(m * glm::vec4(r.min.x, r.min.y, 0.0f, 1.0f)), glm::vec3(m * glm::vec4(r.max.x, r.min.y, 0.0f, 1.0f)),
                    glm::vec3(m * glm::vec4(r.max.x, r.max.y, 0.0f, 1.0f)), glm::vec3(m * glm::vec4(r.min.x, r.max.y, 0.0f, 1.0f))};
  const glm::vec2 ex = glm::vec2(p[1] - p[0]), ey = glm::vec2(p[3] - p[0]);
  if (std::abs(ex.x * ey.y - ex.y * ey.x) < 1e-8f) return;  // scaled to nothing or turned edge-on
  glm::vec2 uv[4] = {{uvMin.x, uvMax.y}, {uvMax.x, uvMax.y}, {uvMax.x, uvMin.y}, {uvMin.x, uvMin.y}};
  if (clip.on) {
    // Edges must lie along the axes for clipAxis() to work; mirrored quads qualify, but a quarter
    // turn does not.
    const bool upright = std::abs(ex.y) < 1e-5f && std::abs(ey.x) < 1e-5f;
    if (upright) {
      float x0 = p[0].x, x1 = p[1].x, u0 = uv[0].x, u1 = uv[1].x;
      float y0 = p[0].y, y1 = p[3].y, v0 = uv[0].y, v1 = uv[3].y;
      if (!clipAxis(x0, x1, u0, u1, clip.rect.min.x, clip.rect.max.x)) return;
      if (!clipAxis(y0, y1, v0, v1, clip.rect.min.y, clip.rect.max.y)) return;
      p[0].x = p[3].x = x0;
      p[1].x = p[2].x = x1;
      p[0].y = p[1].y = y0;
      p[2].y = p[3].y = y1;
      uv[0] = {u0, v0};
      uv[1] = {u1, v0};
      uv[2] = {u1, v1};
      uv[3] = {u0, v1};
    } else {
      // A turned element inside a scroll view is kept or dropped whole.
      glm::vec2 lo(p[0]), hi(p[0]);
      for (const glm::vec3& q : p) {
        lo = glm::min(lo, glm::vec2(q));
        hi = glm::max(hi, glm::vec2(q));
      }
      // Tests the bounding box, so an element that is partly inside is drawn in full, even beyond
      // the window's edge.
      if (hi.x < clip.rect.min.x || lo.x > clip.rect.max.x || hi.y < clip.rect.min.y || lo.y > clip.rect.max.y) return;
    }
  }
  // Comes after the clipping because the clip rectangle is in canvas space, and the output matrix
  // may tilt the canvas so that its edges no longer follow the axes.
  for (glm::vec3& q : p) q = glm::vec3(*toOut_ * glm::vec4(q, 1.0f));
  out_->add(p, uv, color, kind);
}

}  // namespace bg
