#include "platform/physics/ShapeGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace bg {

namespace {

constexpr float kTiny = 1e-6f;
constexpr int kGoldenIterations = 40;
constexpr int kSweepIterations = 32;


// Closest points of segments p1q1 and p2q2 (both may be points).
void closestSegmentSegment(const glm::vec3& p1, const glm::vec3& q1, const glm::vec3& p2, const glm::vec3& q2,
                           glm::vec3& c1, glm::vec3& c2) {
  const glm::vec3 d1 = q1 - p1;
  const glm::vec3 d2 = q2 - p2;
  const glm::vec3 r = p1 - p2;
  const float a = glm::dot(d1, d1);
  const float e = glm::dot(d2, d2);
  const float f = glm::dot(d2, r);
  float s = 0.0f;
  float t = 0.0f;
  if (a <= 1e-12f && e <= 1e-12f) {
    c1 = p1;
    c2 = p2;
    return;
  }
  if (a <= 1e-12f) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= 1e-12f) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = glm::dot(d1, d2);
      const float denom = a * e - b * b;
      s = denom > 1e-12f * a * e ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0.0f) {
        t = 0.0f;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  c1 = p1 + d1 * s;
  c2 = p2 + d2 * t;
}

// A unit vector across two round cores that meet: any direction separates them, but it must not
// depend on rounding noise.
glm::vec3 fallbackNormal(const WorldShape& a, const WorldShape& b) {
  const glm::vec3 n = glm::cross(a.p1 - a.p0, b.p1 - b.p0);
  if (glm::dot(n, n) > 1e-12f) return glm::normalize(n);
  const glm::vec3 d = a.center - b.center;
  if (glm::dot(d, d) > 1e-12f) return glm::normalize(d);
  return {0.0f, 1.0f, 0.0f};
}

Contact roundRound(const WorldShape& a, const WorldShape& b) {
  glm::vec3 ca, cb;
  closestSegmentSegment(a.p0, a.p1, b.p0, b.p1, ca, cb);
  const glm::vec3 d = ca - cb;
  const float len = glm::length(d);
  Contact c;
  c.normal = len > kTiny ? d / len : fallbackNormal(a, b);
  c.separation = len - a.radius - b.radius;  // as roundRoundOverlap reads it
  c.pointOnA = ca - c.normal * a.radius;
  c.pointOnB = cb + c.normal * b.radius;
  return c;
}

float boxDistance2(const glm::vec3& local, const glm::vec3& half) {
  const glm::vec3 d = local - glm::clamp(local, -half, half);
  return glm::dot(d, d);
}

// The overlap answer of roundRound, without the normal and points: the same operations on the same
// values, so the two never disagree.
bool roundRoundOverlap(const WorldShape& a, const WorldShape& b) {
  glm::vec3 ca, cb;
  closestSegmentSegment(a.p0, a.p1, b.p0, b.p1, ca, cb);
  return glm::length(ca - cb) - a.radius - b.radius <= 0.0f;
}

// The parameter along the core of round shape a (la to lb, in box b's frame) nearest to the box.
float nearestOnCore(const glm::vec3& la, const glm::vec3& lb, const glm::vec3& h) {
  // Squared distance from the segment to the box is convex along the segment: golden-section search.
  float t = 0.0f;
  if (glm::dot(lb - la, lb - la) > 1e-12f) {
    constexpr float kPhi = 0.6180339887f;
    float lo = 0.0f, hi = 1.0f;
    float x1 = hi - kPhi * (hi - lo), x2 = lo + kPhi * (hi - lo);
    float f1 = boxDistance2(la + (lb - la) * x1, h), f2 = boxDistance2(la + (lb - la) * x2, h);
    for (int i = 0; i < kGoldenIterations; ++i) {
      if (f1 <= f2) {
        hi = x2;
        x2 = x1;
        f2 = f1;
        x1 = hi - kPhi * (hi - lo);
        f1 = boxDistance2(la + (lb - la) * x1, h);
      } else {
        lo = x1;
        x1 = x2;
        f1 = f2;
        x2 = lo + kPhi * (hi - lo);
        f2 = boxDistance2(la + (lb - la) * x2, h);
      }
    }
    t = (lo + hi) * 0.5f;
    // The ends are where a segment most often is closest: do not lose them to the search's last step.
    const float ft = boxDistance2(la + (lb - la) * t, h);
    if (boxDistance2(la, h) <= ft) t = 0.0f;
    else if (boxDistance2(lb, h) < ft) t = 1.0f;
  }
  return t;
}

