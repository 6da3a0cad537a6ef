// The loose end of a rope at its resting place: the player who walks into this volume takes the end
// in the left hand and carries it (the rope simulation hangs from the end, so it follows the hand).
// OutOfRange() puts the end back where it rests.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bg {

class RopeConnector : public Component {
 public:
  /// The rope's loose end (level design).
  ObjRef ropeHandle;
  /// Where the end rests while nobody carries it (level design).
  ObjRef startPos;

  void triggerEntry(Collider& other) override;

  /// Lets go of the end wherever it is attached and puts it back at `startPos`.
  void OutOfRange();
};

}  // namespace bg
