// The prize picture of the level-complete panel: the current prize is drawn twice, its silhouette as
// the background of a vertical bar and the full picture as the bar's fill, so that it fills in from the
// bottom up. Each level end adds 25 percent after a 1.5 s pause, over 1 s; the fourth completes the
// prize: the button under it turns into a claim button, and the next prize of the list becomes current.
// The current prize ("PrizeSpriteOrder") and its progress ("PrizeSpritePercentage") are saved.
//
// A completed prize is claimed once: the claim on the button is spent by its first click, however long
// the button lives (it survives scene loads with the panel). When no prize is left, the object switches
// itself off 1 s after the next scene load, and at the first frame of later runs.
//
// The shown percentage is rounded to the nearest whole number, halves to the even neighbour (12.5 shows
// as 12, 13.5 as 14).
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/data/FieldTable.h"
#include "platform/tween/TweenHandle.h"
#include "rewards/PrizeSprites.h"

namespace bg {

class Slider;
class Text;
class Image;
class UIRect;

class PrizeSpritesManager : public Component {
 public:
  /// The progress bar, 0..100; taken at the first frame from prizeSpriteArea.
  Ref<Slider> _slider;
  /// Switch this object off 1 s after the next scene load: no prize is left.
  bool destroyAfterLoad = false;
  /// Index of the current prize in the sorted list; saved as "PrizeSpriteOrder".
  int prizeSpritesOrder = 0;
  /// The prizes, sorted by order at the first frame (level design).
  std::vector<PrizeSprites> prizeSprites;
  /// Progress of the current prize, 0..100; saved as "PrizeSpritePercentage".
  float percentage = 0.0f;
  /// Shows the progress as a whole number followed by "%" (level design).
  Ref<Text> percentageText;
  /// The bar's object, carrying the slider (level design).
  ObjRef prizeSpriteArea;
  /// The glow behind the button, shown when the bar has filled (level design).
  Ref<Image> light;
  /// Shows the silhouette (level design).
  Ref<Image> sliderBackground;
  /// Shows the full picture as a vertical fill (level design).
  Ref<Image> fillImage;
  /// The bar's fill area, sized to the background (level design).
  Ref<UIRect> fillArea;
  /// The button under the prize: an Image and a Button (level design).
  ObjRef nextButton;
  /// The button's look for a claim and for going on (level design).
  Sprite getImage, nextImage;

  /// Each level end adds this much, percent.
  static constexpr float kStep = 25.0f;

  void atLoad() override;
  void whenEnabled() override;
  void whenDisabled() override;
  void atFirstFrame() override;

  /// After a scene load: the countdown to switching off, when no prize is left.
  void OnSceneLoaded(int sceneIndex);
  /// Waits, then switches this object off.
  Routine DestroyAfterSeconds(float waitForSeconds);
  /// Shows the current prize at its progress.
  void ReplaceSprites();
  /// Opens the prize panel and adds 25 percent.
  void ShowSprites();
  /// Adds 25 percent: waits 1.5 s, fills the bar over 1 s, and then offers the claim of a completed prize.
  Routine IncreaseAmount();
  /// Moves on to the next prize, at 0 percent.
  void IncreaseOrder();
  /// Shrinks the prize bar away over 1 s.
  void HideSprites();

  /// Whether a prize is current (not every prize has been won).
  bool HasPrize() const;
  /// The label text of a progress: "12%" for 12.5, "14%" for 13.5.
  static std::string PercentText(float value);

 private:
  void filled();
  void offerClaim(std::size_t prize);
  Event<>::Token showToken_ = 0;
  Event<>::Token replaceToken_ = 0;
  Event<int>::Token loadedToken_ = 0;
  RoutineHandle increasing_;
  TweenHandle filling_;
  TweenHandle spinning_;
};

}  // namespace bg
