// The vertices and triangles of the mesh renderers' primitives (see MeshRenderer.h for their sizes).
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/visual/MeshRenderer.h"

namespace bg {

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
};

struct PrimitiveMesh {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint16_t> indices;

  static PrimitiveMesh build(Primitive kind);
};

}  // namespace bg
