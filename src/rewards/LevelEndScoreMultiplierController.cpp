/*
 * Swings the pointer of the level-end multiplier bar, previews the earnings for its angle and pays
 * out on a tap. LevelCompletedEvent starts the swing routine, which turns the pointer and
 * refreshes the label until isStart goes false. A tap turns the angle into a multiplier at once
 * and hands it to the pay-out routine, which stops the swing, adds and saves the money, showers
 * coins and moves to the next level. The earnings themselves live in UIManager.
 */
#include "rewards/LevelEndScoreMultiplierController.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "frame/Events.h"
#include "frame/SavedKeys.h"
#include "frame/UIManager.h"
#include "platform/audio/Sound.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/services/PreferenceStore.h"
#include "platform/ui/Text.h"

namespace bg {

BG_COMPONENT(LevelEndScoreMultiplierController, f) {
  f.field("coinParent", &LevelEndScoreMultiplierController::coinParent);
  // The cast picks the overload without arguments, as the name alone would also match the pay-out
  // routine.
  f.method("ScoreMultiplier", static_cast<void (LevelEndScoreMultiplierController::*)()>(
                                  &LevelEndScoreMultiplierController::ScoreMultiplier));
  f.method("StartTimer", &LevelEndScoreMultiplierController::StartTimer);
  f.method("StopTimer", &LevelEndScoreMultiplierController::StopTimer);
}

namespace {

constexpr float kCoinGap = 0.05f;       // s between two coins of the shower
constexpr float kBeforeNextLevel = 1.0f;  // s after the last coin
constexpr int kCoinSpread = 100;        // canvas units: coins appear within +-100 of the centre

// Zone of an angle: 0 for the centre, 3 for the outer zone.
int zoneOf(float z) {
  // The tests widen outwards, so their order matters, and they need an angle in [0, 360): -40
  // would count as the centre. A bound belongs to the outer zone: 5 gives zone 1.
  if (z < 5.0f || z > 355.0f) return 0;
  if (z < 10.0f || z > 350.0f) return 1;
  if (z < 20.0f || z > 340.0f) return 2;
  return 3;
}

// What a tap pays: the whole earnings times (m - 1), never negative, and small enough that ScoreAdd's
// fivefold money still fits the saved 32-bit counter.
int payoutOf(const UIManager& ui, int multiplier) {
  if (!std::isfinite(ui.inGameScore) || ui.inGameScore <= 0.0f || multiplier <= 1) return 0;
  // Earnings of 50.7 at multiplier 4 want 50 x 3 = 150. With a score of 0 the room is 2147483647 /
  // 5, floored to 429496729.
  const double wanted = std::floor(static_cast<double>(ui.inGameScore)) * (multiplier - 1);
  const double room = (static_cast<double>(INT_MAX) - std::max(ui.score, 0)) / 5.0;
  return static_cast<int>(std::min(wanted, std::floor(room)));
}

void setLabel(const Ref<Text>& label, std::string s) {
  if (Text* t = label.get()) t->text = std::move(s);
}

}  // namespace

int LevelEndScoreMultiplierController::PreviewMultiplierAt(float z) { return 5 - zoneOf(z); }
int LevelEndScoreMultiplierController::AppliedMultiplierAt(float z) { return 4 - zoneOf(z); }

float LevelEndScoreMultiplierController::Angle() const { return quatToEuler(gameObject().localRotation()).z; }

void LevelEndScoreMultiplierController::whenEnabled() {
  completedToken_ = Events::LevelCompletedEvent.subscribe([this] { StartTimer(); });
  startedToken_ = Events::LevelStartedEvent.subscribe([this] { StopTimer(); });
}

void LevelEndScoreMultiplierController::whenDisabled() {
  Events::LevelCompletedEvent.unsubscribe(completedToken_);
  Events::LevelStartedEvent.unsubscribe(startedToken_);
  completedToken_ = startedToken_ = 0;
}

void LevelEndScoreMultiplierController::StartTimer() {
  isStart = true;
  stop(swing_);  // one swing at a time, however often the level is completed
  swing_ = begin(TimerStarted());
}

void LevelEndScoreMultiplierController::StopTimer() { isStart = false; }

Routine LevelEndScoreMultiplierController::TimerStarted() {
  while (isStart) {
    const float z = Angle();
    // From 0 with a = -2 the pointer turns down to 330, which still passes, then to 328, where the
    // sign flips and the next turn leads back inside.
    if ((z > 30.0f && z < 180.0f) || (z > 180.0f && z < 330.0f)) a = -a;
    gameObject().rotateLocal(glm::vec3(0.0f, 0.0f, a));
    MultiplierPreview(PreviewMultiplierAt(Angle()));
    // Real time, so that the bar swings on in a paused game; a paused frame time of 0 waits a frame.
    co_await realSeconds(engine().time().deltaTime);
  }
}

void LevelEndScoreMultiplierController::MultiplierPreview(int multiplier) {
  if (UIManager* ui = UIManager::Instance.get())
    setLabel(ui->finalScore, UIManager::FloatText(ui->inGameScore * static_cast<float>(multiplier)));
}

void LevelEndScoreMultiplierController::spawnCoin() {
  UIManager* ui = UIManager::Instance.get();
  const Template* coin = ui ? ui->_coinUITemplate.get() : nullptr;
  if (!coin) return;
  GameObject* layer = coinParent.get() ? coinParent.get() : &ui->gameObject();
  Random& random = engine().random();
  const int x = random.range(-kCoinSpread, kCoinSpread);
  const int y = random.range(-kCoinSpread, kCoinSpread);
  GameObject* c = engine().instantiate(*coin, layer);
  if (c) c->setLocalPosition(glm::vec3(static_cast<float>(x), static_cast<float>(y), 0.0f));
}

bool LevelEndScoreMultiplierController::payingOut() const { return engine().routineRunning(payout_); }

void LevelEndScoreMultiplierController::ScoreMultiplier() {
  // The handle covers the whole routine, its waits included, so further calls are dropped until it
  // has ended.
  if (payingOut()) return;
  Sound::Play(clip::multiplierTap);
  payout_ = begin(ScoreMultiplier(AppliedMultiplierAt(Angle())));
}

Routine LevelEndScoreMultiplierController::ScoreMultiplier(int multiplier) {
  UIManager* ui = UIManager::Instance.get();
  if (!ui) co_return;
  ui->begin(ui->ProtectScreen());
  isStart = false;
  // Must come before inGameScore is cleared below, since payoutOf multiplies it; multiplier 1 adds
  // 0.
  ui->ScoreAdd(payoutOf(*ui, multiplier));
  char whole[64];
  std::snprintf(whole, sizeof whole, "%.0f", std::isfinite(ui->inGameScore) ? ui->inGameScore : 0.0f);
  setLabel(ui->finalScore, whole);
  setLabel(ui->hudScore, std::to_string(ui->score));
  ui->inGameScore = 0.0f;
  // Stored before the first wait, so the saved score does not depend on the shower reaching its
  // end.
  engine().prefs()->setInt(SavedKeys::Score, ui->score);

  for (int i = 0; i < 5 * multiplier; ++i) {
    spawnCoin();
    co_await seconds(kCoinGap);
  }
  co_await seconds(kBeforeNextLevel);
  // Looked up again because UIManager may have gone during the waits.
  if (UIManager* u = UIManager::Instance.get()) u->NextLevel();
}

}  // namespace bg
