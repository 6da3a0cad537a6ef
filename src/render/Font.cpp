/*
 * Reads a typeface with stb_truetype and turns its characters into distance-field glyphs in the
 * shared atlas. The constructor loads the file, derives the metrics and warms the cache through
 * `glyph`, which calls `bake` on a miss. `info_` is set only once the face has been read, so it is
 * the sign the other methods test. `coverage` and `nextCodepoint` touch neither the caches nor the
 * atlas.
 */
#include "render/Font.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace bg {

namespace {
// Distance-field steps per pixel: the field spans kSdfPadding pixels either side of the outline.
constexpr unsigned char kOnEdge = 128;
// One pixel of distance is 128 / 6 = 21.3 steps, so the value falls from 128 on the outline to 0
// six pixels outside it.
constexpr float kDistScale = 128.0f / Font::kSdfPadding;
}  // namespace

Font::Font(const std::string& path, Atlas& atlas) : atlas_(atlas) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "brewgrove: font %s not found; labels will not be drawn\n", path.c_str());
    return;
  }
  data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  auto info = std::make_unique<stbtt_fontinfo>();
  if (data_.empty() || !stbtt_InitFont(info.get(), data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0))) {
    std::fprintf(stderr, "brewgrove: font %s cannot be read; labels will not be drawn\n", path.c_str());
    return;
  }
  // stb_truetype keeps pointing into `data_`, so those bytes must stay in place while `info_` is
  // used.
  info_ = std::move(info);
  int asc = 0, desc = 0, gap = 0;
  stbtt_GetFontVMetrics(info_.get(), &asc, &desc, &gap);
  // `desc` is negative below the baseline: 1900 and -500 give 48 / 2400 = 0.02, an ascent of 38
  // and a descent of -10.
  scale_ = kBakeHeight / static_cast<float>(asc - desc);
  ascent_ = static_cast<float>(asc) * scale_;
  descent_ = static_cast<float>(desc) * scale_;
  for (std::uint32_t c = 32; c < 127; ++c) glyph(c);
}

Font::~Font() = default;

const Glyph& Font::glyph(std::uint32_t cp) {
  if (cp < 128) {
    if (!asciiBaked_[cp]) {
      ascii_[cp] = bake(cp);
      asciiBaked_[cp] = true;
    }
    return ascii_[cp];
  }
  auto it = others_.find(cp);
  // `bake` may call `glyph('?')`, but that entry lives in `ascii_`, so `others_` does not change
  // meanwhile.
  if (it == others_.end()) it = others_.emplace(cp, bake(cp)).first;
  return it->second;
}

Glyph Font::bake(std::uint32_t cp) {
  Glyph g;
  if (!info_) return g;
  int index = stbtt_FindGlyphIndex(info_.get(), static_cast<int>(cp));
  // Index 0 means the face lacks the character; '?' itself goes on with index 0, which ends the
  // recursion.
  if (index == 0 && cp != '?') {
    if (cp < 32 || cp == 0x7F) return g;  // control characters take no room
    return glyph('?');
  }
  int adv = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(info_.get(), index, &adv, &lsb);
  // Set before the exits below, so a space, or a glyph the atlas has no room for, still moves the
  // pen.
  g.advance = static_cast<float>(adv) * scale_;
  int w = 0, h = 0, xoff = 0, yoff = 0;
  unsigned char* sdf = stbtt_GetGlyphSDF(info_.get(), scale_, index, kSdfPadding, kOnEdge, kDistScale, &w, &h, &xoff, &yoff);
  if (!sdf) return g;  // a blank glyph (space)
  if (auto r = atlas_.allocate(w, h)) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        std::uint8_t* p = atlas_.pixel(r->origin.x + x, r->origin.y + y);
        p[0] = p[1] = p[2] = 255;
        p[3] = sdf[y * w + x];
      }
    }
    atlas_.touch(*r);
    g.region = *r;
    g.offset = {static_cast<float>(xoff), static_cast<float>(yoff)};
  }
  stbtt_FreeSDF(sdf, nullptr);
  return g;
}

bool Font::coverage(std::uint32_t cp, float pixelHeight, std::vector<std::uint8_t>& out, int& w, int& h) {
  if (!info_) return false;
  const int index = stbtt_FindGlyphIndex(info_.get(), static_cast<int>(cp));
  if (index == 0) return false;
  int asc = 0, desc = 0, gap = 0;
  stbtt_GetFontVMetrics(info_.get(), &asc, &desc, &gap);
  const float s = pixelHeight / static_cast<float>(asc - desc);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(info_.get(), index, s, s, &x0, &y0, &x1, &y1);
  w = x1 - x0;
  h = y1 - y0;
  if (w <= 0 || h <= 0) return false;
  out.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  stbtt_MakeGlyphBitmap(info_.get(), out.data(), w, h, w, s, s, index);
  return true;
}

// `i` must be below `s.size()` on entry, as the first byte is read without a check.
std::uint32_t Font::nextCodepoint(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t b0 = byte(i++);
  if (b0 < 0x80) return b0;
  int extra = 0;
  std::uint32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) extra = 1, cp = b0 & 0x1Fu;
  else if ((b0 & 0xF0) == 0xE0) extra = 2, cp = b0 & 0x0Fu;
  else if ((b0 & 0xF8) == 0xF0) extra = 3, cp = b0 & 0x07u;
  else return 0xFFFD;
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks a sequence is left unread, so the next call starts on it.
    if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
    // For the bytes C3 A9, `cp` starts as 3 and becomes 3 * 64 + 0x29 = 0xE9.
    cp = (cp << 6) | (byte(i++) & 0x3Fu);
  }
  return cp;
}

}  // namespace bg
