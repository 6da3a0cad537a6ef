// The plug point of a rope: a player who carries the rope's end and walks in plugs it here, which
// switches on two station colliders (a grinder's and a cauldron's) and hides the pick-up place. The
// colliders stay on for the rest of the scene.
//
// The rope's pieces sit in different places of a level (stand, plug, stations), so the plug is wired in
// the scene itself, by paths to the rope stand's end and pick-up place and to the two stations.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bg {

class RopeConnectorDropper : public Component {
 public:
  /// The rope's loose end (level design).
  ObjRef ropeHandle;
  /// Where the plugged end is attached (level design).
  ObjRef ropeDropPosition;
  /// The pick-up place, hidden once the rope is plugged in (level design).
  ObjRef ropeTakerPlace;
  /// The grinder's volume, switched on by plugging in (level design).
  Ref<Collider> ogutucuCollider;
  /// The cauldron's volume, switched on by plugging in (level design).
  Ref<Collider> kazanCollider;

  void triggerEntry(Collider& other) override;
};

}  // namespace bg
