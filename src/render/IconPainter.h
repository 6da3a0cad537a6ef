// The game's pictures, painted in code: every sprite name the level design can give an Image or a
// SpriteRenderer is drawn here from circles, boxes, capsules and polygons, anti-aliased, with a dark
// outline so that an icon reads on grass, sky and panels alike.
//
// Names: coin, money, log, flower, mushroom, pumpkin, bee, butterfly, bone, honey, wing,
// potion1..potion6, lock, arrow (up; arrow_down, arrow_left, arrow_right), star, plus, plus_one, check, close,
// heart, crown, hand, gear, sound_on, sound_off, vibration_on, vibration_off, and the plain shapes
// circle, ring, dot (soft, for particles), spark, square, white and panel (a rounded rectangle that
// is drawn nine-sliced so its corners keep their shape at any size; also "rounded", "button", "bar").
// The level-end prizes prize_cat, prize_owl, prize_cauldron, prize_broom, prize_crystal, the claim
// button's gift and the leaderboard's flags flag1..flag6. Any name followed by "_masked" is the
// silhouette of that picture: its shape in one flat dark colour (a prize not yet won).
// Any other name is drawn as a neutral disc with the name's first letter.
#pragma once

#include <cstdint>
#include <string_view>

namespace bg {

class Font;

class IconPainter {
 public:
  static constexpr int kSize = 128;  ///< pixels, square

  /// Paints `name` into a kSize x kSize RGBA image (premultiplied alpha, so that mipmaps of the atlas
  /// never darken the rims of pictures) at `rgba`, rows `stride` bytes
  /// apart. Returns false when the name is not one of the game's icons (the fallback disc is painted).
  static bool paint(std::string_view name, std::uint8_t* rgba, int stride, Font* font);
  /// Whether the picture of `name` is drawn nine-sliced (panels and bars).
  static bool isNineSlice(std::string_view name);
  /// Width of the nine-slice border as a fraction of the picture.
  static constexpr float kSliceBorder = 0.3f;
};

}  // namespace bg
