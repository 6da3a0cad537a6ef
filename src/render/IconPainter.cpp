/*
 * Paints an icon, chosen by name, into a square of RGBA bytes. Shapes are signed distance
 * functions over a [-1, 1] square; `Picture` samples them at pixel centres, turns distance into
 * edge coverage and blends each fill over the ones before it. `IconPainter::paint` finds the
 * painter in `kEntries`, runs it, adds a rim where the entry asks for one, flattens the result for
 * a masked name, and writes it out. The order of fills inside a painter is therefore its depth
 * order, back to front.
 */
#include "render/IconPainter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

#include "render/Font.h"

namespace bg {

namespace {

// Painting space: the picture is [-1, 1] on both axes, +Y up; a pixel is 1/64 of a unit.
constexpr int N = IconPainter::kSize;
// Used both to place pixel centres and to turn a distance in units into pixels, so the two always
// agree.
constexpr float kPixel = 2.0f / N;

using Sdf = std::function<float(glm::vec2)>;

// --- distance functions (units; negative inside) ---

float circle(glm::vec2 p, glm::vec2 c, float r) { return glm::length(p - c) - r; }

float box(glm::vec2 p, glm::vec2 c, glm::vec2 half, float round = 0.0f) {
  const glm::vec2 q = glm::abs(p - c) - half + round;
  // Outside the core the first term is the distance to it and the second is 0; inside, the first
  // is 0 and the second is the negative depth to the nearest side.
  return glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, q.y), 0.0f) - round;
}

// Distance to the segment a-b, less the radius, which gives a bar with round ends. The ends must
// differ, as the squared length of the segment is a divisor.
float capsule(glm::vec2 p, glm::vec2 a, glm::vec2 b, float r) {
  const glm::vec2 pa = p - a, ba = b - a;
  // The clamp holds the nearest point on the segment: 0 is `a`, 1 is `b`.
  const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
  return glm::length(pa - ba * h) - r;
}

// Turns the sample point clockwise, so a shape measured through it appears turned counterclockwise
// by `degrees`. At 90 the point {0, 1} becomes {1, 0}: what the shape has on its right shows at
// the top.
glm::vec2 rotate(glm::vec2 p, float degrees) {
  const float a = glm::radians(degrees), c = std::cos(a), s = std::sin(a);
  return {c * p.x + s * p.y, -s * p.x + c * p.y};
}

// Close enough to a true distance for anti-aliasing at these sizes.
float ellipse(glm::vec2 p, glm::vec2 c, glm::vec2 radii, float degrees = 0.0f) {
  // Scaled by the radii, the rim lies at length 1; the smaller radius then brings the result back
  // to units. This is exact along the short axis and too small along the long one, so edges there
  // come out slightly softer.
  const glm::vec2 q = rotate(p - c, degrees) / radii;
  return (glm::length(q) - 1.0f) * std::min(radii.x, radii.y);
}

// Signed distance to a closed polygon of `n` corners, listed in either direction. It keeps the
// smallest squared distance to an edge and takes one root at the end. Neighbouring corners must
// differ, since each edge's squared length is a divisor.
float polygon(glm::vec2 p, const glm::vec2* v, int n) {
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1.0f;
  for (int i = 0, j = n - 1; i < n; j = i, ++i) {
    const glm::vec2 e = v[j] - v[i], w = p - v[i];
    const glm::vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, glm::dot(b, b));
    // Flips the sign for every edge crossed by a ray from the point, so an odd count means inside.
    // The test pairs >= with <, so a corner shared by two edges is not counted twice.
    const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

// Corners alternate between the outer and inner radius, starting with a tip straight up. Five
// points give 10 corners 36 degrees apart. The array holds 16 corners, so `points` can be 8 at
// most for a whole star.
float star(glm::vec2 p, glm::vec2 c, float outer, float inner, int points = 5) {
  std::array<glm::vec2, 16> v{};
  const int n = std::min(points * 2, 16);
  for (int i = 0; i < n; ++i) {
    const float a = glm::half_pi<float>() + glm::pi<float>() * static_cast<float>(i) / static_cast<float>(points);
    const float r = (i % 2 == 0) ? outer : inner;
    v[static_cast<std::size_t>(i)] = c + glm::vec2(std::cos(a), std::sin(a)) * r;
  }
  return polygon(p, v.data(), n);
}

// These combine distances: the smaller one is inside either shape, the larger one inside both. The
// painters also use `std::abs(d) - w`, which keeps only a band reaching `w` to each side of the
// edge of `d`.
float unite(float a, float b) { return std::min(a, b); }
float intersect(float a, float b) { return std::max(a, b); }
float subtract(float a, float b) { return std::max(a, -b); }

// --- the picture being painted: straight-alpha floats ---

struct Color {
  // Three values make an opaque colour, as alpha defaults to 1.
  float r, g, b, a = 1.0f;
};

// A square canvas with row 0 at the top. Colours stay unmultiplied by alpha while layers are
// blended, and only `write` multiplies them.
class Picture {
 public:
  Picture() : px_(static_cast<std::size_t>(N) * N, Color{0.0f, 0.0f, 0.0f, 0.0f}) {}

  // The half steps to the pixel's centre, so the picture is sampled symmetrically; y is flipped
  // because rows run downwards while the painting space has +Y up.
  static glm::vec2 at(int x, int y) {
    return {(static_cast<float>(x) + 0.5f) * kPixel - 1.0f, 1.0f - (static_cast<float>(y) + 0.5f) * kPixel};
  }

  // Fills the shape with a vertical gradient from `top` (at y = +1) to `bottom` (at y = -1).
  void fill(const Sdf& shape, Color top, Color bottom) {
    for (int y = 0; y < N; ++y) {
      // Dividing by N - 1 gives the first row exactly `top` and the last exactly `bottom`. The
      // gradient spans the whole picture, not the shape, so a small shape shows only a part of it.
      const float t = static_cast<float>(y) / (N - 1);
      const Color c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t,
                    top.a + (bottom.a - top.a) * t};
      for (int x = 0; x < N; ++x) {
        // Makes an edge one pixel wide: a distance of 0 gives 0.5, half a pixel inside gives 1 and
        // half a pixel outside gives 0.
        const float cov = std::clamp(0.5f - shape(at(x, y)) / kPixel, 0.0f, 1.0f);
        if (cov > 0.0f) over(x, y, c, cov);
      }
    }
  }
  void fill(const Sdf& shape, Color c) { fill(shape, c, c); }

  // A soft radial glow (particles): alpha falls off smoothly to the rim.
  void glow(float radius, Color c) {
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) {
        const float r = glm::length(at(x, y)) / radius;
        // A smoothstep turned round: 1 at the centre, 0 at the rim and flat at both ends. Halfway
        // out it is 0.25 * 2 = 0.5.
        if (r < 1.0f) over(x, y, c, (1.0f - r) * (1.0f - r) * (1.0f + 2.0f * r));
      }
  }

  // A dark rim under everything painted so far, `width` pixels wide.
  void outline(int width, Color c) {
    // The spread alpha goes to its own buffer, as every pixel must read its neighbours' alpha
    // before any of them is changed.
    std::vector<float> dilated(px_.size(), 0.0f);
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) {
        float m = 0.0f;
        for (int dy = -width; dy <= width; ++dy)
          for (int dx = -width; dx <= width; ++dx) {
            const int sx = x + dx, sy = y + dy;
            // Neighbours beyond the canvas are skipped, and the rim is cut off there, so outlined
            // shapes need a margin of about `width` pixels.
            if (sx < 0 || sy < 0 || sx >= N || sy >= N) continue;
            const float dist = std::sqrt(static_cast<float>(dx * dx + dy * dy));
            // A round brush with a soft edge: at width 3, a neighbour 2.5 pixels away counts
            // fully, one at 3 counts half and one at 3.5 not at all. The corner of the search
            // square, 4.2 away, drops out.
            const float edge = std::clamp(static_cast<float>(width) + 0.5f - dist, 0.0f, 1.0f);
            m = std::max(m, px_[static_cast<std::size_t>(sy * N + sx)].a * edge);
          }
        dilated[static_cast<std::size_t>(y * N + x)] = m;
      }
    for (std::size_t i = 0; i < px_.size(); ++i) {
      // The old pixel is saved, replaced by the rim and blended back on top, which puts the rim
      // beneath the picture without painting it again.
      const Color top = px_[i];
      px_[i] = Color{c.r, c.g, c.b, dilated[i] * c.a};
      overAt(i, top, 1.0f);
    }
  }

  // One flat colour wherever something is painted, keeping the coverage: the silhouette of a picture.
  void flatten(Color c) {
    for (Color& px : px_) px = Color{c.r, c.g, c.b, px.a * c.a};
  }

  // Writes N rows of N pixels; `stride` is in bytes and may be longer than a row, so the tile can
  // sit inside a larger image. Transparent pixels are written as zeros too, so nothing old remains
  // in the tile.
  void write(std::uint8_t* rgba, int stride) const {
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) {
        const Color& c = px_[static_cast<std::size_t>(y * N + x)];
        std::uint8_t* o = rgba + y * stride + x * 4;
        // Colour is stored multiplied by alpha, so filtering between a covered and an empty pixel
        // does not pull in a false edge colour. Red 0.16 at alpha 0.95 is stored as 39.
        o[0] = toByte(c.r * c.a);
        o[1] = toByte(c.g * c.a);
        o[2] = toByte(c.b * c.a);
        o[3] = toByte(c.a);
      }
  }

  // Lays a colour on through a bitmap of 0 to 255 coverage, row length `w`. The offset may be
  // negative when the bitmap is larger than the picture; what falls outside is skipped.
  void blendCoverage(const std::vector<std::uint8_t>& cov, int w, int h, int ox, int oy, Color c) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int tx = ox + x, ty = oy + y;
        if (tx < 0 || ty < 0 || tx >= N || ty >= N) continue;
        over(tx, ty, c, cov[static_cast<std::size_t>(y * w + x)] / 255.0f);
      }
  }

 private:
  // The clamp comes before the cast, so a value slightly out of range cannot wrap round; 0.5
  // rounds to 128.
  static std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
  void over(int x, int y, Color c, float cov) { overAt(static_cast<std::size_t>(y * N + x), c, cov); }
  // The usual "over" blend for unmultiplied colour: half-covered white on opaque black gives alpha
  // 1 and a grey of 0.5, while on an empty pixel the new colour is kept as it is.
  void overAt(std::size_t i, Color c, float cov) {
    Color& d = px_[i];
    const float sa = c.a * cov;
    const float oa = sa + d.a * (1.0f - sa);
    // Both layers are empty, and going on would divide by zero.
    if (oa <= 0.0f) return;
    d.r = (c.r * sa + d.r * d.a * (1.0f - sa)) / oa;
    d.g = (c.g * sa + d.g * d.a * (1.0f - sa)) / oa;
    d.b = (c.b * sa + d.b * d.a * (1.0f - sa)) / oa;
    d.a = oa;
  }
  std::vector<Color> px_;
};