// Round shape a's core in box b's frame, and the box's half extents.
struct CoreInBox {
  glm::vec3 la, lb, h;
};

CoreInBox coreInBox(const WorldShape& a, const WorldShape& b) {
  const glm::mat3 toLocal = glm::transpose(b.axes);
  return {toLocal * (a.p0 - b.center), toLocal * (a.p1 - b.center), b.half};
}

// Round shape a against box b, measured at parameter t of a's core (as nearestOnCore finds it).
Contact roundBoxAt(const WorldShape& a, const WorldShape& b, const CoreInBox& f, float t) {
  const glm::vec3 la = f.la, lb = f.lb, h = f.h;
  const glm::vec3 ls = la + (lb - la) * t;
  const glm::vec3 lq = glm::clamp(ls, -h, h);
  const glm::vec3 dl = ls - lq;
  const float len = glm::length(dl);

  glm::vec3 nl, onB;
  float sep;
  if (len > kTiny) {
    nl = dl / len;
    sep = len - a.radius;
    onB = lq;
  } else {
    // The core reaches inside: push out through the face that needs the least travel of the whole core.
    float best = INFINITY;
    int axis = 0;
    float sign = 1.0f;
    for (int i = 0; i < 3; ++i) {
      const float up = h[i] - std::min(la[i], lb[i]);
      const float down = std::max(la[i], lb[i]) + h[i];
      if (up < best) {
        best = up;
        axis = i;
        sign = 1.0f;
      }
      if (down < best) {
        best = down;
        axis = i;
        sign = -1.0f;
      }
    }
    nl = glm::vec3(0.0f);
    nl[axis] = sign;
    sep = -(best + a.radius);
    onB = ls;
    onB[axis] = sign * h[axis];
  }
  Contact c;
  c.normal = b.axes * nl;
  c.separation = sep;
  c.pointOnB = b.center + b.axes * onB;
  c.pointOnA = c.pointOnB + c.normal * sep;
  return c;
}

// Round shape a against box b, in b's frame.
Contact roundBox(const WorldShape& a, const WorldShape& b) {
  const CoreInBox f = coreInBox(a, b);
  return roundBoxAt(a, b, f, nearestOnCore(f.la, f.lb, f.h));
}

enum class Quick : std::uint8_t { Apart, Overlapping, Search };

// The cheap cases of roundBoxOverlap. roundBox measures the core at one point of it, so its distance
// is never below the true one, and never above an end's: a core that is clearly farther than its
// radius, or an end clearly within it, is answered without the search. Near the surface the margins
// leave it to roundBox's own arithmetic, so the two never disagree.
Quick roundBoxQuick(const CoreInBox& f, float radius) {
  const glm::vec3 la = f.la, lb = f.lb, h = f.h;
  if (la == lb) return Quick::Search;
  // Rounding in these few steps is far below a millimetre wherever a level reaches.
  const glm::vec3 reach = glm::abs(la) + glm::abs(lb) + h;
  const float slack = 1e-4f + 1e-5f * (reach.x + reach.y + reach.z);
  const glm::vec3 mid = (la + lb) * 0.5f;
  const float halfLength = glm::length(lb - la) * 0.5f;
  // Every point of the core is within halfLength of its middle, and the box's distance changes no
  // faster than the point does.
  if (std::sqrt(boxDistance2(mid, h)) - halfLength - radius > slack) return Quick::Apart;
  const float inner = radius - slack;
  if (inner > 0.0f && boxDistance2(la, h) <= inner * inner) return Quick::Overlapping;
  return Quick::Search;
}

// roundBox's overlap answer at parameter t of the core.
bool roundBoxOverlapAt(const CoreInBox& f, float radius, float t) {
  const glm::vec3 la = f.la, lb = f.lb, h = f.h;
  const glm::vec3 ls = la + (lb - la) * t;
  const float len = glm::length(ls - glm::clamp(ls, -h, h));
  if (len > kTiny) return len - radius <= 0.0f;
  // The core reaches inside: the depth is the least travel of the whole core out through a face.
  float best = INFINITY;
  for (int i = 0; i < 3; ++i) best = std::min({best, h[i] - std::min(la[i], lb[i]), std::max(la[i], lb[i]) + h[i]});
  return -(best + radius) <= 0.0f;
}

// The overlap answer of roundBox, with the cheap cases first.
bool roundBoxOverlap(const WorldShape& a, const WorldShape& b) {
  const CoreInBox f = coreInBox(a, b);
  const Quick q = roundBoxQuick(f, a.radius);
  if (q != Quick::Search) return q == Quick::Overlapping;
  return roundBoxOverlapAt(f, a.radius, nearestOnCore(f.la, f.lb, f.h));
}

