// One RGBA texture that holds every picture the renderer draws from: the procedural icons, the
// baked glyphs of the font and a white block for plain colour. One texture means the whole HUD, and
// every camera-facing quad of the world, goes out in a single draw call each.
//
// Space is handed out in shelves (rows of the height of their tallest entry), each entry with a
// transparent border so that filtering never bleeds one picture into its neighbour. The pixels live
// on the CPU as well; regions written since the last upload go to the GPU at the next `upload`.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <epoxy/gl.h>
#include <glm/glm.hpp>

namespace bg {

/// A region of the atlas: pixel rectangle and its texture coordinates (v grows downwards in the
/// image, as rows are stored).
struct AtlasRegion {
  glm::ivec2 origin{0};
  glm::ivec2 size{0};
  glm::vec2 uvMin{0.0f};
  glm::vec2 uvMax{0.0f};
};

class Atlas {
 public:
  static constexpr int kSize = 2048;    ///< pixels, square
  static constexpr int kPadding = 4;    ///< pixels of transparent border around each entry

  Atlas();
  ~Atlas();
  Atlas(const Atlas&) = delete;
  Atlas& operator=(const Atlas&) = delete;

  /// Reserves a w x h region; none when the atlas is full.
  std::optional<AtlasRegion> allocate(int w, int h);
  /// Pixel (x, y) of the atlas, RGBA; the caller marks what it wrote with `touch`.
  std::uint8_t* pixel(int x, int y) { return &pixels_[(static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)) * 4]; }
  void touch(const AtlasRegion& r);
  /// The middle of the white block (plain colour quads sample here).
  glm::vec2 whiteUv() const { return whiteUv_; }

  /// Creates the texture on first use and sends the rows written since the last call.
  void upload();
  GLuint texture() const { return texture_; }

 private:
  std::vector<std::uint8_t> pixels_;
  int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
  int dirtyMinY_ = kSize, dirtyMaxY_ = -1;
  glm::vec2 whiteUv_{0.0f};
  GLuint texture_ = 0;
};

}  // namespace bg