constexpr Color kInk{0.16f, 0.11f, 0.09f, 0.95f};
constexpr Color kWhite{1.0f, 1.0f, 1.0f};
// Partly transparent, so the gradient beneath still shows through the highlight.
constexpr Color kShine{1.0f, 1.0f, 1.0f, 0.55f};

// Scales towards black and leaves alpha alone; `k` above 1 would leave the 0 to 1 range until
// `write` clamps it.
Color shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Color lighten(Color c, float k) { return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a}; }

// --- the icons ---

void paintCoin(Picture& p) {
  const Color gold{1.0f, 0.8f, 0.2f};
  p.fill([](glm::vec2 q) { return circle(q, {0, 0}, 0.86f); }, lighten(gold, 0.3f), shade(gold, 0.8f));
  // A band around radius 0.66, from 0.615 to 0.705, leaving room inside for the star of radius
  // 0.45.
  p.fill([](glm::vec2 q) { return std::abs(circle(q, {0, 0}, 0.66f)) - 0.045f; }, shade(gold, 0.75f));
  p.fill([](glm::vec2 q) { return star(q, {0, -0.02f}, 0.45f, 0.2f); }, lighten(gold, 0.5f), shade(gold, 0.9f));
  p.fill([](glm::vec2 q) { return ellipse(q, {-0.38f, 0.45f}, {0.2f, 0.1f}, 40.0f); }, kShine);
}

void paintMoney(Picture& p) {
  const Color green{0.36f, 0.74f, 0.36f};
  // The layers are all sampled through the same 12 degree turn; change the angle in every one of
  // them or they drift apart.
  p.fill([](glm::vec2 q) { return box(rotate(q, 12.0f), {0, 0}, {0.9f, 0.52f}, 0.08f); }, lighten(green, 0.2f), shade(green, 0.85f));
  p.fill([](glm::vec2 q) { return std::abs(box(rotate(q, 12.0f), {0, 0}, {0.74f, 0.37f}, 0.05f)) - 0.035f; }, lighten(green, 0.45f));
  p.fill([](glm::vec2 q) { return circle(rotate(q, 12.0f), {0, 0}, 0.24f); }, shade(green, 0.7f));
  p.fill([](glm::vec2 q) { return std::abs(circle(rotate(q, 12.0f), {0, 0}, 0.13f)) - 0.03f; }, lighten(green, 0.5f));
}

void paintLog(Picture& p) {
  const Color bark{0.6f, 0.38f, 0.18f};
  p.fill([](glm::vec2 q) { return capsule(q, {-0.55f, -0.05f}, {0.5f, 0.05f}, 0.4f); }, lighten(bark, 0.15f), shade(bark, 0.7f));
  for (float y : {-0.17f, 0.1f})
    p.fill([y](glm::vec2 q) { return capsule(q, {-0.7f, y - 0.02f}, {0.2f, y + 0.05f}, 0.025f); }, shade(bark, 0.65f));
  const Color wood{0.93f, 0.76f, 0.5f};
  p.fill([](glm::vec2 q) { return ellipse(q, {0.55f, 0.05f}, {0.25f, 0.39f}); }, wood);
  // The rings scale both radii of the cut end by the same factor, so they keep its shape.
  for (float r : {0.45f, 0.75f})
    p.fill([r](glm::vec2 q) { return std::abs(ellipse(q, {0.55f, 0.05f}, {0.25f * r, 0.39f * r})) - 0.02f; }, shade(wood, 0.75f));
}

