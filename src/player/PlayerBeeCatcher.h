// The character's bee catcher: a trigger volume that starts catching an animal when it enters the
// animal's "BeaAnimStarter" volume and cancels the catch when it leaves. While inside it puts the net in
// the character's hand; its stay notices come after the probe's step of the same physics step, so the
// net wins over the staff the probe has just shown.
//
// Level design: give the catcher its own child object with exactly one collider. Every collider of an
// object reports to all of that object's components, so a catcher sharing the character's object with
// its capsule would be told of each bee twice.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bg {

class Animator;

class PlayerBeeCatcher : public Component {
 public:
  /// The staff; the same object as the probe's `stick` (level design).
  ObjRef staff;
  /// The net; the same object as the probe's `butterflyCatcher` (level design).
  ObjRef butterflyCatcher;
  /// The character's animation controller, handed to the animal (level design).
  Ref<Animator> anim;

  void triggerEntry(Collider& other) override;
  void triggerStay(Collider& other) override;
  void triggerExit(Collider& other) override;
};

}  // namespace bg
