#include "trade/BuyAuctionAreae.h"

#include <algorithm>
#include <utility>

#include "frame/DeviceVibration.h"
#include "frame/Events.h"
#include "frame/Helper.h"
#include "frame/SavedKeys.h"
#include "frame/TagManager.h"
#include "frame/TutorialController.h"
#include "frame/UIManager.h"
#include "platform/audio/Sound.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/services/Analytics.h"
#include "platform/services/PreferenceStore.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace bg {

BG_COMPONENT(BuyAuctionAreae, f) {
  f.field("placeActivate", &BuyAuctionAreae::placeActivate);
  f.field("MoneyForBuy", &BuyAuctionAreae::MoneyForBuy);
  f.field("moneyTxt", &BuyAuctionAreae::moneyTxt);
  f.field("slider", &BuyAuctionAreae::slider);
  f.field("waitBeforeBuySlider", &BuyAuctionAreae::waitBeforeBuySlider);
  f.field("nextObjectToBuy", &BuyAuctionAreae::nextObjectToBuy);
  f.field("moneyDecreaseAmount", &BuyAuctionAreae::moneyDecreaseAmount);
  f.field("saveName", &BuyAuctionAreae::saveName);
  f.field("tut_event", &BuyAuctionAreae::tut_event);
  f.field("isFirstSection", &BuyAuctionAreae::isFirstSection);
  f.field("isPotionRaf", &BuyAuctionAreae::isPotionRaf);
}

namespace {
constexpr float kHoldTime = 1.0f;        // s on the spot before paying starts
constexpr float kHoldBarFull = 100.0f;   // the hold bar's top
constexpr float kHoldDrainTime = 0.2f;   // s
constexpr float kRevealWait = 0.75f;     // s between the content showing and its pieces popping in
constexpr float kPopInTime = 0.75f;      // s
constexpr float kRetireWait = 1.0f;      // s after the pop-in before the spot goes
constexpr int kPayVibration = 10;        // ms, each payment step
constexpr int kPurchaseVibration = 50;   // ms

// The two children that carry a spot's canvases (its bars and its price label).
constexpr std::size_t kInterfaceChildren = 2;

void showGuide(ObjRef TutorialController::*guide) {
  if (TutorialController* tut = TutorialController::instance.get())
    if (GameObject* o = (tut->*guide).get()) o->setActive(true);
}

// Brings the next spot of the chain into view: its trigger and its interface.
void openSpot(GameObject* spot) {
  if (!spot) return;
  if (auto* box = spot->get<BoxCollider>()) box->setEnabled(true);
  for (std::size_t i = 0; i < kInterfaceChildren; ++i)
    if (GameObject* c = spot->child(i)) c->setActive(true);
}
}  // namespace

void BuyAuctionAreae::whenEnabled() { CheckIfAlreadyBuy(); }

void BuyAuctionAreae::atFirstFrame() {
  // Level-design numbers that would make the payment run backwards or never end.
  moneyDecreaseAmount = std::max(moneyDecreaseAmount, 1);
  MoneyForBuy = std::max(MoneyForBuy, 0);
  value = MoneyForBuy;
  remainderKey_ = saveName + SavedKeys::AreaPaidSuffix;
  if (Slider* s = slider.get()) s->setMaxValue(static_cast<float>(value));
  showPrice();
  CheckIfAlreadyBuy();
  PreferenceStore& prefs = *engine().prefs();
  if (prefs.hasKey(remainderKey_)) {
    // Only this spot writes the key, always within 0..price; a price lowered since cannot make the
    // player pay more than it.
    MoneyForBuy = std::clamp(prefs.getInt(remainderKey_), 0, value);
    showPrice();
  }
  showPaid();
  if (isFirstSection) {
    if (prefs.hasKey(SavedKeys::AreaFirstTable)) showGuide(&TutorialController::firstSectionBuyed);
    if (prefs.hasKey(SavedKeys::AreaFirstGrinder)) showGuide(&TutorialController::ogutucu);
  }
}

void BuyAuctionAreae::CheckIfAlreadyBuy() {
  if (!engine().prefs()->hasKey(saveName)) return;
  bought_ = true;
  begin(PlaceActivateWithScale());
  openSpot(nextObjectToBuy.get());
}

void BuyAuctionAreae::triggerEntry(Collider& other) {
  // A bought spot lingers for the reveal; stepping on it again must not buy it a second time.
  if (bought_ || !other.gameObject().compareTag(TagManager::PLAYER_TAG)) return;
  const UIManager* ui = UIManager::Instance.get();
  if (!ui || ui->score < 0) return;
  StartBuy = begin(CheckIfUserStillOn());
}

void BuyAuctionAreae::triggerExit(Collider& other) {
  if (!other.gameObject().compareTag(TagManager::PLAYER_TAG)) return;
  if (!StartBuy.isNone()) {
    stop(StartBuy);
    begin(ResetSlider());
  }
  if (!BuySeats.isNone()) stop(BuySeats);
}

