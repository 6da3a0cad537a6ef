// The goal of a level: its earnings target, and the bar on the HUD that fills as the level's earnings
// (UIManager's inGameScore, one per money piece picked up) grow. The moment the earnings reach the
// target the level is won: the goal calls LevelCompleted and LeaderBoardCount of UIManager, once.
//
// A level is won by earnings rather than by its last purchase because purchases are saved for good:
// when play loops back to a scene its areas already stand, and a "last purchase" trigger would never
// fire again, while earnings start from zero on every pass.
//
// Each level scene places one goal with its own target; the goal dies with its scene, so the next pass
// of the same scene brings a fresh one. A target that is not a positive number makes the goal inert (the
// bar stays empty and nothing fires) rather than ending the level at once.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bg {

class Slider;
class Text;

class LevelGoal : public Component {
 public:
  /// Earnings that win the level, in money pieces (the amounts ScoreAdd receives) (level design).
  float target = 50.0f;
  /// The HUD bar; its range is set to 0..target at the first frame (level design).
  Ref<Slider> bar;
  /// Shows "earned / target" in whole pieces (level design, optional).
  Ref<Text> label;
  /// The level has been won by this goal.
  bool reached = false;

  void atFirstFrame() override;
  void everyFrame() override;

  /// Whether `target` can be reached: a finite number above zero.
  bool HasTarget() const;

 private:
  void showProgress(float earned);
  long long shownEarned_ = -1;  // the whole earnings on the label, so it is rewritten only on change
};

}  // namespace bg
