/*
 * Fills the current prize's picture by one step at each completed level and hands out the prize
 * when it is full. LevelCompletedEvent both redraws the prize at its saved progress and starts a
 * routine that waits and then tweens the slider; the end of that tween calls filled(), which
 * either saves the new progress or offers the claim and moves to the next prize. The index into
 * the sorted list and the percentage are the shared state, kept in the preferences so that
 * progress carries over between runs.
 */
#include "rewards/PrizeSpritesManager.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "frame/Events.h"
#include "frame/Helper.h"
#include "frame/SavedKeys.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/services/PreferenceStore.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"

namespace bg {

BG_COMPONENT(PrizeSpritesManager, f) {
  f.field("prizeSprites", &PrizeSpritesManager::prizeSprites);
  f.field("percentageText", &PrizeSpritesManager::percentageText);
  f.field("prizeSpriteArea", &PrizeSpritesManager::prizeSpriteArea);
  f.field("light", &PrizeSpritesManager::light);
  f.field("sliderBackground", &PrizeSpritesManager::sliderBackground);
  f.field("fillImage", &PrizeSpritesManager::fillImage);
  f.field("fillArea", &PrizeSpritesManager::fillArea);
  f.field("nextButton", &PrizeSpritesManager::nextButton);
  f.field("getImage", &PrizeSpritesManager::getImage);
  f.field("nextImage", &PrizeSpritesManager::nextImage);
  f.method("HideSprites", &PrizeSpritesManager::HideSprites);
}

namespace {
constexpr float kFull = 100.0f;
// Equals kFull - kStep (100 - 25), so a change of kStep needs a change here too.
constexpr float kClaimStep = 75.0f;  // the level end that starts here completes the prize
constexpr float kNear = 0.1f;        // percent: the bar's float steps never land exactly
constexpr float kPause = 1.5f;       // s before the bar fills
constexpr float kFillTime = 1.0f;    // s
constexpr float kButtonScale = 1.7f;
constexpr float kPopTime = 0.5f;     // s
constexpr float kSpinTime = 1.0f;    // s per turn of the glow
}  // namespace

std::string PrizeSpritesManager::PercentText(float value) {
  const float v = std::isfinite(value) ? value : 0.0f;
  // nearbyint follows the current rounding mode, by default ties to even; std::round would show
  // 12.5 as 13.
  return std::to_string(static_cast<long long>(std::nearbyint(v))) + "%";
}

bool PrizeSpritesManager::HasPrize() const {
  // An index equal to the list's size means that every prize is won: with 3 prizes, 0 to 2 are
  // playable and 3 is not.
  return prizeSpritesOrder >= 0 && static_cast<std::size_t>(prizeSpritesOrder) < prizeSprites.size();
}

void PrizeSpritesManager::atLoad() {
  PreferenceStore& prefs = *engine().prefs();
  if (!prefs.hasKey(SavedKeys::PrizeOrder)) prefs.setInt(SavedKeys::PrizeOrder, 0);
  // A damaged save is read as the nearest sound value; the stored key is left for the next write.
  prizeSpritesOrder = std::max(prefs.getInt(SavedKeys::PrizeOrder), 0);
  if (!prefs.hasKey(SavedKeys::PrizePercentage)) prefs.setFloat(SavedKeys::PrizePercentage, 0.0f);
  const float stored = prefs.getFloat(SavedKeys::PrizePercentage);
  percentage = std::isfinite(stored) ? std::clamp(stored, 0.0f, kFull) : 0.0f;
}

void PrizeSpritesManager::whenEnabled() {
  showToken_ = Events::LevelCompletedEvent.subscribe([this] { ShowSprites(); });
  // Whichever of the two handlers runs first, the slider is back at the saved percentage before
  // the fill starts, because IncreaseAmount waits kPause first.
  replaceToken_ = Events::LevelCompletedEvent.subscribe([this] { ReplaceSprites(); });
  loadedToken_ = engine().sceneLoaded.subscribe([this](int index) { OnSceneLoaded(index); });
}

void PrizeSpritesManager::whenDisabled() {
  Events::LevelCompletedEvent.unsubscribe(showToken_);
  Events::LevelCompletedEvent.unsubscribe(replaceToken_);
  engine().sceneLoaded.unsubscribe(loadedToken_);
  showToken_ = replaceToken_ = loadedToken_ = 0;
}

void PrizeSpritesManager::atFirstFrame() {
  GameObject* area = prizeSpriteArea.get();
  _slider = Ref<Slider>(area ? area->get<Slider>() : nullptr);
  if (!HasPrize()) {
    gameObject().setActive(false);
    return;
  }
  // The saved index is a position in this sorted list, not an order value: with orders 30, 10, 20
  // and index 1 the current prize is the one with 20. The stable sort keeps prizes of equal order
  // in their design sequence, so the index means the same prize on each run of an unchanged list.
  std::stable_sort(prizeSprites.begin(), prizeSprites.end(),
                   [](const PrizeSprites& x, const PrizeSprites& y) { return x.order < y.order; });
  ReplaceSprites();
}

void PrizeSpritesManager::OnSceneLoaded(int) {
  if (destroyAfterLoad) begin(DestroyAfterSeconds(1.0f));
}

// Only deactivates the object; nothing is destroyed, despite the name.
Routine PrizeSpritesManager::DestroyAfterSeconds(float waitForSeconds) {
  co_await seconds(waitForSeconds);
  gameObject().setActive(false);
}

void PrizeSpritesManager::ReplaceSprites() {
  if (!HasPrize()) return;
  const PrizeSprites& prize = prizeSprites[static_cast<std::size_t>(prizeSpritesOrder)];
  if (Image* back = sliderBackground.get()) {
    back->sprite = prize.maskedVersion;
    back->setNativeSize();
    const UIRect* backRect = back->gameObject().get<UIRect>();
    // Copied after setNativeSize, so that the fill area takes the size of the new silhouette and
    // the two pictures lie over each other.
    if (UIRect* area = fillArea.get(); area && backRect) area->size = backRect->size;
  }
  if (Image* fill = fillImage.get()) {
    fill->sprite = prize.original;
    fill->fillMethod = FillMethod::Vertical;
  }
  if (Text* t = percentageText.get()) t->text = PercentText(percentage);
  if (Slider* s = _slider.get()) s->setValue(percentage);
}

void PrizeSpritesManager::ShowSprites() {
  Tween::scale(gameObject(), glm::vec3(1.0f), 1.0f).setEase(Ease::InOutCirc);
  if (GameObject* b = nextButton.get()) b->setLocalScale(glm::vec3(0.0f));
  if (Text* t = percentageText.get()) t->color.w = 1.0f;
  // A routine or fill left from an earlier call is ended first; otherwise two would drive the same
  // slider.
  stop(increasing_);
  Tweener::of(engine()).kill(filling_);
  increasing_ = begin(IncreaseAmount());
}

Routine PrizeSpritesManager::IncreaseAmount() {
  // Every prize won: there is nothing to fill, and above all nothing to claim a second time.
  if (!HasPrize()) co_return;
  GameObject* button = nextButton.get();
  if (Image* look = button ? button->get<Image>() : nullptr) {
    // The percentage still holds the value before this step: at 75 the coming fill completes the
    // prize and the claim look is chosen, at 50 the ordinary one.
    look->sprite = std::abs(percentage - kClaimStep) <= kNear ? getImage : nextImage;
    look->setNativeSize();
  }
  // The spin loops without end and filled() starts a new one each time, so the old one has to be
  // killed here.
  Tweener::of(engine()).kill(spinning_);
  if (Image* glow = light.get()) {
    glow->setEnabled(false);
    glow->gameObject().setLocalScale(glm::vec3(0.0f));
  }
  if (button) button->setLocalScale(glm::vec3(0.0f));

  co_await seconds(kPause);

  Slider* slider = _slider.get();
  if (!slider) co_return;
  filling_ = Tween::sliderValue(*slider, percentage + kStep, kFillTime)
                 .onUpdate([this] {
                   const Slider* s = _slider.get();
                   if (Text* t = percentageText.get(); t && s) t->text = PercentText(s->value);
                 })
                 .onComplete([this] { filled(); });
}

void PrizeSpritesManager::filled() {
  if (GameObject* b = nextButton.get()) Tween::scale(*b, glm::vec3(kButtonScale), kPopTime);
  if (Image* glow = light.get()) {
    glow->setEnabled(true);
    Tween::scale(glow->gameObject(), glm::vec3(1.0f), kPopTime);
    // A whole turn each second: the shortest way to 360 degrees would be no turn at all.
    spinning_ = Tween::rotate(glow->gameObject(), glm::vec3(0.0f, 0.0f, 360.0f), kSpinTime, RotateMode::Beyond360)
                    .setLoops(-1, LoopType::Restart);
  }
  const Slider* slider = _slider.get();
  const float value = slider ? slider->value : percentage + kStep;
  // Compared with a tolerance, so a bar that ends at 99.95 still completes the prize; an exact
  // test would leave it unclaimed.
  if (std::abs(value - kFull) <= kNear) {
    // Must precede IncreaseOrder, while the index still names the completed prize. The index is
    // passed by value, so the claim keeps pointing at that prize afterwards.
    offerClaim(static_cast<std::size_t>(prizeSpritesOrder));
    IncreaseOrder();
  } else {
    percentage = value;
    engine().prefs()->setFloat(SavedKeys::PrizePercentage, percentage);
  }
}

void PrizeSpritesManager::offerClaim(std::size_t prize) {
  GameObject* b = nextButton.get();
  Button* button = b ? b->get<Button>() : nullptr;
  if (!button || prize >= prizeSprites.size()) return;
  // The claim is spent by the first click: the button lives on with the panel, and its later clicks
  // (another level's "go on") must not hand the same prize out again.
  auto spent = std::make_shared<bool>(false);
  const Ref<PrizeSpritesManager> self(this);
  const ObjRef buttonRef(b);
  // Each completed prize adds its own listener with its own flag, so an old listener returns early
  // while a new one pays. The flag is shared through a pointer so that copies of the listener see
  // the same state.
  button->onClick.addListener([self, prize, spent, buttonRef] {
    PrizeSpritesManager* m = self.get();
    if (*spent || !m || prize >= m->prizeSprites.size()) return;
    *spent = true;
    // The flag is set before this call, so a click raised from inside the event cannot claim
    // again.
    m->prizeSprites[prize].claimEvent.invoke();
    if (GameObject* o = buttonRef.get()) Tween::scale(*o, glm::vec3(0.0f), kPopTime);
  });
}

// Saves the new index and a progress of 0 but redraws nothing, so the completed picture stays in
// view until ReplaceSprites runs again. With 3 prizes, winning the last moves the index from 2 to
// 3, HasPrize turns false and the switch-off is armed for the next scene load.
void PrizeSpritesManager::IncreaseOrder() {
  ++prizeSpritesOrder;
  PreferenceStore& prefs = *engine().prefs();
  prefs.setInt(SavedKeys::PrizeOrder, prizeSpritesOrder);
  percentage = 0.0f;
  prefs.setFloat(SavedKeys::PrizePercentage, 0.0f);
  // Off only once the last prize is won: the prize that is current now must still be playable.
  if (!HasPrize()) destroyAfterLoad = true;
}

void PrizeSpritesManager::HideSprites() {
  begin(Helper::ScaleChanger(prizeSpriteArea, glm::vec3(1.0f), glm::vec3(0.0f), 1.0f));
}

}  // namespace bg
