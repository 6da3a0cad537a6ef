// A bee (or a butterfly, or any small animal set up the same way) caught by standing next to it.
//
// The player's bee catcher calls StartBeeCatching when it enters the animal's "BeaAnimStarter" volume
// and StopBeeCatching when it leaves. While the player stays, the fill slider over the animal runs up
// to `waitTimeTemp`; then the character swings, the animal vanishes, one unit of `materialType` goes
// straight into the inventory (no flying piece), and the animal is away, untagged and without its
// volume, for 10.15 s. A catch takes waitTimeTemp + 0.4 s from entry; leaving earlier cancels it and
// the next entry starts from an empty slider.
//
// Scene setup: this object has the trigger box tagged "BeaAnimStarter"; its first child is the visible
// animal; the slider lies among its children.
#pragma once

#include "frame/GameTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace bg {

class Animator;
class Slider;

class BeeController : public Component {
 public:
  /// The catch now running, kept so that leaving can stop it.
  RoutineHandle StartCatchingBee;
  /// The fill slider, found at the first frame on the animal or below it, then hidden.
  Ref<Slider> _kafa_dolum_slider;
  /// s the player must stay next to the animal (level design).
  float waitTimeTemp = 1.0f;
  /// What a caught animal adds to the inventory (level design).
  MaterialType materialType = MaterialType::frog;

  void atFirstFrame() override;

  /// Begins the catch with the character's animation controller `anim`.
  void StartBeeCatching(Ref<Animator> anim);
  /// Stops the catch and empties and hides the slider.
  void StopBeeCatching();

 private:
  Routine BeeCatchingStarted(Ref<Animator> anim);
  Routine RespawnBirdOrBee();
  void showSlider(bool on);
};

}  // namespace bg
