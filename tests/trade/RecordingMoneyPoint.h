// Stands in for the money drop point at a station: records each order of money pieces, and the frame
// it came in, instead of dropping them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Component.h"

namespace bg::test {

class RecordingMoneyPoint : public Component {
 public:
  struct Order {
    int pieces;
    std::uint64_t frame;
  };
  std::vector<Order> orders;

  void MoneyCreaterRacing(int moneyCount);
};

}  // namespace bg::test
