// Exact-enough geometry between world shapes: how far apart two shapes are (or how deep they overlap),
// and when a round shape moving in a straight line first touches another.
//
// Every pair the game uses is covered: sphere, capsule and box against each other. Round-round and
// round-box distances are exact (the segment-box distance by a golden-section search on a convex
// function, to well under a micrometre). Box-box is a separating-axis test over the 15 axes: its
// overlap answer and depth are exact, and its positive separation is a lower bound of the true gap,
// which is all that trigger pairs and push-outs need.
//
// Sweeps use conservative advancement with Newton steps. Under pure translation the separation of two
// convex shapes is a convex function of time, so a tangent step never overshoots the first contact,
// and once the separation stops falling it never falls again: a grazing sweep ends early as a miss.
#pragma once

#include <glm/glm.hpp>

#include "platform/physics/WorldShape.h"

namespace bg {

/// How two shapes stand to each other.
struct Contact {
  float separation = 0.0f;         ///< m: the gap between the surfaces; negative when they overlap
  glm::vec3 normal{0.0f, 1.0f, 0.0f};  ///< unit, from b toward a: moving a along it separates them
  glm::vec3 pointOnA{0.0f};        ///< m, world: the point of a nearest to b (deepest, when overlapping)
  glm::vec3 pointOnB{0.0f};        ///< m, world: the point of b nearest to a
};

/// The contact of any two shapes.
Contact shapeContact(const WorldShape& a, const WorldShape& b);

/// True when the two shapes touch or overlap (the general case of shapesOverlap).
bool shapesOverlapAnyKind(const WorldShape& a, const WorldShape& b);

/// True when the two shapes touch or overlap.
inline bool shapesOverlap(const WorldShape& a, const WorldShape& b) {
  // Two spheres, the commonest pair of a crowd, answered here from their centres and radii: the
  // segment-segment distance of two points is the very same subtraction and length, so the answer is
  // the same to the last bit.
  if (a.kind == ShapeKind::Sphere && b.kind == ShapeKind::Sphere)
    return glm::length(a.p0 - b.p0) - a.radius - b.radius <= 0.0f;
  return shapesOverlapAnyKind(a, b);
}

/// Notes on a box whether its axes are already what the overlap tests would normalise them to, so a
/// shape stored once and tested often skips doing so in every test, and whether they are square to each
/// other, so two such boxes deep in each other are known to overlap from their centres. Round shapes
/// are left as they are.
void markUnitAxes(WorldShape& s);

/// The contact of two shapes when they touch or overlap (as shapesOverlap says), else nothing is
/// written and false returned: what a push-out asks, for one search where asking both would take two.
bool overlapContact(const WorldShape& a, const WorldShape& b, Contact& out);

/// Separation (m) at or under which a sweep counts as touching.
inline constexpr float kSweepTolerance = 1e-4f;

/// The first time t in [0, 1] at which round shape `a`, moved by t * `motion`, touches `b` while
/// closing in on it. A start already touching counts only when the motion goes into `b`. On a hit,
/// `t` and `at` (the contact at that time) are set.
bool sweepShape(const WorldShape& a, const glm::vec3& motion, const WorldShape& b, float& t, Contact& at);

}  // namespace bg
