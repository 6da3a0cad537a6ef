// Textured quads from the atlas, gathered over a pass and sent in one draw call: sprites, particles,
// lines, world canvases, and the whole HUD.
//
// Quads keep the order they were added in (the painter's order of the UI, or the back-to-front order
// the world pass sorts its items into). Colours are premultiplied on the way in, as the atlas is.
#pragma once

#include <cstdint>
#include <vector>

#include <epoxy/gl.h>
#include <glm/glm.hpp>

namespace bg {

/// How the fragment shader reads a quad's texture.
enum class QuadKind : std::uint8_t {
  Picture = 0,   ///< atlas colour times the tint
  Glyph = 1,     ///< atlas alpha is a distance field (text)
  Dashes = 2,    ///< no texture: u counts dash periods along a line, v runs 0..1 across it
  OutlinedGlyph = 3,  ///< a glyph with a thin dark rim, so light text reads on light ground
};

struct QuadVertex {
  glm::vec3 position;
  glm::vec2 uv;
  std::uint32_t color;  // RGBA8, premultiplied
  float kind;
};

class QuadBatch {
 public:
  QuadBatch();
  ~QuadBatch();
  QuadBatch(const QuadBatch&) = delete;
  QuadBatch& operator=(const QuadBatch&) = delete;

  void clear() { vertices_.clear(); }
  bool empty() const { return vertices_.empty(); }
  std::size_t quadCount() const { return vertices_.size() / 4; }

  /// Corners in order bottom-left, bottom-right, top-right, top-left, with their texture coordinates.
  void add(const glm::vec3 (&corners)[4], const glm::vec2 (&uvs)[4], const glm::vec4& color, QuadKind kind);
  /// An upright quad; uvMin is the texture's top-left (the image's first row).
  void add(const glm::vec3 (&corners)[4], glm::vec2 uvMin, glm::vec2 uvMax, const glm::vec4& color, QuadKind kind);

  /// Uploads and draws everything with the program bound by the caller; returns the draw calls made.
  int draw();

  static std::uint32_t pack(const glm::vec4& premultiplied);

 private:
  std::vector<QuadVertex> vertices_;
  std::vector<std::uint32_t> indices_;
  GLuint vao_ = 0, vbo_ = 0, ebo_ = 0;
  std::size_t vboCapacity_ = 0, eboQuads_ = 0;
};

}  // namespace bg