void paintFlower(Picture& p) {
  // The stem comes first so that the petals and the centre cover its upper end.
  p.fill([](glm::vec2 q) { return capsule(q, {0.05f, -0.95f}, {0.0f, -0.2f}, 0.06f); }, Color{0.3f, 0.65f, 0.25f});
  const Color petal{1.0f, 0.55f, 0.75f};
  for (int k = 0; k < 5; ++k) {
    // Petals stand 72 degrees apart, the first straight up, round a centre raised by 0.12. They
    // overlap in the middle, which the last disc hides.
    const float a = glm::radians(90.0f + 72.0f * static_cast<float>(k));
    const glm::vec2 c = glm::vec2(std::cos(a), std::sin(a)) * 0.42f + glm::vec2(0.0f, 0.12f);
    p.fill([c](glm::vec2 q) { return circle(q, c, 0.3f); }, lighten(petal, 0.35f), shade(petal, 0.9f));
  }
  p.fill([](glm::vec2 q) { return circle(q, {0.0f, 0.12f}, 0.24f); }, Color{1.0f, 0.9f, 0.3f}, Color{0.95f, 0.65f, 0.1f});
}

void paintMushroom(Picture& p) {
  p.fill([](glm::vec2 q) { return box(q, {0.0f, -0.45f}, {0.22f, 0.4f}, 0.16f); }, Color{0.98f, 0.93f, 0.82f}, Color{0.85f, 0.78f, 0.66f});
  // The second term is negative above y = -0.12, so the intersection cuts the ellipse flat
  // underneath.
  const Sdf cap = [](glm::vec2 q) { return intersect(ellipse(q, {0.0f, -0.02f}, {0.88f, 0.72f}), -0.12f - q.y); };
  const Color red{0.9f, 0.2f, 0.18f};
  p.fill(cap, lighten(red, 0.2f), shade(red, 0.8f));
  // Each spot packs x, y and radius into a vec3. Intersecting with the cap trims a spot that would
  // reach past its edge.
  for (glm::vec3 d : {glm::vec3(-0.45f, 0.18f, 0.13f), glm::vec3(0.12f, 0.42f, 0.12f), glm::vec3(0.48f, 0.1f, 0.11f),
                      glm::vec3(-0.05f, 0.05f, 0.08f)})
    p.fill([d, cap](glm::vec2 q) { return intersect(circle(q, {d.x, d.y}, d.z), cap(q)); }, kWhite);
}

void paintPumpkin(Picture& p) {
  const Color orange{0.98f, 0.55f, 0.12f};
  // The side lobes are darker and painted first; the bright middle lobe then overlaps them and
  // reads as nearer.
  for (float x : {-0.4f, 0.4f})
    p.fill([x](glm::vec2 q) { return ellipse(q, {x, -0.12f}, {0.45f, 0.6f}); }, shade(orange, 0.92f), shade(orange, 0.75f));
  p.fill([](glm::vec2 q) { return ellipse(q, {0.0f, -0.12f}, {0.42f, 0.66f}); }, lighten(orange, 0.2f), shade(orange, 0.9f));
  p.fill([](glm::vec2 q) { return capsule(q, {0.0f, 0.45f}, {0.12f, 0.82f}, 0.09f); }, Color{0.4f, 0.6f, 0.2f});
  p.fill([](glm::vec2 q) { return ellipse(q, {0.35f, 0.68f}, {0.25f, 0.1f}, -25.0f); }, Color{0.35f, 0.7f, 0.25f});
}

void paintBee(Picture& p) {
  const Color wing{0.88f, 0.95f, 1.0f};
  p.fill([](glm::vec2 q) { return ellipse(q, {-0.15f, 0.5f}, {0.28f, 0.36f}, 20.0f); }, wing);
  p.fill([](glm::vec2 q) { return ellipse(q, {0.25f, 0.52f}, {0.26f, 0.34f}, -15.0f); }, wing);
  const Sdf body = [](glm::vec2 q) { return ellipse(q, {0.1f, -0.12f}, {0.7f, 0.48f}); };
  p.fill(body, Color{1.0f, 0.88f, 0.2f}, Color{0.95f, 0.65f, 0.05f});
  // Each stripe is a vertical band 0.18 wide, trimmed to the body: for x = 0.3 it runs from 0.21
  // to 0.39.
  for (float x : {-0.08f, 0.3f})
    p.fill([x, body](glm::vec2 q) { return intersect(std::abs(q.x - x) - 0.09f, body(q)); }, Color{0.15f, 0.12f, 0.1f});
  const glm::vec2 sting[3] = {{0.95f, -0.12f}, {0.7f, 0.0f}, {0.7f, -0.25f}};
  // Capturing the array by reference is enough, because `fill` calls the shape only before it
  // returns. The triangle's base lies inside the body, so no gap opens between them.
  p.fill([&sting](glm::vec2 q) { return polygon(q, sting, 3); }, Color{0.15f, 0.12f, 0.1f});
  p.fill([](glm::vec2 q) { return circle(q, {-0.62f, -0.08f}, 0.28f); }, Color{0.2f, 0.16f, 0.14f});
  p.fill([](glm::vec2 q) { return circle(q, {-0.7f, 0.0f}, 0.08f); }, kWhite);
}

void paintButterfly(Picture& p) {
  const Color upper{0.55f, 0.35f, 0.95f}, lower{1.0f, 0.55f, 0.2f};
  // `s` mirrors the wing: both the x position and the angle must change sign, or the two sides
  // would tilt the same way.
  for (float s : {-1.0f, 1.0f}) {
    p.fill([s](glm::vec2 q) { return ellipse(q, {0.42f * s, 0.3f}, {0.46f, 0.36f}, 35.0f * s); }, lighten(upper, 0.2f), shade(upper, 0.85f));
    p.fill([s](glm::vec2 q) { return ellipse(q, {0.3f * s, -0.38f}, {0.3f, 0.28f}, -20.0f * s); }, lighten(lower, 0.15f), shade(lower, 0.85f));
    p.fill([s](glm::vec2 q) { return circle(q, {0.5f * s, 0.38f}, 0.1f); }, kWhite);
  }
  p.fill([](glm::vec2 q) { return capsule(q, {0.0f, -0.6f}, {0.0f, 0.42f}, 0.09f); }, Color{0.2f, 0.15f, 0.15f});
  for (float s : {-1.0f, 1.0f}) {
    p.fill([s](glm::vec2 q) { return capsule(q, {0.0f, 0.45f}, {0.28f * s, 0.85f}, 0.025f); }, Color{0.2f, 0.15f, 0.15f});
    p.fill([s](glm::vec2 q) { return circle(q, {0.28f * s, 0.85f}, 0.06f); }, Color{0.2f, 0.15f, 0.15f});
  }
}

