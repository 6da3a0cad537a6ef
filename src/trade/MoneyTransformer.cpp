/*
 * Turns a reported earning into icons that pay as they land. The event handler runs SpawnMoney,
 * which places the icons through HudPointOver and hands them to the SendMoneys routine; a tween
 * callback then pays each share. The money label serves as parent, canvas source and target, and
 * is looked up afresh through UIManager each time.
 */
#include "trade/MoneyTransformer.h"

#include <algorithm>

#include "frame/DeviceVibration.h"
#include "frame/Events.h"
#include "frame/UIManager.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "platform/visual/Camera.h"

namespace bg {

BG_COMPONENT(MoneyTransformer, f) {
  f.field("money2D", &MoneyTransformer::money2D);
  f.field("coin2D", &MoneyTransformer::coin2D);
  f.field("scaleOfCoinOrMoney", &MoneyTransformer::scaleOfCoinOrMoney);
  f.field("isCoin", &MoneyTransformer::isCoin);
}

namespace {
constexpr float kScatter = 0.2f;     // m around the reported point
constexpr float kFlightTime = 0.4f;  // s per icon
constexpr float kIconGap = 0.05f;    // s between two icons leaving
constexpr int kArrivalBuzz = 5;      // ms

GameObject* moneyLabel() {
  UIManager* ui = UIManager::Instance.get();
  Text* label = ui ? ui->hudScore.get() : nullptr;
  return label ? &label->gameObject() : nullptr;
}
}  // namespace

// Chosen once: changing `isCoin` after load does not change the icon.
void MoneyTransformer::atLoad() { objectToSpawn = isCoin ? coin2D : money2D; }

void MoneyTransformer::whenEnabled() {
  // The handler captures `this`, so the subscription must end through the token in whenDisabled.
  token_ = Events::SpawnMoneyEvent.subscribe([this](glm::vec3 p, int count) { SpawnMoney(p, count); });
}

void MoneyTransformer::whenDisabled() {
  Events::SpawnMoneyEvent.unsubscribe(token_);
  token_ = 0;
}

glm::vec3 MoneyTransformer::HudPointOver(glm::vec3 world) const {
  GameObject* label = moneyLabel();
  if (!label) return world;
  const Camera* cam = Camera::main();
  const UIRect* rect = label->get<UIRect>();
  const Canvas* canvas = rect ? rect->canvas() : label->getInParent<Canvas>();
  if (!cam || !canvas) return label->position();
  const glm::vec3 screen = cam->worldToScreenPoint(world);
  // A point at or behind the camera plane has no usable screen position.
  if (screen.z <= 0.0f) return label->position();
  const auto onCanvas = canvas->screenToCanvas(glm::vec2(screen));
  if (!onCanvas) return label->position();
  return canvas->canvasToWorld(*onCanvas);
}

void MoneyTransformer::SpawnMoney(glm::vec3 position, int moneyCount) {
  GameObject* label = moneyLabel();
  const Template* icon = objectToSpawn.get();
  // Without a label or an icon nothing is created and nothing is paid.
  if (!label || !icon) return;
  Random& random = engine().random();
  std::vector<ObjRef> moneys;
  moneys.reserve(kIcons);
  for (int i = 0; i < kIcons; ++i) {
    // The scatter is applied in world space, before the projection to the HUD.
    const float x = random.range(-kScatter, kScatter);
    const float y = random.range(-kScatter, kScatter);
    GameObject* clone = engine().instantiate(*icon, HudPointOver(position + glm::vec3(x, y, 0.0f)),
                                             label->rotation(), label);
    if (!clone) continue;
    clone->setLocalScale(scaleOfCoinOrMoney);
    moneys.emplace_back(clone);
  }
  begin(SendMoneys(std::move(moneys), moneyCount));
}

// An amount of 57 gives a share of 5, so ten arrivals pass 50 to ScoreAdd; an amount of 9 gives 0,
// and the icons still fly. The list is taken by value because the routine outlives its caller.
Routine MoneyTransformer::SendMoneys(std::vector<ObjRef> moneys, int moneyCount) {
  // The shares are counted over the ten icons of a transfer, also if one of them could not be made.
  // A count below nothing is no earning: it pays nothing rather than taking money away.
  const int share = std::max(moneyCount, 0) / kIcons;
  for (const ObjRef& r : moneys) {
    GameObject* icon = r.get();
    GameObject* label = moneyLabel();
    if (icon && !icon->pendingDestroy() && label) {
      // The reference and the share are copied into the callback, which runs after the loop has
      // moved on.
      Tween::move(*icon, label->position(), kFlightTime).setEase(Ease::InOutFlash).onComplete([r, share] {
        if (UIManager* ui = UIManager::Instance.get()) ui->ScoreAdd(share);
        DeviceVibration::Vibrate(kArrivalBuzz);
        // Resolved again on arrival, as the icon may have gone during the flight.
        if (GameObject* o = r.get()) {
          o->setActive(false);
          o->engine().destroy(o);
        }
      });
      // Half of the x scale is used for all three axes.
      Tween::scale(*icon, glm::vec3(icon->localScale().x * 0.5f), kFlightTime);
    }
    // Waited for skipped icons too. With ten icons the last leaves after 9 x 0.05 = 0.45 s and
    // lands at about 0.85 s.
    co_await seconds(kIconGap);
  }
}

}  // namespace bg
