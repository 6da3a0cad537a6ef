#include "rewards/LevelGoal.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "frame/UIManager.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace bg {

BG_COMPONENT(LevelGoal, f) {
  f.field("target", &LevelGoal::target);
  f.field("bar", &LevelGoal::bar);
  f.field("label", &LevelGoal::label);
}

namespace {
// Earnings as the goal counts them: nothing that is not a number, and never less than nothing.
float earnedOf(const UIManager& ui) { return std::isfinite(ui.inGameScore) ? std::max(ui.inGameScore, 0.0f) : 0.0f; }
}  // namespace

bool LevelGoal::HasTarget() const { return std::isfinite(target) && target > 0.0f; }

void LevelGoal::atFirstFrame() {
  if (Slider* s = bar.get()) {
    s->setMinValue(0.0f);
    s->setMaxValue(HasTarget() ? target : 1.0f);
    s->setValueWithoutNotify(0.0f);
  }
  shownEarned_ = -1;
  const UIManager* ui = UIManager::Instance.get();
  showProgress(ui ? earnedOf(*ui) : 0.0f);
}

void LevelGoal::everyFrame() {
  UIManager* ui = UIManager::Instance.get();
  if (!ui) return;
  const float earned = earnedOf(*ui);
  showProgress(earned);
  if (reached || !HasTarget() || earned < target) return;
  reached = true;
  ui->LevelCompleted();
  ui->LeaderBoardCount();
}

void LevelGoal::showProgress(float earned) {
  if (!HasTarget()) return;
  const float shown = std::min(earned, target);
  if (Slider* s = bar.get(); s && s->value != shown) s->setValueWithoutNotify(shown);
  // Whole pieces only: the label changes a few times a minute, not every frame.
  const auto whole = static_cast<long long>(shown);
  if (whole == shownEarned_) return;
  shownEarned_ = whole;
  if (Text* t = label.get()) t->text = std::to_string(whole) + " / " + std::to_string(static_cast<long long>(std::ceil(target)));
}

}  // namespace bg