// roundBoxOverlap, and when it holds roundBox, from one search of the core.
bool roundBoxContact(const WorldShape& a, const WorldShape& b, Contact& out) {
  const CoreInBox f = coreInBox(a, b);
  const Quick q = roundBoxQuick(f, a.radius);
  if (q == Quick::Apart) return false;
  const float t = nearestOnCore(f.la, f.lb, f.h);
  if (q == Quick::Search && !roundBoxOverlapAt(f, a.radius, t)) return false;
  out = roundBoxAt(a, b, f, t);
  return true;
}

// Makes `axis` unit; false for the axis of two parallel edges, which the face axes already cover.
bool toUnitAxis(glm::vec3& axis) {
  // An axis along x, y or z, as the edge axes of two upright boxes are: v / sqrt(v * v) is exactly
  // one for every float v of this range (each was tried), so the square root and division are left out.
  const int zeros = (axis.x == 0.0f) + (axis.y == 0.0f) + (axis.z == 0.0f);
  if (zeros == 2) {
    const int k = axis.x != 0.0f ? 0 : axis.y != 0.0f ? 1 : 2;
    const float v = axis[k];
    if (std::abs(v) <= 4.0f) {
      if (v * v < 1e-8f) return false;
      axis[k] = v > 0.0f ? 1.0f : -1.0f;
      return true;
    }
  }
  const float len2 = glm::dot(axis, axis);
  if (len2 < 1e-8f) return false;
  // A zero stays the same zero when divided: the axes of upright boxes are mostly zeros, and the
  // divisions saved are most of what an overlap test of two of them costs.
  const float len = std::sqrt(len2);
  for (int i = 0; i < 3; ++i)
    if (axis[i] != 0.0f) axis[i] /= len;
  return true;
}

// The gap between boxes a and b (centres `d` apart) along unit `axis`, and their centres' distance on it.
void gapAlongUnit(const WorldShape& a, const WorldShape& b, const glm::vec3& d, const glm::vec3& axis, float& gap,
                  float& dist) {
  float ra = 0.0f, rb = 0.0f;
  for (int i = 0; i < 3; ++i) {
    ra += std::abs(glm::dot(a.axes[i], axis)) * a.half[i];
    rb += std::abs(glm::dot(b.axes[i], axis)) * b.half[i];
  }
  dist = glm::dot(d, axis);
  gap = std::abs(dist) - ra - rb;
}

bool gapAlong(const WorldShape& a, const WorldShape& b, const glm::vec3& d, glm::vec3& axis, float& gap,
              float& dist) {
  if (!toUnitAxis(axis)) return false;
  gapAlongUnit(a, b, d, axis, gap, dist);
  return true;
}

// The overlap answer of boxBox: it overlaps when no axis shows a gap, so the first that does settles
// it. Each gap is the same arithmetic as there, so the two never disagree. An edge axis that comes out
// the same unit vector as a face axis (either way round) has that face's gap to the last bit, so it is
// skipped: for two upright boxes, turned about the vertical only, that is every edge axis.
bool boxBoxOverlap(const WorldShape& a, const WorldShape& b) {
  const glm::vec3 d = a.center - b.center;
  // Pieces heaped on each other are mostly deep in one another. With square unit axes a box reaches at
  // least its smallest half extent along any axis, so centres closer than nine tenths of the two
  // together leave every axis overlapping by a tenth of that, far beyond any rounding of the gaps
  // below: the answer they would give, without them.
  if (a.squareAxes && b.squareAxes) {
    const float ra = std::min({a.half.x, a.half.y, a.half.z}), rb = std::min({b.half.x, b.half.y, b.half.z});
    const float r = 0.9f * (ra + rb);
    if (ra > 0.0f && rb > 0.0f && glm::dot(d, d) < r * r) return true;
  }
  float gap, dist;
  std::array<glm::vec3, 6> faces;
  int faceCount = 0;
  for (const WorldShape* box : {&a, &b})
    for (int i = 0; i < 3; ++i) {
      glm::vec3 axis = box->axes[i];
      if (!box->unitAxes && !toUnitAxis(axis)) continue;
      gapAlongUnit(a, b, d, axis, gap, dist);
      if (gap > 0.0f) return false;
      faces[static_cast<std::size_t>(faceCount++)] = axis;
    }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      glm::vec3 axis = glm::cross(a.axes[i], b.axes[j]);
      if (!toUnitAxis(axis)) continue;
      bool seen = false;
      for (int k = 0; k < faceCount && !seen; ++k)
        seen = faces[static_cast<std::size_t>(k)] == axis || faces[static_cast<std::size_t>(k)] == -axis;
      if (seen) continue;
      gapAlongUnit(a, b, d, axis, gap, dist);
      if (gap > 0.0f) return false;
    }
  // A gap that is not a number never counts, there or here.
  return true;
}

}  // namespace