void paintBone(Picture& p) {
  const Color bone{0.98f, 0.95f, 0.87f};
  // `perp` is a unit vector at right angles to the line from `a` to `b`; it spreads the two knobs
  // at each end.
  const glm::vec2 a{-0.48f, -0.48f}, b{0.48f, 0.48f}, perp{-0.7071f, 0.7071f};
  // Shaft and knobs are joined into one shape and filled once, so no edge or gradient step shows
  // where they meet.
  const Sdf shape = [=](glm::vec2 q) {
    float d = capsule(q, a, b, 0.16f);
    for (glm::vec2 end : {a * 1.1f, b * 1.1f})
      for (float s : {-1.0f, 1.0f}) d = unite(d, circle(q, end + perp * (0.17f * s), 0.21f));
    return d;
  };
  p.fill(shape, bone, shade(bone, 0.82f));
}

void paintHoney(Picture& p) {
  // The lower corners lie 0.54 from the circle's centre, inside its radius of 0.57, so only the
  // tip sticks out of the drop.
  const glm::vec2 tip[3] = {{0.0f, 0.9f}, {-0.5f, -0.05f}, {0.5f, -0.05f}};
  p.fill([&tip](glm::vec2 q) { return unite(circle(q, {0.0f, -0.25f}, 0.57f), polygon(q, tip, 3)); },
         Color{1.0f, 0.78f, 0.2f}, Color{0.9f, 0.48f, 0.05f});
  p.fill([](glm::vec2 q) { return ellipse(q, {-0.22f, -0.1f}, {0.1f, 0.22f}, -20.0f); }, kShine);
}

void paintWing(Picture& p) {
  const glm::vec2 pivot{-0.55f, -0.55f};
  // Feathers go from the steepest (85 degrees) to the flattest (25), so the longest one ends up on
  // top.
  for (int k = 3; k >= 0; --k) {
    const float a = 25.0f + 20.0f * static_cast<float>(k);
    const glm::vec2 dir(std::cos(glm::radians(a)), std::sin(glm::radians(a)));
    const float len = 0.62f - 0.05f * static_cast<float>(k);
    const Color c = k % 2 ? Color{0.86f, 0.93f, 1.0f} : Color{1.0f, 1.0f, 1.0f};
    // The centre lies one half-length from the pivot along the feather's own angle, so each
    // feather starts exactly at the pivot.
    p.fill([=](glm::vec2 q) { return ellipse(q, pivot + dir * len, {len, 0.19f}, a); }, c, shade(c, 0.9f));
  }
}

void paintPotion(Picture& p, Color liquid) {
  const Sdf glass = [](glm::vec2 q) { return unite(circle(q, {0.0f, -0.3f}, 0.6f), box(q, {0.0f, 0.42f}, {0.2f, 0.3f})); };
  p.fill(glass, Color{0.88f, 0.95f, 1.0f}, Color{0.75f, 0.85f, 0.95f});
  // The liquid shares the flask's centre but has a radius of 0.52 instead of 0.6, which leaves a
  // glass wall of 0.08; the second term keeps only what is below y = -0.12.
  p.fill([](glm::vec2 q) { return intersect(circle(q, {0.0f, -0.3f}, 0.52f), q.y + 0.12f); }, lighten(liquid, 0.2f), shade(liquid, 0.8f));
  for (glm::vec3 b : {glm::vec3(0.15f, -0.35f, 0.07f), glm::vec3(-0.12f, -0.55f, 0.05f), glm::vec3(0.25f, -0.6f, 0.04f)})
    p.fill([b](glm::vec2 q) { return circle(q, {b.x, b.y}, b.z); }, lighten(liquid, 0.55f));
  p.fill([](glm::vec2 q) { return box(q, {0.0f, 0.72f}, {0.28f, 0.07f}, 0.04f); }, Color{0.8f, 0.88f, 0.95f});
  p.fill([](glm::vec2 q) { return box(q, {0.0f, 0.84f}, {0.16f, 0.1f}, 0.04f); }, Color{0.7f, 0.48f, 0.28f});
  p.fill([](glm::vec2 q) { return ellipse(q, {-0.3f, -0.1f}, {0.08f, 0.2f}, -25.0f); }, kShine);
}

void paintLock(Picture& p) {
  const Color steel{0.78f, 0.8f, 0.86f};
  p.fill([](glm::vec2 q) {
    // Keeps the half of the ring above y = 0.25. The ring covers 0.26 to 0.46 from the centre, the
    // same span as the legs in x, so the two join without a step.
    const float arc = intersect(std::abs(circle(q, {0.0f, 0.25f}, 0.36f)) - 0.1f, 0.25f - q.y);
    return unite(arc, unite(box(q, {-0.36f, 0.1f}, {0.1f, 0.16f}), box(q, {0.36f, 0.1f}, {0.1f, 0.16f})));
  }, lighten(steel, 0.3f), shade(steel, 0.8f));
  const Color gold{1.0f, 0.76f, 0.2f};
  // Painted after the shackle, whose legs reach down to -0.06, below the body's top at 0.14, so
  // their ends are hidden.
  p.fill([](glm::vec2 q) { return box(q, {0.0f, -0.32f}, {0.62f, 0.46f}, 0.12f); }, lighten(gold, 0.2f), shade(gold, 0.8f));
  p.fill([](glm::vec2 q) { return unite(circle(q, {0.0f, -0.22f}, 0.12f), box(q, {0.0f, -0.42f}, {0.05f, 0.16f}, 0.03f)); },
         Color{0.35f, 0.22f, 0.1f});
}

void paintArrow(Picture& p, float degrees) {
  const glm::vec2 head[3] = {{0.0f, 0.92f}, {-0.72f, 0.08f}, {0.72f, 0.08f}};
  p.fill([&head, degrees](glm::vec2 q) {
    const glm::vec2 r = rotate(q, -degrees);
    return unite(polygon(r, head, 3), box(r, {0.0f, -0.38f}, {0.3f, 0.52f}, 0.06f));
  }, Color{1.0f, 0.9f, 0.3f}, Color{1.0f, 0.6f, 0.1f});
}

void paintStar(Picture& p) {
  p.fill([](glm::vec2 q) { return star(q, {0.0f, -0.05f}, 0.95f, 0.42f); }, Color{1.0f, 0.92f, 0.35f}, Color{1.0f, 0.62f, 0.08f});
}

void paintPlus(Picture& p) {
  p.fill([](glm::vec2 q) { return unite(box(q, {0, 0}, {0.78f, 0.25f}, 0.08f), box(q, {0, 0}, {0.25f, 0.78f}, 0.08f)); },
         Color{0.5f, 0.95f, 0.45f}, Color{0.2f, 0.7f, 0.25f});
}

// The "+1" over a piece reaching the character: a plus and a one, in the gathering green.
void paintPlusOne(Picture& p) {
  p.fill([](glm::vec2 q) {
    const float plus = unite(box(q, {-0.38f, 0}, {0.36f, 0.12f}, 0.05f), box(q, {-0.38f, 0}, {0.12f, 0.36f}, 0.05f));
    const float one = unite(capsule(q, {0.48f, -0.62f}, {0.48f, 0.62f}, 0.14f), capsule(q, {0.48f, 0.62f}, {0.22f, 0.4f}, 0.12f));
    return unite(plus, one);
  }, Color{0.55f, 1.0f, 0.45f}, Color{0.2f, 0.7f, 0.25f});
}

