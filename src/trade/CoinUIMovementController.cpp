#include "trade/CoinUIMovementController.h"

#include <glm/glm.hpp>

#include "frame/Events.h"
#include "frame/Helper.h"
#include "frame/UIManager.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/ui/Text.h"

namespace bg {

BG_COMPONENT(CoinUIMovementController, f) { (void)f; }

namespace {
constexpr float kPopTime = 0.2f;     // s
constexpr float kFlightTime = 0.5f;  // s
constexpr float kLifeAfterPop = 0.55f;  // s: just past the flight, so the coin is seen to land
constexpr float kSplashScale = 100.0f;  // canvas units per metre of the effect
constexpr const char* kSplashTag = "yellowSplash";
}  // namespace

void CoinUIMovementController::atFirstFrame() { begin(Fly()); }

Routine CoinUIMovementController::Fly() {
  const ObjRef self(&gameObject());
  begin(Helper::ScaleChanger(self, glm::vec3(0.0f), glm::vec3(1.0f), kPopTime));
  co_await seconds(kPopTime);

  const UIManager* ui = UIManager::Instance.get();
  const GameObject* centre = ui ? ui->scoreHudCenter.get() : nullptr;
  if (centre) begin(Helper::MovetoPoint(self, centre->position(), kFlightTime));
  engine().destroy(&gameObject(), kLifeAfterPop);
  co_await seconds(kFlightTime);

  // The splash marks the money label, where the player reads the new amount.
  ui = UIManager::Instance.get();
  const Text* label = ui ? ui->hudScore.get() : nullptr;
  if (label) Events::SpawnVFXForUIEvent.raise(kSplashTag, label->gameObject().position(), kSplashScale);
}

}  // namespace bg
