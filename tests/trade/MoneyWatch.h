// Watches the real money drop point beside it (a sibling under the same station) and notes the frame
// its first piece appeared, so tests can time a payment without standing in for the point.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/core/Component.h"

namespace bg {
class MoneyManager;
}

namespace bg::test {

class MoneyWatch : public Component {
 public:
  /// The frame in which the point was first seen holding a piece; none before that.
  std::optional<std::uint64_t> firstPieceFrame;

  void everyFrame() override;
  /// The money drop point watched: the first under this object's parent.
  MoneyManager* point() const;
  /// Pieces lying at the point now.
  int pieces() const;
};

}  // namespace bg::test