void paintCheck(Picture& p) {
  // Both strokes share the point {-0.18, -0.45} and the radius, which makes the bend a round
  // joint.
  p.fill([](glm::vec2 q) { return unite(capsule(q, {-0.62f, 0.02f}, {-0.18f, -0.45f}, 0.15f), capsule(q, {-0.18f, -0.45f}, {0.66f, 0.52f}, 0.15f)); },
         Color{0.5f, 0.95f, 0.45f}, Color{0.2f, 0.7f, 0.25f});
}

void paintClose(Picture& p) {
  p.fill([](glm::vec2 q) { return unite(capsule(q, {-0.6f, -0.6f}, {0.6f, 0.6f}, 0.16f), capsule(q, {-0.6f, 0.6f}, {0.6f, -0.6f}, 0.16f)); },
         Color{1.0f, 0.45f, 0.4f}, Color{0.85f, 0.2f, 0.2f});
}

void paintHeart(Picture& p) {
  const glm::vec2 tip[3] = {{-0.78f, 0.12f}, {0.78f, 0.12f}, {0.0f, -0.85f}};
  p.fill([&tip](glm::vec2 q) {
    return unite(unite(circle(q, {-0.38f, 0.3f}, 0.43f), circle(q, {0.38f, 0.3f}, 0.43f)), polygon(q, tip, 3));
  }, Color{1.0f, 0.4f, 0.45f}, Color{0.8f, 0.12f, 0.2f});
}

void paintCrown(Picture& p) {
  // Runs along the base, then back over three spikes and the two dips between them; the balls
  // below sit just above those spikes.
  const glm::vec2 v[7] = {{-0.8f, -0.55f}, {0.8f, -0.55f}, {0.88f, 0.5f}, {0.42f, 0.02f}, {0.0f, 0.62f}, {-0.42f, 0.02f}, {-0.88f, 0.5f}};
  p.fill([&v](glm::vec2 q) { return polygon(q, v, 7); }, Color{1.0f, 0.88f, 0.3f}, Color{0.95f, 0.6f, 0.08f});
  for (glm::vec2 c : {glm::vec2(-0.88f, 0.55f), glm::vec2(0.0f, 0.68f), glm::vec2(0.88f, 0.55f)})
    p.fill([c](glm::vec2 q) { return circle(q, c, 0.1f); }, Color{1.0f, 0.9f, 0.4f});
  p.fill([](glm::vec2 q) { return circle(q, {0.0f, -0.2f}, 0.14f); }, Color{0.9f, 0.2f, 0.3f});
}

void paintHand(Picture& p) {
  p.fill([](glm::vec2 q) {
    // Palm, fingers and thumb are gathered into one distance, so the hand is a single silhouette
    // without inner edges.
    float d = box(q, {0.08f, -0.42f}, {0.4f, 0.38f}, 0.2f);
    d = unite(d, capsule(q, {-0.12f, -0.2f}, {-0.12f, 0.72f}, 0.14f));
    d = unite(d, capsule(q, {-0.3f, -0.35f}, {-0.6f, -0.05f}, 0.12f));
    for (float x : {0.12f, 0.32f}) d = unite(d, capsule(q, {x, -0.2f}, {x, 0.02f}, 0.12f));
    return d;
  }, Color{1.0f, 1.0f, 1.0f}, Color{0.85f, 0.88f, 0.92f});
}

void paintGear(Picture& p) {
  p.fill([](glm::vec2 q) {
    float d = circle(q, {0, 0}, 0.62f);
    // Eight teeth 45 degrees apart. Each starts at 0.52 from the centre, inside the disc of 0.62,
    // so it is joined to it.
    for (int k = 0; k < 8; ++k) d = unite(d, box(rotate(q, 45.0f * static_cast<float>(k)), {0.0f, 0.72f}, {0.16f, 0.2f}, 0.04f));
    // The hole is cut after the teeth are added and stays transparent, so `outline` draws a rim
    // inside it as well.
    return subtract(d, circle(q, {0, 0}, 0.26f));
  }, Color{0.85f, 0.87f, 0.9f}, Color{0.6f, 0.63f, 0.68f});
}

void paintSpeaker(Picture& p, bool on) {
  const glm::vec2 cone[4] = {{-0.35f, 0.24f}, {0.05f, 0.6f}, {0.05f, -0.6f}, {-0.35f, -0.24f}};
  p.fill([&cone](glm::vec2 q) { return unite(box(q, {-0.5f, 0.0f}, {0.2f, 0.24f}, 0.05f), polygon(q, cone, 4)); }, kWhite, Color{0.85f, 0.88f, 0.92f});
  if (on) {
    for (float r : {0.38f, 0.62f})
      p.fill([r](glm::vec2 q) { return intersect(std::abs(circle(q, {0.0f, 0.0f}, r)) - 0.065f, 0.25f - q.x + std::abs(q.y) * 0.2f); }, kWhite);
  } else {
    p.fill([](glm::vec2 q) { return unite(capsule(q, {0.3f, -0.3f}, {0.8f, 0.3f}, 0.09f), capsule(q, {0.3f, 0.3f}, {0.8f, -0.3f}, 0.09f)); },
           Color{1.0f, 0.35f, 0.3f});
  }
}

void paintPhone(Picture& p, bool on) {
  p.fill([](glm::vec2 q) { return box(q, {0, 0}, {0.3f, 0.56f}, 0.1f); }, Color{0.95f, 0.96f, 1.0f});
  p.fill([](glm::vec2 q) { return box(q, {0.0f, 0.04f}, {0.22f, 0.42f}, 0.04f); }, Color{0.45f, 0.6f, 0.8f});
  if (on) {
    // `s` mirrors the marks to both sides; each is three strokes that step between x and x + 0.08
    // on the way from y = 0.3 down to -0.3.
    for (float s : {-1.0f, 1.0f})
      for (float x : {0.48f, 0.66f})
        p.fill([s, x](glm::vec2 q) {
          return unite(capsule(q, {x * s, 0.3f}, {(x + 0.08f) * s, 0.1f}, 0.045f),
                       unite(capsule(q, {(x + 0.08f) * s, 0.1f}, {x * s, -0.1f}, 0.045f), capsule(q, {x * s, -0.1f}, {(x + 0.08f) * s, -0.3f}, 0.045f)));
        }, kWhite);
  } else {
    p.fill([](glm::vec2 q) { return capsule(q, {-0.62f, -0.7f}, {0.62f, 0.7f}, 0.09f); }, Color{1.0f, 0.35f, 0.3f});
  }
}

