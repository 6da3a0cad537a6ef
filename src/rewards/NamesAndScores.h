// One row of the leaderboard: its rank, name and score labels and the flag beside them. The board
// writes them; the row itself has no behaviour.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bg {

class Text;
class Image;

class NamesAndScores : public Component {
 public:
  Ref<Text> rank;           ///< "#4590" (level design)
  Ref<Text> score;          ///< "210" (level design)
  Ref<Text> name;           ///< "Helen", or "You" on the player's row (level design)
  Ref<Image> countryImage;  ///< the flag (level design)
};

}  // namespace bg
