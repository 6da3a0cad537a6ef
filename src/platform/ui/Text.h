// A text label: the string, its size, colour and alignment inside the element's UIRect. The renderer
// lays it out; the state dump reads `text`.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace bg {

enum class TextAlignment {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

class Text : public Component {
 public:
  /// What the label shows (level design; the game sets it at run time).
  std::string text;
  /// Line height, canvas units (level design).
  float fontSize = 36.0f;
  /// RGBA, each 0..1; alpha fades the label (level design).
  glm::vec4 color{0.2f, 0.2f, 0.2f, 1.0f};
  /// Where the text sits inside the element's rectangle (level design).
  TextAlignment alignment = TextAlignment::MiddleCenter;
  /// Whether the label's rectangle takes touches (and so blocks what lies below it) (level design).
  bool raycastTarget = true;

  void setText(std::string s) { text = std::move(s); }
};

}  // namespace bg