// The picture for a name without an entry: a grey disc with the name's first character. Without a
// font, or when the face has no such character, the disc stays bare.
void paintFallback(Picture& p, std::string_view name, Font* font) {
  p.fill([](glm::vec2 q) { return circle(q, {0, 0}, 0.9f); }, Color{0.66f, 0.7f, 0.78f}, Color{0.46f, 0.5f, 0.6f});
  if (!font || name.empty()) return;
  std::size_t i = 0;
  std::uint32_t cp = Font::nextCodepoint(name, i);
  // Only ASCII letters are raised to capitals; other characters are drawn as they come.
  if (cp >= 'a' && cp <= 'z') cp = cp - 'a' + 'A';
  std::vector<std::uint8_t> cov;
  int w = 0, h = 0;
  // Centres the character's own bitmap rather than its baseline, so a low or small character still
  // sits in the middle.
  if (font->coverage(cp, 96.0f, cov, w, h)) p.blendCoverage(cov, w, h, (N - w) / 2, (N - h) / 2, kWhite);
}


// --- the level-end prizes (each also has a silhouette, "<name>_masked") and the leaderboard's flags ---

void paintPrizeCat(Picture& p) {
  const Color fur{0.96f, 0.6f, 0.26f};
  p.fill([](glm::vec2 q) { return unite(capsule(q, {0.42f, -0.78f}, {0.78f, -0.3f}, 0.08f), capsule(q, {0.78f, -0.3f}, {0.66f, 0.02f}, 0.08f)); },
         shade(fur, 0.9f));
  p.fill([](glm::vec2 q) { return ellipse(q, {0.0f, -0.5f}, {0.52f, 0.42f}); }, lighten(fur, 0.12f), shade(fur, 0.8f));
  const glm::vec2 earL[3] = {{-0.36f, 0.16f}, {-0.3f, 0.56f}, {-0.06f, 0.36f}};
  const glm::vec2 earR[3] = {{0.36f, 0.16f}, {0.3f, 0.56f}, {0.06f, 0.36f}};
  // Ears and head form one shape, so the gradient runs across them unbroken.
  p.fill([&earL, &earR](glm::vec2 q) { return unite(circle(q, {0.0f, 0.08f}, 0.37f), unite(polygon(q, earL, 3), polygon(q, earR, 3))); },
         lighten(fur, 0.15f), fur);
  const Color eye{0.55f, 0.92f, 0.35f};
  for (float s : {-1.0f, 1.0f}) {
    p.fill([s](glm::vec2 q) { return ellipse(q, {0.14f * s, 0.12f}, {0.085f, 0.11f}); }, eye);
    p.fill([s](glm::vec2 q) { return ellipse(q, {0.14f * s, 0.12f}, {0.025f, 0.085f}); }, Color{0.08f, 0.06f, 0.08f});
  }
  const glm::vec2 nose[3] = {{-0.05f, 0.0f}, {0.05f, 0.0f}, {0.0f, -0.06f}};
  p.fill([&nose](glm::vec2 q) { return polygon(q, nose, 3); }, Color{1.0f, 0.55f, 0.65f});
  const Color hat{0.55f, 0.3f, 0.85f};
  const glm::vec2 cone[3] = {{-0.26f, 0.5f}, {0.26f, 0.5f}, {0.12f, 0.98f}};
  // The hat comes after the head and covers its top; the band goes on last to hide the joint of
  // brim and cone.
  p.fill([&cone](glm::vec2 q) { return unite(ellipse(q, {0.0f, 0.48f}, {0.46f, 0.08f}), polygon(q, cone, 3)); }, lighten(hat, 0.2f), shade(hat, 0.8f));
  p.fill([](glm::vec2 q) { return box(q, {0.0f, 0.55f}, {0.27f, 0.045f}); }, Color{1.0f, 0.82f, 0.25f});
}

void paintPrizeOwl(Picture& p) {
  const Color brown{0.62f, 0.42f, 0.24f};
  const glm::vec2 tuftL[3] = {{-0.52f, 0.4f}, {-0.56f, 0.88f}, {-0.18f, 0.56f}};
  const glm::vec2 tuftR[3] = {{0.52f, 0.4f}, {0.56f, 0.88f}, {0.18f, 0.56f}};
  p.fill([&tuftL, &tuftR](glm::vec2 q) { return unite(ellipse(q, {0.0f, -0.12f}, {0.62f, 0.76f}), unite(polygon(q, tuftL, 3), polygon(q, tuftR, 3))); },
         lighten(brown, 0.15f), shade(brown, 0.75f));
  for (float s : {-1.0f, 1.0f})
    p.fill([s](glm::vec2 q) { return ellipse(q, {0.52f * s, -0.22f}, {0.17f, 0.44f}, -12.0f * s); }, shade(brown, 0.72f));
  p.fill([](glm::vec2 q) { return ellipse(q, {0.0f, -0.34f}, {0.38f, 0.46f}); }, Color{0.98f, 0.9f, 0.72f}, Color{0.9f, 0.78f, 0.58f});
  for (float y : {-0.2f, -0.38f, -0.56f})
    for (float x : {-0.16f, 0.0f, 0.16f})
      p.fill([x, y](glm::vec2 q) { return intersect(std::abs(circle(q, {x, y + 0.06f}, 0.08f)) - 0.018f, y + 0.06f - q.y); }, shade(brown, 0.9f));
  for (float s : {-1.0f, 1.0f}) {
    // Three discs on one centre, which have to be painted from the largest to the smallest.
    p.fill([s](glm::vec2 q) { return circle(q, {0.22f * s, 0.26f}, 0.21f); }, kWhite);
    p.fill([s](glm::vec2 q) { return circle(q, {0.22f * s, 0.26f}, 0.13f); }, Color{1.0f, 0.65f, 0.1f});
    p.fill([s](glm::vec2 q) { return circle(q, {0.22f * s, 0.26f}, 0.07f); }, Color{0.08f, 0.06f, 0.05f});
    p.fill([s](glm::vec2 q) { return capsule(q, {0.2f * s, -0.86f}, {0.26f * s, -0.96f}, 0.06f); }, Color{1.0f, 0.6f, 0.15f});
  }
  // The beak follows the eyes because it overlaps their inner edges.
  const glm::vec2 beak[3] = {{-0.08f, 0.12f}, {0.08f, 0.12f}, {0.0f, -0.08f}};
  p.fill([&beak](glm::vec2 q) { return polygon(q, beak, 3); }, Color{1.0f, 0.7f, 0.2f});
}

void paintPrizeCauldron(Picture& p) {
  const Color gold{1.0f, 0.76f, 0.22f};
  for (float s : {-1.0f, 1.0f})
    p.fill([s](glm::vec2 q) { return capsule(q, {0.4f * s, -0.7f}, {0.52f * s, -0.92f}, 0.08f); }, shade(gold, 0.7f));
  // The ellipse would reach y = 0.3; the second term cuts it flat at 0.2, where the rim painted
  // next covers the cut.
  p.fill([](glm::vec2 q) { return intersect(ellipse(q, {0.0f, -0.28f}, {0.78f, 0.58f}), q.y - 0.2f); }, lighten(gold, 0.25f), shade(gold, 0.7f));
  p.fill([](glm::vec2 q) { return box(q, {0.0f, 0.2f}, {0.84f, 0.1f}, 0.09f); }, lighten(gold, 0.4f), gold);
  const Color brew{0.4f, 0.95f, 0.42f};
  p.fill([](glm::vec2 q) { return ellipse(q, {0.0f, 0.26f}, {0.68f, 0.07f}); }, brew);
  for (glm::vec3 b : {glm::vec3(-0.24f, 0.46f, 0.1f), glm::vec3(0.12f, 0.62f, 0.14f), glm::vec3(0.38f, 0.42f, 0.07f),
                      glm::vec3(-0.02f, 0.86f, 0.06f)})
    p.fill([b](glm::vec2 q) { return circle(q, {b.x, b.y}, b.z); }, lighten(brew, 0.35f), brew);
  p.fill([](glm::vec2 q) { return star(q, {0.0f, -0.3f}, 0.24f, 0.1f); }, lighten(gold, 0.6f));
  p.fill([](glm::vec2 q) { return ellipse(q, {-0.46f, -0.2f}, {0.08f, 0.22f}, -20.0f); }, kShine);
}