void markUnitAxes(WorldShape& s) {
  s.unitAxes = false;
  s.squareAxes = false;
  if (s.kind != ShapeKind::Box) return;
  for (int i = 0; i < 3; ++i) {
    glm::vec3 axis = s.axes[i];
    if (!toUnitAxis(axis) || axis != s.axes[i]) return;
  }
  s.unitAxes = true;
  // A scaled parent can shear a child's axes; those boxes take the long way.
  constexpr float kSquare = 1e-3f;
  s.squareAxes = std::abs(glm::dot(s.axes[0], s.axes[1])) <= kSquare &&
                 std::abs(glm::dot(s.axes[0], s.axes[2])) <= kSquare && std::abs(glm::dot(s.axes[1], s.axes[2])) <= kSquare;
}

namespace {

Contact boxBox(const WorldShape& a, const WorldShape& b) {
  const glm::vec3 d = a.center - b.center;
  float best = -INFINITY;
  glm::vec3 bestAxis(0.0f, 1.0f, 0.0f);
  auto test = [&](glm::vec3 axis) {
    float gap, dist;
    if (!gapAlong(a, b, d, axis, gap, dist)) return;
    if (gap > best) {
      best = gap;
      bestAxis = dist < 0.0f ? -axis : axis;
    }
  };
  for (int i = 0; i < 3; ++i) test(a.axes[i]);
  for (int i = 0; i < 3; ++i) test(b.axes[i]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) test(glm::cross(a.axes[i], b.axes[j]));
  Contact c;
  c.separation = best;
  c.normal = bestAxis;
  const glm::mat3 toLocal = glm::transpose(b.axes);
  c.pointOnB = b.center + b.axes * glm::clamp(toLocal * d, -b.half, b.half);
  c.pointOnA = c.pointOnB + c.normal * best;
  return c;
}

Contact flipped(Contact c) {
  c.normal = -c.normal;
  std::swap(c.pointOnA, c.pointOnB);
  return c;
}

}  // namespace

Contact shapeContact(const WorldShape& a, const WorldShape& b) {
  if (a.round() && b.round()) return roundRound(a, b);
  if (a.round()) return roundBox(a, b);
  if (b.round()) return flipped(roundBox(b, a));
  return boxBox(a, b);
}

bool shapesOverlapAnyKind(const WorldShape& a, const WorldShape& b) {
  if (a.round() && b.round()) return roundRoundOverlap(a, b);
  if (a.round()) return roundBoxOverlap(a, b);
  if (b.round()) return roundBoxOverlap(b, a);
  return boxBoxOverlap(a, b);
}

bool overlapContact(const WorldShape& a, const WorldShape& b, Contact& out) {
  if (a.round() && b.round()) {
    // roundRoundOverlap reads this very separation.
    const Contact c = roundRound(a, b);
    if (!(c.separation <= 0.0f)) return false;
    out = c;
    return true;
  }
  if (a.round()) return roundBoxContact(a, b, out);
  if (b.round()) {
    Contact c;
    if (!roundBoxContact(b, a, c)) return false;
    out = flipped(c);
    return true;
  }
  if (!boxBoxOverlap(a, b)) return false;
  out = boxBox(a, b);
  return true;
}

bool sweepShape(const WorldShape& a, const glm::vec3& motion, const WorldShape& b, float& t, Contact& at) {
  const float len = glm::length(motion);
  if (!(len > 1e-9f)) return false;
  // A closing rate this small is a slide along the surface, not a move into it.
  const float still = -1e-6f * len;
  float s = 0.0f;
  for (int i = 0; i < kSweepIterations; ++i) {
    const Contact c = shapeContact(s == 0.0f ? a : a.translated(motion * s), b);
    const float rate = glm::dot(motion, c.normal);  // change of separation per unit of s
    if (c.separation <= kSweepTolerance) {
      if (rate >= still) return false;
      t = s;
      at = c;
      return true;
    }
    if (rate >= still) return false;
    s += c.separation / -rate;
    if (s > 1.0f) return false;
  }
  return false;
}

}  // namespace bg
