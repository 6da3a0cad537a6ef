// The one typeface of the game (DejaVu Sans), as signed-distance glyphs in the atlas.
//
// Glyphs are baked once at a fixed pixel height as distance fields, so one bake stays sharp from a
// small world label to a big HUD number (the shader turns distance into coverage at whatever size the
// glyph lands on screen). Printable ASCII is baked at load; any other character when it is first
// drawn. Characters the face does not have are drawn as '?'.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "render/Atlas.h"

struct stbtt_fontinfo;

namespace bg {

struct Glyph {
  AtlasRegion region;           ///< empty size for blank glyphs (space)
  glm::vec2 offset{0.0f};       ///< baked pixels from the pen position to the region's top-left, +Y down
  float advance = 0.0f;         ///< baked pixels
};

class Font {
 public:
  static constexpr float kBakeHeight = 48.0f;  ///< pixels from ascent to descent of a baked glyph
  static constexpr int kSdfPadding = 6;        ///< pixels of distance field around each glyph

  /// Loads the face; `ok()` tells whether it could (the renderer draws no text without it).
  Font(const std::string& path, Atlas& atlas);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  bool ok() const { return info_ != nullptr; }
  /// The glyph of a character, baking it on first use.
  const Glyph& glyph(std::uint32_t codepoint);
  /// Baked pixels from ascent to descent: a line of text.
  float lineHeight() const { return ascent_ - descent_; }
  float ascent() const { return ascent_; }

  /// A plain coverage bitmap of one character at `pixelHeight` (for the initials of unknown icons).
  bool coverage(std::uint32_t codepoint, float pixelHeight, std::vector<std::uint8_t>& out, int& w, int& h);

  /// Decodes the next UTF-8 character of `s` at `i` (advancing it); malformed bytes read as U+FFFD.
  static std::uint32_t nextCodepoint(std::string_view s, std::size_t& i);

 private:
  Glyph bake(std::uint32_t codepoint);
  Atlas& atlas_;
  std::vector<unsigned char> data_;
  std::unique_ptr<stbtt_fontinfo> info_;
  float scale_ = 1.0f;
  float ascent_ = 0.0f, descent_ = 0.0f;
  Glyph ascii_[128];
  bool asciiBaked_[128] = {};
  std::unordered_map<std::uint32_t, Glyph> others_;
};

}  // namespace bg