void paintPrizeBroom(Picture& p) {
  const glm::vec2 straw[5] = {{0.26f, -0.2f}, {0.5f, -0.44f}, {0.98f, -0.6f}, {0.94f, -0.84f}, {0.62f, -0.98f}};
  p.fill([&straw](glm::vec2 q) { return polygon(q, straw, 5); }, Color{1.0f, 0.86f, 0.42f}, Color{0.88f, 0.62f, 0.2f});
  for (float k : {0.25f, 0.5f, 0.75f})
    p.fill([k](glm::vec2 q) { return capsule(q, {0.38f, -0.32f}, {0.98f - 0.36f * k, -0.6f - 0.38f * k}, 0.018f); }, Color{0.78f, 0.52f, 0.16f});
  p.fill([](glm::vec2 q) { return capsule(q, {-0.88f, 0.62f}, {0.34f, -0.3f}, 0.075f); }, Color{0.72f, 0.46f, 0.24f}, Color{0.5f, 0.3f, 0.15f});
  // Covers the place where the handle meets the straw, so it has to follow both.
  p.fill([](glm::vec2 q) { return capsule(q, {0.26f, -0.2f}, {0.42f, -0.38f}, 0.1f); }, Color{0.9f, 0.25f, 0.3f});
  for (glm::vec3 sp : {glm::vec3(-0.45f, -0.35f, 0.2f), glm::vec3(0.35f, 0.5f, 0.16f), glm::vec3(-0.2f, 0.05f, 0.1f),
                       glm::vec3(0.72f, 0.05f, 0.12f)})
    p.fill([sp](glm::vec2 q) { return star(q, {sp.x, sp.y}, sp.z, sp.z * 0.3f, 4); }, Color{1.0f, 0.96f, 0.6f});
}

void paintPrizeCrystal(Picture& p) {
  const glm::vec2 stand[4] = {{-0.52f, -0.94f}, {0.52f, -0.94f}, {0.32f, -0.56f}, {-0.32f, -0.56f}};
  p.fill([&stand](glm::vec2 q) { return polygon(q, stand, 4); }, Color{0.62f, 0.4f, 0.22f}, Color{0.42f, 0.26f, 0.14f});
  p.fill([](glm::vec2 q) { return circle(q, {0.0f, 0.1f}, 0.68f); }, Color{0.82f, 0.74f, 1.0f}, Color{0.38f, 0.3f, 0.85f});
  // The right part of a thin ring, partly transparent so that the ball's gradient shows through
  // it.
  p.fill([](glm::vec2 q) { return intersect(std::abs(circle(q, {0.08f, 0.02f}, 0.36f)) - 0.05f, q.x - 0.1f); }, Color{0.95f, 0.9f, 1.0f, 0.7f});
  for (glm::vec3 sp : {glm::vec3(0.18f, 0.3f, 0.12f), glm::vec3(-0.25f, -0.15f, 0.09f), glm::vec3(0.3f, -0.22f, 0.07f)})
    p.fill([sp](glm::vec2 q) { return star(q, {sp.x, sp.y}, sp.z, sp.z * 0.35f, 4); }, kWhite);
  p.fill([](glm::vec2 q) { return ellipse(q, {-0.3f, 0.42f}, {0.2f, 0.1f}, 40.0f); }, kShine);
}

void paintGift(Picture& p) {
  const Color red{0.92f, 0.25f, 0.3f}, gold{1.0f, 0.82f, 0.3f};
  for (float s : {-1.0f, 1.0f})
    p.fill([s](glm::vec2 q) { return ellipse(q, {0.26f * s, 0.6f}, {0.27f, 0.15f}, 28.0f * s); }, gold, shade(gold, 0.85f));
  p.fill([](glm::vec2 q) { return box(q, {0.0f, -0.32f}, {0.68f, 0.56f}, 0.06f); }, lighten(red, 0.1f), shade(red, 0.8f));
  p.fill([](glm::vec2 q) { return box(q, {0.0f, 0.32f}, {0.8f, 0.16f}, 0.06f); }, lighten(red, 0.25f), red);
  // The ribbon runs from -0.88, the bottom of the box, to 0.64, above the lid, so it crosses both;
  // the knot then covers its upper end.
  p.fill([](glm::vec2 q) { return box(q, {0.0f, -0.12f}, {0.13f, 0.76f}); }, gold, shade(gold, 0.85f));
  p.fill([](glm::vec2 q) { return circle(q, {0.0f, 0.56f}, 0.11f); }, lighten(gold, 0.3f));
}

// A flag: stripes inside a small rounded rectangle.
const Sdf kFlagShape = [](glm::vec2 q) { return box(q, {0, 0}, {0.9f, 0.62f}, 0.08f); };

void paintStripes(Picture& p, bool vertical, Color a, Color b, Color c) {
  const Color colours[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    // Splits the range -1 to 1 into thirds: the first stripe is -1 to -1/3, the second -1/3 to
    // 1/3.
    const float lo = -1.0f + 2.0f * static_cast<float>(i) / 3.0f, hi = lo + 2.0f / 3.0f;
    p.fill([=](glm::vec2 q) {
      // The position across the stripes as a fraction of the flag's half size. The minus sign puts
      // the first colour at the top when the stripes lie flat.
      const float u = vertical ? q.x / 0.9f : -q.y / 0.62f;
      // `u` is not in picture units, so the factor brings the stripe's distance back near them;
      // otherwise its edges would be blended over the wrong width.
      return intersect(kFlagShape(q), std::max(lo - u, u - hi) * 0.6f);
    }, colours[i]);
  }
}

void paintFlagDisc(Picture& p) {
  p.fill(kFlagShape, kWhite);
  p.fill([](glm::vec2 q) { return circle(q, {0, 0}, 0.34f); }, Color{0.9f, 0.15f, 0.2f});
}

void paintFlagCross(Picture& p) {
  p.fill(kFlagShape, Color{0.15f, 0.4f, 0.8f});
  p.fill([](glm::vec2 q) { return intersect(kFlagShape(q), unite(std::abs(q.x + 0.25f) - 0.12f, std::abs(q.y) - 0.12f)); },
         Color{1.0f, 0.82f, 0.15f});
}

