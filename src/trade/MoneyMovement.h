// The pick-up flight of one money piece, from the pile at a money point into the player. The money
// point counts the piece when it sends it off; the flight is only for the eye and never touches money.
//
// A piece is sent off once: the money point asks `isCollected()` before it takes a piece, so two
// pick-ups of one pile running side by side (the player stepped out and back in before the first had
// finished) never count or fly a piece twice.
//
// The template is expected to carry a box collider (switched off for the flight, so the flying piece
// triggers nothing) and a first child that tumbles on the way up.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace bg {

class MoneyMovement : public Component {
 public:
  /// Switches the piece's box collider off and flies it into `player` (about 0.75 s; the piece is
  /// destroyed at the end). A second call on the same piece does nothing.
  void MoneyCollectedMovement(ObjRef player);
  /// The flight itself, begun on this piece: rise with a tumble, pause, dive into the moving player.
  Routine MoneyStartGoingUp(ObjRef player);

  /// True once the piece has been sent off to the player.
  bool isCollected() const { return collected_; }

 private:
  bool collected_ = false;
};

}  // namespace bg
