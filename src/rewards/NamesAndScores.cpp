/*
 * Registers the row's label and flag references under their field names for the level design; it
 * holds no logic.
 */
#include "rewards/NamesAndScores.h"

#include "platform/data/ComponentRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace bg {

BG_COMPONENT(NamesAndScores, f) {
  f.field("rank", &NamesAndScores::rank);
  f.field("score", &NamesAndScores::score);
  f.field("name", &NamesAndScores::name);
  f.field("countryImage", &NamesAndScores::countryImage);
}

}  // namespace bg