// One drawable name. `paint` is a plain function pointer, so a lambda in the table can fix a
// colour or an angle but cannot capture anything.
struct Entry {
  const char* name;
  void (*paint)(Picture&);
  bool outlined;
};

void paintCircle(Picture& p) { p.fill([](glm::vec2 q) { return circle(q, {0, 0}, 0.96f); }, kWhite); }
void paintRing(Picture& p) { p.fill([](glm::vec2 q) { return std::abs(circle(q, {0, 0}, 0.86f)) - 0.1f; }, kWhite); }
void paintDot(Picture& p) { p.glow(1.0f, kWhite); }
void paintSpark(Picture& p) {
  // The glow reaches only half way out, so the four thin rays of the star extend beyond it.
  p.glow(0.5f, kWhite);
  p.fill([](glm::vec2 q) { return star(q, {0, 0}, 0.95f, 0.18f, 4); }, kWhite);
}
// The edges lie on the picture's border, half a pixel beyond the outermost pixel centres, so every
// pixel is fully covered.
void paintSquare(Picture& p) { p.fill([](glm::vec2 q) { return box(q, {0, 0}, {1.0f, 1.0f}); }, kWhite); }
// The corner radius stays inside the nine-slice border, so the corners are never stretched.
void paintPanel(Picture& p) { p.fill([](glm::vec2 q) { return box(q, {0, 0}, {0.98f, 0.98f}, 0.5f); }, kWhite); }

// Names must be unique, as the search stops at the first match. Several names may share a painter;
// one that uses `paintPanel` also belongs in `isNineSlice`.
const Entry kEntries[] = {
    {"coin", paintCoin, true},
    {"money", paintMoney, true},
    {"log", paintLog, true},
    {"flower", paintFlower, true},
    {"mushroom", paintMushroom, true},
    {"pumpkin", paintPumpkin, true},
    {"bee", paintBee, true},
    {"butterfly", paintButterfly, true},
    {"bone", paintBone, true},
    {"honey", paintHoney, true},
    {"wing", paintWing, true},
    {"potion1", [](Picture& p) { paintPotion(p, {0.92f, 0.22f, 0.25f}); }, true},
    {"potion2", [](Picture& p) { paintPotion(p, {0.2f, 0.5f, 0.95f}); }, true},
    {"potion3", [](Picture& p) { paintPotion(p, {0.3f, 0.82f, 0.3f}); }, true},
    {"potion4", [](Picture& p) { paintPotion(p, {0.62f, 0.3f, 0.88f}); }, true},
    {"potion5", [](Picture& p) { paintPotion(p, {1.0f, 0.6f, 0.15f}); }, true},
    {"potion6", [](Picture& p) { paintPotion(p, {0.2f, 0.85f, 0.85f}); }, true},
    {"lock", paintLock, true},
    {"arrow", [](Picture& p) { paintArrow(p, 0.0f); }, true},
    {"arrow_down", [](Picture& p) { paintArrow(p, 180.0f); }, true},
    {"arrow_left", [](Picture& p) { paintArrow(p, 90.0f); }, true},
    {"arrow_right", [](Picture& p) { paintArrow(p, -90.0f); }, true},
    {"star", paintStar, true},
    {"plus", paintPlus, true},
    {"plus_one", paintPlusOne, true},
    {"check", paintCheck, true},
    {"close", paintClose, true},
    {"heart", paintHeart, true},
    {"crown", paintCrown, true},
    {"hand", paintHand, true},
    {"gear", paintGear, true},
    {"sound_on", [](Picture& p) { paintSpeaker(p, true); }, true},
    {"sound_off", [](Picture& p) { paintSpeaker(p, false); }, true},
    {"vibration_on", [](Picture& p) { paintPhone(p, true); }, true},
    {"vibration_off", [](Picture& p) { paintPhone(p, false); }, true},
    {"prize_cat", paintPrizeCat, true},
    {"prize_owl", paintPrizeOwl, true},
    {"prize_cauldron", paintPrizeCauldron, true},
    {"prize_broom", paintPrizeBroom, true},
    {"prize_crystal", paintPrizeCrystal, true},
    {"gift", paintGift, true},
    {"flag1", [](Picture& p) { paintStripes(p, true, {0.15f, 0.3f, 0.75f}, kWhite, {0.9f, 0.2f, 0.22f}); }, true},
    {"flag2", [](Picture& p) { paintStripes(p, false, {0.12f, 0.12f, 0.12f}, {0.88f, 0.12f, 0.15f}, {1.0f, 0.8f, 0.1f}); }, true},
    {"flag3", [](Picture& p) { paintStripes(p, true, {0.1f, 0.6f, 0.3f}, kWhite, {1.0f, 0.55f, 0.15f}); }, true},
    {"flag4", paintFlagDisc, true},
    {"flag5", paintFlagCross, true},
    {"flag6", [](Picture& p) { paintStripes(p, false, {0.85f, 0.15f, 0.2f}, kWhite, {0.2f, 0.45f, 0.8f}); }, true},
    {"circle", paintCircle, false},
    {"ring", paintRing, false},
    {"dot", paintDot, false},
    {"spark", paintSpark, false},
    {"square", paintSquare, false},
    {"white", paintSquare, false},
    {"panel", paintPanel, false},
    {"rounded", paintPanel, false},
    {"button", paintPanel, false},
    {"bar", paintPanel, false},
};

}  // namespace

// Matches whole names only, so "panel_masked" is not nine-sliced. The list repeats the
// `paintPanel` names of the table and has to be kept in step with it.
bool IconPainter::isNineSlice(std::string_view name) {
  return name == "panel" || name == "rounded" || name == "button" || name == "bar";
}

namespace {
constexpr std::string_view kMaskedSuffix = "_masked";
// Its alpha scales the picture's own: an opaque pixel becomes 0.9, a pure rim pixel 0.95 * 0.9 =
// 0.855.
constexpr Color kSilhouette{0.46f, 0.42f, 0.58f, 0.9f};

const Entry* entryOf(std::string_view name) {
  for (const Entry& e : kEntries)
    if (name == e.name) return &e;
  return nullptr;
}
}  // namespace

// Fills the whole tile whatever the name is; the result is false when the fallback had to stand
// in.
bool IconPainter::paint(std::string_view name, std::uint8_t* rgba, int stride, Font* font) {
  Picture pic;
  // The name must be longer than the suffix, so "_masked" alone is looked up as an ordinary name.
  const bool masked = name.size() > kMaskedSuffix.size() && name.ends_with(kMaskedSuffix);
  const Entry* e = entryOf(masked ? name.substr(0, name.size() - kMaskedSuffix.size()) : name);
  if (e) {
    e->paint(pic);
    if (e->outlined) pic.outline(3, kInk);
    // Comes after the outline, so the silhouette includes the rim and has the same extent as the
    // coloured picture.
    if (masked) pic.flatten(kSilhouette);
  } else {
    // Gets the full name, suffix included, and is not flattened, so an unknown masked name still
    // shows its initial.
    paintFallback(pic, name, font);
    pic.outline(2, kInk);
  }
  pic.write(rgba, stride);
  return e != nullptr;
}

}  // namespace bg
