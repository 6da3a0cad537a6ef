// A collider's shape placed in the world: the common form that every geometric test works on.
//
// Spheres and capsules are "round": a core (a point, or a segment for a capsule) grown by a radius. A
// sphere is a capsule whose segment has shrunk to a point, so round-round tests are one segment-segment
// distance. Boxes are oriented: a centre, three unit axes and half extents.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/physics/Bounds.h"

namespace bg {

enum class ShapeKind : std::uint8_t { Sphere, Capsule, Box };

struct WorldShape {
  ShapeKind kind = ShapeKind::Sphere;
  /// Boxes: each axis is unit to the last bit, as the overlap test would make it (see markUnitAxes).
  bool unitAxes = false;
  /// Boxes with unitAxes: the axes are also square to each other, to well within a thousandth.
  bool squareAxes = false;
  glm::vec3 center{0.0f};        ///< m: sphere or box centre, capsule midpoint
  glm::vec3 p0{0.0f}, p1{0.0f};  ///< m: ends of the core segment (equal for a sphere); round shapes only
  float radius = 0.0f;           ///< m; round shapes only
  glm::mat3 axes{1.0f};          ///< box orientation: columns are its local x, y, z in world; boxes only
  glm::vec3 half{0.0f};          ///< m, box half extents; boxes only

  bool round() const { return kind != ShapeKind::Box; }

  static WorldShape sphere(const glm::vec3& c, float r) {
    WorldShape s;
    s.kind = ShapeKind::Sphere;
    s.center = s.p0 = s.p1 = c;
    s.radius = r;
    return s;
  }
  static WorldShape capsule(const glm::vec3& a, const glm::vec3& b, float r) {
    WorldShape s;
    s.kind = ShapeKind::Capsule;
    s.center = (a + b) * 0.5f;
    s.p0 = a;
    s.p1 = b;
    s.radius = r;
    return s;
  }
  static WorldShape box(const glm::vec3& c, const glm::mat3& axes, const glm::vec3& half) {
    WorldShape s;
    s.kind = ShapeKind::Box;
    s.center = c;
    s.axes = axes;
    s.half = half;
    return s;
  }

  WorldShape translated(const glm::vec3& d) const {
    WorldShape s = *this;
    s.center += d;
    s.p0 += d;
    s.p1 += d;
    return s;
  }
  /// The same shape with its radius grown by `by` (a box is returned unchanged).
  WorldShape inflated(float by) const {
    WorldShape s = *this;
    if (round()) s.radius += by;
    return s;
  }

  Bounds bounds() const {
    if (kind == ShapeKind::Box) {
      const glm::mat3 a(glm::abs(axes[0]), glm::abs(axes[1]), glm::abs(axes[2]));
      const glm::vec3 e = a * half;
      return {center - e, center + e};
    }
    return {glm::min(p0, p1) - glm::vec3(radius), glm::max(p0, p1) + glm::vec3(radius)};
  }
};

}  // namespace bg
