#include "trade/ShoppingTableController.h"

#include <algorithm>

#include "frame/Helper.h"
#include "frame/SavedKeys.h"
#include "frame/TagManager.h"
#include "frame/UISecondManager.h"
#include "platform/audio/Sound.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/services/PreferenceStore.h"
#include "production/MaterialDroppedMovement.h"
#include "production/StationSquash.h"
#include "trade/CustomerController.h"
#include "trade/MoneyManager.h"

namespace bg {

BG_COMPONENT(ShoppingTableController, f) {
  f.field("potionDropPoints", &ShoppingTableController::potionDropPoints);
  f.field("potionToPut", &ShoppingTableController::potionToPut);
  f.field("potion", &ShoppingTableController::potion);
  f.field("potionBuyPlace", &ShoppingTableController::potionBuyPlace);
  f.field("moneyEarningAmount", &ShoppingTableController::moneyEarningAmount);
}

namespace {
constexpr int kFirstCustomerFlag = 1111;
constexpr double kFirstCustomerWait = 0.01;  // s
constexpr int kCustomerWaitMin = 10;          // whole seconds, drawn from [min, max)
constexpr int kCustomerWaitMax = 20;
constexpr float kSoldFlight = 0.2f;           // s, the sold potion's arc to the customer
constexpr double kSaleTime = 0.4;             // s from the sale to the potion's removal and the money
constexpr glm::vec3 kArcDrop{0.0f, 1.0f, 0.0f};
// The sold potion's start offset is taken against a centre this much higher than the arc's, so the
// potion dips first and then swings up onto the customer.
constexpr glm::vec3 kSoldStartLift{0.0f, 1.5f, 0.0f};
}  // namespace

void ShoppingTableController::atFirstFrame() { moneyManager = gameObject().getInChildren<MoneyManager>(true); }

int ShoppingTableController::potionsInInventory() const {
  const UISecondManager* inventory = UISecondManager::instance.get();
  const int kind = static_cast<int>(potion);
  if (!inventory || kind < 0 || kind > static_cast<int>(Potions::potion6)) return 0;
  return inventory->CheckPotionCount(potion);
}

bool ShoppingTableController::Serves(const CustomerController& customer) const {
  const GameObject* buyPlace = potionBuyPlace.get();
  return !customer.special && !customer.alreadyBought && customer.myCurrentPotion == potion && buyPlace &&
         customer.potion_shelf.get() == buyPlace;
}

void ShoppingTableController::triggerEntry(Collider& other) {
  GameObject& who = other.gameObject();
  if (who.compareTag(TagManager::PLAYER_TAG)) {
    if (currentPotionCount >= spotCount()) return;
    PotionDropCorotine = begin(PutPotionOnTheTable());
    return;
  }
  // Only the box collider counts: it is on while the customer walks, so one passing over on its broom,
  // or its other volume brushing the table, is not served.
  if (!who.compareTag(TagManager::CUSTOMER_TAG) || !dynamic_cast<BoxCollider*>(&other)) return;
  if (currentPotionCount <= 0) return;
  const auto* customer = who.get<CustomerController>();
  if (!customer || !Serves(*customer)) return;
  begin(CustomerBought(who.ref()));
}

void ShoppingTableController::triggerExit(Collider& other) {
  if (other.gameObject().compareTag(TagManager::PLAYER_TAG)) stop(PotionDropCorotine);
}

Routine ShoppingTableController::PutPotionOnTheTable() {
  if (potionsInInventory() <= 0) co_return;
  // A full table places nothing (the entry test already says so; a sale and a placing that meet in one
  // frame must not reach past the last spot either), nor does a spot missing from the level design.
  if (currentPotionCount < 0 || currentPotionCount >= spotCount() || !potionToPut) co_return;
  GameObject* spot = potionDropPoints[static_cast<std::size_t>(currentPotionCount)].get();
  if (!spot) co_return;
  InstantiatePotionAndPutOnTable(spot->position());
  Sound::Play(clip::potionOnTable);
  StationSquash::Poke(gameObject());
  ++currentPotionCount;
  if (UISecondManager* inventory = UISecondManager::instance.get()) inventory->AddPotion(-1, potion);
  co_await seconds(kPlacingGap);
  if (potionsInInventory() > 0 && currentPotionCount <= spotCount() - 1) PotionDropCorotine = begin(PutPotionOnTheTable());
}

void ShoppingTableController::InstantiatePotionAndPutOnTable(glm::vec3 targetPos) {
  if (!potionToPut) return;
  const UISecondManager* inventory = UISecondManager::instance.get();
  const GameObject* player = inventory ? inventory->player.get() : nullptr;
  const glm::vec3 from = player ? player->position() : targetPos;
  GameObject* clone = engine().instantiate(*potionToPut.get(), from, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  potionList_Created.push_back(clone->ref());
  if (auto* flight = clone->get<MaterialDroppedMovement>()) flight->MaterialGoesOnTable(targetPos);
  else clone->setPosition(targetPos);
  begin(CustomerCreate());
}

Routine ShoppingTableController::CustomerCreate() {
  PreferenceStore* prefs = engine().prefs();
  const bool firstEver = prefs && !prefs->hasKey(SavedKeys::TutorialFirstCustomer);
  if (firstEver) co_await seconds(kFirstCustomerWait);
  else co_await seconds(engine().random().range(kCustomerWaitMin, kCustomerWaitMax));
  if (CustomerController* customer = CustomerController::CreateAtRandomSpawn(engine())) {
    customer->potion_shelf = potionBuyPlace;
    customer->myCurrentPotion = potion;
  }
  if (firstEver) prefs->setInt(SavedKeys::TutorialFirstCustomer, kFirstCustomerFlag);
}

Routine ShoppingTableController::CustomerBought(ObjRef customer) {
  --currentPotionCount;
  GameObject* buyer = customer.get();
  auto* controller = buyer ? buyer->get<CustomerController>() : nullptr;
  if (auto* box = buyer ? buyer->get<BoxCollider>() : nullptr) box->setEnabled(false);
  if (controller) controller->alreadyBought = true;
  ObjRef sold;
  if (!potionList_Created.empty()) {
    sold = potionList_Created.back();
    potionList_Created.pop_back();
  }
  begin(MovetoMovingObjectWithRising(sold, customer, kSoldFlight));
  co_await seconds(kSaleTime);
  if (GameObject* p = sold.get()) engine().destroy(p);
  // The drop runs on the point itself, so it finishes even if the table goes first.
  if (MoneyManager* point = moneyManager.get()) point->MoneyCreaterRacing(std::max(0, moneyEarningAmount));
  if (GameObject* b = customer.get(); b && !b->pendingDestroy())
    if (auto* c = b->get<CustomerController>()) c->SetWalking(false);
}

Routine ShoppingTableController::MovetoMovingObjectWithRising(ObjRef changePositionObject, ObjRef stopPos,
                                                              float duration) {
  GameObject* first = Helper::Alive(changePositionObject);
  GameObject* firstTarget = Helper::Alive(stopPos);
  if (!first || !firstTarget) co_return;
  const glm::vec3 start = first->position();
  const glm::vec3 startOffset = start - ((start + firstTarget->position() + kSoldStartLift) * 0.5f - kArcDrop);
  float elapsed = 0.0f, t = 0.0f;
  for (;;) {
    GameObject* o = Helper::Alive(changePositionObject);
    GameObject* goal = Helper::Alive(stopPos);
    if (!o || !goal) co_return;
    if (!Helper::TimedStep(elapsed, duration, t)) co_return;
    const glm::vec3 end = goal->position();
    const glm::vec3 centre = (start + end) * 0.5f - kArcDrop;
    o->setPosition(centre + Helper::slerp(startOffset, end - centre, t));
    co_await nextFrame();
  }
}

}  // namespace bg
