/*
 * Builds unit-sized vertex and index lists for the basic solids, centred on the origin. Flat faces
 * go through a four-corner helper, while round shapes are first described as a profile of radius
 * and height, then swept about Y. Both helpers append to the mesh and offset their indices by the
 * vertices already there.
 */
#include "render/PrimitiveMesh.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

namespace bg {

namespace {

constexpr int kSegments = 32;  // around the Y axis
constexpr int kRings = 16;     // pole to pole

// Corners must follow the perimeter, since both triangles share the a-c diagonal. Vertices are not
// shared between quads, so each face keeps its own flat normal.
void quad(PrimitiveMesh& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n) {
  const auto base = static_cast<std::uint16_t>(m.vertices.size());
  for (const glm::vec3& p : {a, b, c, d}) m.vertices.push_back({p, n});
  for (int i : {0, 1, 2, 0, 2, 3}) m.indices.push_back(static_cast<std::uint16_t>(base + i));
}

void box(PrimitiveMesh& m) {
  for (int axis = 0; axis < 3; ++axis) {
    for (float s : {-1.0f, 1.0f}) {
      // For axis 0 and s = 1 the centre is (0.5, 0, 0), with u along Y and v along Z.
      glm::vec3 n(0.0f);
      n[axis] = s;
      glm::vec3 u(0.0f), v(0.0f);
      u[(axis + 1) % 3] = 0.5f;
      v[(axis + 2) % 3] = 0.5f;
      const glm::vec3 c = n * 0.5f;
      quad(m, c - u - v, c + u - v, c + u + v, c - u + v, n);
    }
  }
}

// A surface of revolution about Y through the profile points (radius, height) with their normals in
// the (r, y) plane; rings that share a point but not a normal make the hard edges of caps.
struct ProfilePoint {
  float r, y, nr, ny;
};

// List profiles from bottom to top: the index order then winds triangles counter-clockwise seen
// from outside. Indices are 16-bit; the largest profile here, the capsule's 18 rows of 33, needs
// 594 vertices.
void lathe(PrimitiveMesh& m, const std::vector<ProfilePoint>& profile) {
  const auto base = static_cast<std::uint16_t>(m.vertices.size());
  const int rows = static_cast<int>(profile.size());
  for (const ProfilePoint& p : profile) {
    // The first column is repeated at the full turn, so the strips below need no wrap-around.
    for (int s = 0; s <= kSegments; ++s) {
      const float a = glm::two_pi<float>() * static_cast<float>(s) / kSegments;
      const float c = std::cos(a), sn = std::sin(a);
      m.vertices.push_back({{p.r * c, p.y, p.r * sn}, glm::normalize(glm::vec3(p.nr * c, p.ny, p.nr * sn))});
    }
  }
  const int stride = kSegments + 1;
  for (int r = 0; r + 1 < rows; ++r) {
    for (int s = 0; s < kSegments; ++s) {
      const int i0 = r * stride + s, i1 = i0 + 1, i2 = i0 + stride, i3 = i2 + 1;
      for (int i : {i0, i2, i1, i1, i2, i3}) m.indices.push_back(static_cast<std::uint16_t>(base + i));
    }
  }
}

// Angles are latitudes: -h is the bottom pole, 0 the equator. Writes rings + 1 points.
void sphereProfile(std::vector<ProfilePoint>& out, float radius, float centreY, float fromAngle, float toAngle, int rings) {
  for (int i = 0; i <= rings; ++i) {
    const float a = fromAngle + (toAngle - fromAngle) * static_cast<float>(i) / static_cast<float>(rings);
    const float nr = std::cos(a), ny = std::sin(a);
    out.push_back({radius * nr, centreY + radius * ny, nr, ny});
  }
}

}  // namespace

PrimitiveMesh PrimitiveMesh::build(Primitive kind) {
  PrimitiveMesh m;
  const float h = glm::half_pi<float>();
  std::vector<ProfilePoint> p;
  switch (kind) {
    case Primitive::Box:
      box(m);
      break;
    case Primitive::Plane:
      quad(m, {-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {0, 1, 0});
      break;
    case Primitive::Sphere:
      sphereProfile(p, 0.5f, 0.0f, -h, h, kRings);
      lathe(m, p);
      break;
    case Primitive::Capsule:
      // The hemispheres end and start at the equator, so lathe joins y = -0.25 to 0.25 as the
      // straight side.
      sphereProfile(p, 0.25f, -0.25f, -h, 0.0f, kRings / 2);
      sphereProfile(p, 0.25f, 0.25f, 0.0f, h, kRings / 2);
      lathe(m, p);
      break;
    case Primitive::Cylinder:
      p = {{0.0f, -0.5f, 0, -1}, {0.5f, -0.5f, 0, -1}, {0.5f, -0.5f, 1, 0}, {0.5f, 0.5f, 1, 0}, {0.5f, 0.5f, 0, 1}, {0.0f, 0.5f, 0, 1}};
      lathe(m, p);
      break;
    case Primitive::Cone: {
      // The side's normal leans up by the slope of the side (radius 0.5 over height 1).
      const glm::vec2 n = glm::normalize(glm::vec2(1.0f, 0.5f));
      // The rim appears twice, keeping base and side shading separate.
      p = {{0.0f, -0.5f, 0, -1}, {0.5f, -0.5f, 0, -1}, {0.5f, -0.5f, n.x, n.y}, {0.0f, 0.5f, n.x, n.y}};
      lathe(m, p);
      break;
    }
  }
  return m;
}

}  // namespace bg
