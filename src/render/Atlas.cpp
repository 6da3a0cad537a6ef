#include "render/Atlas.h"

#include <algorithm>
#include <cstring>

namespace bg {

Atlas::Atlas() : pixels_(static_cast<std::size_t>(kSize) * kSize * 4, 0) {
  // The white block is big enough that a mipmapped sample in its middle stays white.
  if (auto r = allocate(16, 16)) {
    for (int y = 0; y < r->size.y; ++y)
      std::memset(pixel(r->origin.x, r->origin.y + y), 255, static_cast<std::size_t>(r->size.x) * 4);
    touch(*r);
    whiteUv_ = (r->uvMin + r->uvMax) * 0.5f;
  }
}

Atlas::~Atlas() {
  if (texture_) glDeleteTextures(1, &texture_);
}

std::optional<AtlasRegion> Atlas::allocate(int w, int h) {
  const int pw = w + 2 * kPadding, ph = h + 2 * kPadding;
  if (pw > kSize || ph > kSize) return std::nullopt;
  if (shelfX_ + pw > kSize) {
    shelfY_ += shelfHeight_;
    shelfX_ = 0;
    shelfHeight_ = 0;
  }
  if (shelfY_ + ph > kSize) return std::nullopt;
  AtlasRegion r;
  r.origin = {shelfX_ + kPadding, shelfY_ + kPadding};
  r.size = {w, h};
  r.uvMin = glm::vec2(r.origin) / static_cast<float>(kSize);
  r.uvMax = glm::vec2(r.origin + r.size) / static_cast<float>(kSize);
  shelfX_ += pw;
  shelfHeight_ = std::max(shelfHeight_, ph);
  return r;
}

void Atlas::touch(const AtlasRegion& r) {
  dirtyMinY_ = std::min(dirtyMinY_, r.origin.y);
  dirtyMaxY_ = std::max(dirtyMaxY_, r.origin.y + r.size.y - 1);
}

void Atlas::upload() {
  if (!texture_) {
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Icons are drawn far smaller than they are painted; a few mip levels keep them smooth, and the
    // border around each entry is wide enough for these levels not to mix neighbours.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 2);
    glGenerateMipmap(GL_TEXTURE_2D);
    dirtyMinY_ = kSize;
    dirtyMaxY_ = -1;
    return;
  }
  if (dirtyMaxY_ < dirtyMinY_) return;
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, dirtyMinY_, kSize, dirtyMaxY_ - dirtyMinY_ + 1, GL_RGBA, GL_UNSIGNED_BYTE,
                  pixel(0, dirtyMinY_));
  glGenerateMipmap(GL_TEXTURE_2D);
  dirtyMinY_ = kSize;
  dirtyMaxY_ = -1;
}

}  // namespace bg
