/*
 * Registers the label's data fields and its setter by name; no drawing or layout happens here.
 */
#include "platform/ui/Text.h"

#include "platform/data/ComponentRegistry.h"

namespace bg {

// The names stand in the same order as the enum's values.
BG_ENUM_NAMES(TextAlignment, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
              "LowerLeft", "LowerCenter", "LowerRight")

BG_COMPONENT(Text, f) {
  f.field("text", &Text::text);
  f.field("fontSize", &Text::fontSize, Range{0, 1000});  // canvas units
  f.field("color", &Text::color);
  f.field("alignment", &Text::alignment);
  f.field("raycastTarget", &Text::raycastTarget);
  f.method("SetText", &Text::setText);
}

}  // namespace bg
