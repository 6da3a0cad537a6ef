// A purchasable spot: a marked place on the ground with a price label and two bars. Standing on it for
// one second (the hold bar fills) starts the payment: every frame one step of the price is taken from
// the money until nothing is left to pay; then the area's content pops into the world, the next spot
// of the chain comes into view, the purchase is reported to analytics and the spot's save name is
// stored for good. Leaving stops the payment; what is left to pay is kept, also across restarts.
//
// The step follows the price still to pay: 10 from 250 to 999, 6 from 150 to 249, 1 up to 50, and
// the previous frame's step elsewhere (51..149 and 1000 and more; 1 at first unless the level design
// says otherwise). So 300 is paid in 86 frames and 1200 pays 1 a frame down to 1000, then 10.
//
// A step never takes more than the money held nor more than is left to pay: the money never goes below
// zero (with 3 money and a step of 6 the spot takes 3 and stops) and the price is never overpaid.
// Each step writes the money and the remainder after that step together (PayStep), so a restart
// resumes exactly where the money says the payment stood: nothing is charged twice or lost.
//
// Level-design layout: children 0 and 1 of the spot carry its world canvases (bars, price label); they
// are hidden while the spot waits for the one before it in the chain, as is its box collider, the
// trigger volume the player steps into. `placeActivate` is the area's content, kept apart from the spot
// (the spot switches itself off once bought); its first child holds the pieces that pop in.
//
// The trade templates give the look: templates/trade/SpotBars.json (child 0: the pad, payment bar
// "Paid" and hold bar "Hold" on a flat world canvas), SpotPrice.json (child 1: the price label "Label")
// and AreaContent.json (the content, switched off, whose "Pieces" wait at scale 0 to bounce in; the
// area's station goes in as a further child). The spot object itself, with its box collider and this
// component, belongs to the scene, since every spot has its own price, save name and chain.
//
// Keys: `saveName` (int 1 once bought) and `saveName` + "mfb" (int, the price still to pay).
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/data/EventList.h"
#include "platform/data/FieldTable.h"

namespace bg {

class Collider;
class Slider;
class Text;

class BuyAuctionAreae : public Component {
 public:
  /// The area's content, switched on when bought; its first child holds the pieces that pop in
  /// (level design).
  ObjRef placeActivate;
  /// The price still to pay (level design: the full price).
  int MoneyForBuy = 25;
  /// Shows MoneyForBuy (level design).
  Ref<Text> moneyTxt;
  /// The payment bar: 0 to the full price, the amount paid so far (level design).
  Ref<Slider> slider;
  /// The hold bar, 0..100, filling during the one-second hold (level design).
  Ref<Slider> waitBeforeBuySlider;
  /// The next spot of the chain: waits with its box collider off and its children 0 and 1 hidden
  /// (level design).
  ObjRef nextObjectToBuy;
  /// The hold routine last started.
  RoutineHandle StartBuy;
  /// The payment routine last started.
  RoutineHandle BuySeats;
  /// Money taken per frame (level design: the first step where the price table leaves it unchanged).
  int moneyDecreaseAmount = 1;
  /// The full price, taken at the first frame.
  int value = 0;
  /// The area's own key, and its name in analytics (level design).
  std::string saveName;
  /// Invoked once when the purchase completes (level design; tutorial steps hang on it).
  EventList tut_event;
  /// The first section's spot: at its first frame it shows the tutorial objects of the bought table
  /// "raf1" and grinder "ogutucu1" (level design).
  bool isFirstSection = false;
  /// Shows the content without popping its pieces in (level design).
  bool isPotionRaf = false;

  void whenEnabled() override;
  void atFirstFrame() override;
  void triggerEntry(Collider& other) override;
  void triggerExit(Collider& other) override;

  /// When the area was bought in an earlier run: reveals its content and the next spot again.
  void CheckIfAlreadyBuy();
  /// The one-second hold; starts the payment when it is over.
  Routine CheckIfUserStillOn();
  /// Drains the hold bar in 0.2 s.
  Routine ResetSlider();
  /// The payment, one step a frame, until the price is paid or the money runs out.
  Routine BuySeat();
  /// Reveals the content, opens the next spot and, 1.75 s later, switches this spot off.
  Routine PlaceActivateWithScale();

  /// True once the area is bought, in this run or an earlier one.
  bool isBought() const { return bought_; }

 private:
  /// Sets moneyDecreaseAmount for the price still to pay (the table above).
  void chooseStep();
  /// Takes `amount` money and saves the money with the price still to pay after it.
  void PayStep(int amount);
  /// Payment finished: saves the purchase, tells the tutorial and analytics, reveals the content.
  void CompletePurchase();
  void ReportPurchase();
  void showPrice();
  void showPaid();

  bool bought_ = false;
  bool popSound_ = false;  // the next reveal is a purchase of this run, not an area bought before
  std::string remainderKey_;  // saveName + "mfb", made once: the payment writes it every frame
};

}  // namespace bg