Routine BuyAuctionAreae::CheckIfUserStillOn() {
  float elapsed = 0.0f, t = 0.0f;
  while (Helper::TimedStep(elapsed, kHoldTime, t)) {
    if (Slider* hold = waitBeforeBuySlider.get()) hold->setValue(kHoldBarFull * t);
    co_await nextFrame();
  }
  BuySeats = begin(BuySeat());
}

Routine BuyAuctionAreae::ResetSlider() {
  Slider* hold = waitBeforeBuySlider.get();
  if (!hold) co_return;
  const float start = hold->value;
  float elapsed = 0.0f, t = 0.0f;
  while (Helper::TimedStep(elapsed, kHoldDrainTime, t)) {
    if (!(hold = waitBeforeBuySlider.get())) co_return;
    hold->setValue(start * (1.0f - t));
    co_await nextFrame();
  }
}

void BuyAuctionAreae::chooseStep() {
  if (MoneyForBuy >= 1 && MoneyForBuy <= 50) moneyDecreaseAmount = 1;
  else if (MoneyForBuy >= 150 && MoneyForBuy <= 249) moneyDecreaseAmount = 6;
  else if (MoneyForBuy >= 250 && MoneyForBuy <= 999) moneyDecreaseAmount = 10;
  // 51..149 and 1000 and more keep the step of the frame before.
}

Routine BuyAuctionAreae::BuySeat() {
  for (;;) {
    if (MoneyForBuy <= 0) {
      CompletePurchase();
      co_return;
    }
    chooseStep();
    UIManager* ui = UIManager::Instance.get();
    if (!ui || ui->score <= 0) {
      begin(ResetSlider());  // the player steps off and on again to go on
      co_return;
    }
    PayStep(std::min({moneyDecreaseAmount, ui->score, MoneyForBuy}));
    DeviceVibration::Vibrate(kPayVibration);
    Sound::PlayStep(clip::payTick, value > 0 ? static_cast<float>(value - MoneyForBuy) / static_cast<float>(value) : 1.0f);
    showPaid();
    showPrice();
    co_await nextFrame();
  }
}

void BuyAuctionAreae::PayStep(int amount) {
  // The money and the remainder (what is left after this step) are saved in one transaction, so a
  // restart never takes this step again nor gives it for free.
  UIManager::Instance->ScoreAddWith(-amount, {remainderKey_, MoneyForBuy - amount});
  MoneyForBuy -= amount;
}

void BuyAuctionAreae::CompletePurchase() {
  bought_ = true;
  popSound_ = true;
  engine().prefs()->setInt(saveName, 1);
  tut_event.invoke();
  ReportPurchase();
  begin(PlaceActivateWithScale());
  if (saveName == SavedKeys::AreaSpecial) Events::SpecialAnimalStarted.raise();
  for (std::size_t i = 0; i < kInterfaceChildren; ++i)
    if (GameObject* c = gameObject().child(i))
      if (auto* canvas = c->get<Canvas>()) canvas->setEnabled(false);
}

void BuyAuctionAreae::ReportPurchase() {
  Analytics* analytics = engine().analytics();
  if (!analytics) return;
  analytics->send({"resource",
                   {std::string("sink"), std::string("buying section..."), 0.0f, "buyed name : " + saveName,
                    " : " + std::to_string(MoneyForBuy)}});
  analytics->send({"progression", {std::string("complete"), "save_name : " + saveName, 1}});
  analytics->send({"design", {"save_name : " + saveName, 1.0f}});
}

Routine BuyAuctionAreae::PlaceActivateWithScale() {
  openSpot(nextObjectToBuy.get());
  if (GameObject* content = placeActivate.get()) content->setActive(true);
  co_await seconds(kRevealWait);
  // Only a purchase made now pops with a sound; areas bought in an earlier run appear quietly at load.
  if (std::exchange(popSound_, false)) Sound::Play(clip::areaPop);
  if (GameObject* content = placeActivate.get(); content && !isPotionRaf && content->childCount() > 0) {
    for (GameObject* piece : content->child(0)->children()) {
      piece->setLocalScale(glm::vec3(0.0f));
      Tween::scale(*piece, glm::vec3(1.0f), kPopInTime).setEase(Ease::InBounce);
    }
  }
  co_await seconds(kRetireWait);
  DeviceVibration::Vibrate(kPurchaseVibration);
  co_await nextFrame();
  gameObject().setActive(false);
}

void BuyAuctionAreae::showPrice() {
  if (Text* t = moneyTxt.get()) t->text = std::to_string(MoneyForBuy);
}

void BuyAuctionAreae::showPaid() {
  if (Slider* s = slider.get()) s->setValue(static_cast<float>(value - MoneyForBuy));
}

}  // namespace bg
