/*
 * Gathers quads as four vertices each in a CPU vector and draws them all with one indexed call.
 * Both add overloads end in the one that takes explicit texture coordinates, which premultiplies
 * and packs the colour. Drawing uploads the vector but leaves it filled, so the owner calls clear
 * before gathering anew. The GPU buffers only grow, and a current GL context is needed from
 * construction to destruction.
 */
#include "render/QuadBatch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace bg {

QuadBatch::QuadBatch() {
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ebo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  const auto stride = static_cast<GLsizei>(sizeof(QuadVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(QuadVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(QuadVertex, uv)));
  glEnableVertexAttribArray(2);
  // The colour bytes are normalised, so 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(QuadVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(QuadVertex, kind)));
  glBindVertexArray(0);
  vertices_.reserve(4096);
}

QuadBatch::~QuadBatch() {
  glDeleteBuffers(1, &ebo_);
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
}

std::uint32_t QuadBatch::pack(const glm::vec4& c) {
  // Clamping first keeps a channel from spilling into its neighbour's byte: 0.5 gives 127.5 and
  // rounds to 128, while 1.7 gives 255.
  const auto b = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return b(c.x) | (b(c.y) << 8) | (b(c.z) << 16) | (b(c.w) << 24);
}

void QuadBatch::add(const glm::vec3 (&p)[4], const glm::vec2 (&uv)[4], const glm::vec4& color, QuadKind kind) {
  const float a = std::clamp(color.w, 0.0f, 1.0f);
  // Fully transparent quads are dropped, so quadCount can be lower than the number of add calls.
  if (a <= 0.0f) return;
  const std::uint32_t c = pack(glm::vec4(glm::vec3(color) * a, a));
  const float k = static_cast<float>(kind);
  for (int i = 0; i < 4; ++i) vertices_.push_back({p[i], uv[i], c, k});
}

void QuadBatch::add(const glm::vec3 (&p)[4], glm::vec2 uvMin, glm::vec2 uvMax, const glm::vec4& color, QuadKind kind) {
  // The bottom corners take uvMax.y because v grows down the image.
  const glm::vec2 uv[4] = {{uvMin.x, uvMax.y}, {uvMax.x, uvMax.y}, {uvMax.x, uvMin.y}, {uvMin.x, uvMin.y}};
  add(p, uv, color, kind);
}

int QuadBatch::draw() {
  if (vertices_.empty()) return 0;
  const std::size_t quads = vertices_.size() / 4;
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const std::size_t bytes = vertices_.size() * sizeof(QuadVertex);
  if (bytes > vboCapacity_) {
    // At least doubling keeps reallocations rare while a batch grows little by little.
    vboCapacity_ = std::max(bytes, vboCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCapacity_), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
  if (quads > eboQuads_) {
    // The index pattern never changes, so it is only rebuilt when the batch outgrows it.
    eboQuads_ = std::max(quads, eboQuads_ * 2);
    indices_.resize(eboQuads_ * 6);
    for (std::size_t q = 0; q < eboQuads_; ++q) {
      const auto v = static_cast<std::uint32_t>(q * 4);
      // Two triangles share the diagonal between corners 0 and 2: quad 1 gives 4, 5, 6 and 4, 6,
      // 7.
      const std::uint32_t pattern[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
      std::copy(pattern, pattern + 6, indices_.begin() + static_cast<std::ptrdiff_t>(q * 6));
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(std::uint32_t)), indices_.data(),
                 GL_STATIC_DRAW);
  }
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr);
  glBindVertexArray(0);
  return 1;
}

}  // namespace bg
