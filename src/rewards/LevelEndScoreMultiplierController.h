// The multiplier bar of the level-complete panel. This component sits on the bar's pointer, whose local
// rotation about z is the state of the bar: while the level-complete panel shows, the pointer swings
// between about 328 and 32 degrees (2 degrees a tick, a tick a frame, also while the game is paused)
// and the earnings label previews the earnings times the zone's multiplier. A tap picks the multiplier
// from the angle, pays (earnings x (multiplier - 1)) through ScoreAdd, which makes five times as much
// money of it, showers coins over the panel, and a second after the last coin goes on to the next level.
//
// Zones by the angle z (0 is the centre of the bar):
//   z < 5 or z > 355        preview 5, pays 4, 20 coins
//   z < 10 or z > 350       preview 4, pays 3, 15 coins
//   z < 20 or z > 340       preview 3, pays 2, 10 coins
//   anything else           preview 2, pays 1,  5 coins
//
// One tap ends the level: the protect screen that the tap starts blocks the panel for 3 s, longer than
// the longest pay-out (20 coins 0.05 s apart and 1 s), and a tap that arrives by another road while a
// pay-out runs (a script, a second button) is ignored, so a level is never paid or skipped twice.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace bg {

class LevelEndScoreMultiplierController : public Component {
 public:
  /// The pointer is swinging.
  bool isStart = false;
  /// The pointer's turn per tick about its local z axis, degrees; its sign flips at the ends.
  float a = -2.0f;
  /// Where the coins of the shower appear: a screen canvas in UIManager's tree, drawn over the panel;
  /// UIManager's own object when not set (level design).
  ObjRef coinParent;

  void whenEnabled() override;
  void whenDisabled() override;

  /// Starts the swing (at LevelCompletedEvent).
  void StartTimer();
  /// Stops the swing where the pointer stands (at LevelStartedEvent).
  void StopTimer();
  /// The swing, one tick per frame while isStart.
  Routine TimerStarted();
  /// Shows the earnings times `multiplier` on the level-end earnings label.
  void MultiplierPreview(int multiplier);
  /// The tap: applies the multiplier of the pointer's current zone.
  void ScoreMultiplier();
  /// Pays the earnings times (multiplier - 1), showers 5 x multiplier coins and goes to the next level.
  Routine ScoreMultiplier(int multiplier);

  /// The pointer's angle about its local z axis, degrees in [0, 360).
  float Angle() const;
  /// The multiplier shown while the pointer stands at `z` degrees.
  static int PreviewMultiplierAt(float z);
  /// The multiplier a tap applies at `z` degrees (one less than the preview).
  static int AppliedMultiplierAt(float z);
  /// Whether a pay-out is running.
  bool payingOut() const;

 private:
  void spawnCoin();
  Event<>::Token completedToken_ = 0;
  Event<>::Token startedToken_ = 0;
  RoutineHandle swing_;
  RoutineHandle payout_;
};

}  // namespace bg
