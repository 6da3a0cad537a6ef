/*
 * Runs a one-time order as a chain of timed routines. The announcement event starts
 * CustomerCreate, which brings the customer and then opens the order; from then on the player's
 * entry starts intake runs that move units from the inventory into three counters. When the
 * counters match the recipe, the item is made and SpecialWaitLATER calls the customer and pays.
 * The flags `announced_`, `isSpecialAnimalStarted` and `oneTime` mark the stages, and nothing here
 * sets them back.
 */
#include "production/SpecialKazanController.h"

#include "frame/Events.h"
#include "frame/TagManager.h"
#include "frame/UISecondManager.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/tween/Tween.h"
#include "platform/visual/SpriteRenderer.h"
#include "player/CameraController.h"
#include "production/MaterialDroppedMovement.h"
#include "trade/CustomerController.h"
#include "trade/MoneyManager.h"

namespace bg {

BG_COMPONENT(SpecialKazanController, f) {
  f.field("targetOfBoiler", &SpecialKazanController::targetOfBoiler);
  f.field("singleMaterial", &SpecialKazanController::singleMaterial);
  f.field("multipleMaterial", &SpecialKazanController::multipleMaterial);
  f.field("thirMaterial", &SpecialKazanController::thirMaterial);
  f.field("singleMaterialType", &SpecialKazanController::singleMaterialType);
  f.field("secondMaterialType", &SpecialKazanController::secondMaterialType);
  f.field("thirddMaterialType", &SpecialKazanController::thirddMaterialType);
  f.field("blendSections", &SpecialKazanController::blendSections);
  f.field("currentSprite", &SpecialKazanController::currentSprite);
  f.field("specialHayvan", &SpecialKazanController::specialHayvan);
  f.field("potionBuyPlace", &SpecialKazanController::potionBuyPlace);
  f.field("triggerUi", &SpecialKazanController::triggerUi);
  f.field("maxFlowerCount", &SpecialKazanController::maxFlowerCount);
  f.field("maxSecondMaterialCount", &SpecialKazanController::maxSecondMaterialCount);
  f.field("maxThirdMaterialCount", &SpecialKazanController::maxThirdMaterialCount);
  f.method("SpecialAnimalStartder", &SpecialKazanController::SpecialAnimalStartder);
}

namespace {
constexpr double kCustomerDelay = 1.0;    // s from the announcement to the special customer
constexpr double kOpenDelay = 1.0;        // s from the customer to the open order
constexpr double kCameraDelay = 7.5;      // s from the open order to the camera show
constexpr double kPieceGap = 0.1;         // s between two units of one material
constexpr double kCallDelay = 2.5;        // s from the item to calling the customer
constexpr double kPayDelay = 0.5;         // s from the call to the money
constexpr float kItemHeight = 2.75f;      // m above the drop point
constexpr float kItemGrowTime = 0.2f;     // s
}  // namespace

// Until this has run both references are empty, and an announcement would then leave the icon's
// sprite unchanged.
void SpecialKazanController::atFirstFrame() {
  spriteHolder = gameObject().getInChildren<SpriteRenderer>();
  moneyManager = gameObject().getInChildren<MoneyManager>(true);
}

void SpecialKazanController::whenEnabled() {
  // The handler captures a bare `this`, so the token is kept for whenDisabled to end the
  // subscription before the object can go away.
  startedToken_ = Events::SpecialAnimalStarted.subscribe([this] { SpecialAnimalStartder(); });
}

void SpecialKazanController::whenDisabled() {
  Events::SpecialAnimalStarted.unsubscribe(startedToken_);
  startedToken_ = 0;
}

void SpecialKazanController::SpecialAnimalStartder() {
  // A second announcement would bring a second special customer that nothing ever calls over: it would
  // stand at its landing place for good.
  if (announced_) return;
  announced_ = true;
  begin(CustomerCreate());
  if (SpriteRenderer* icon = spriteHolder.get()) icon->sprite = currentSprite;
  if (GameObject* hint = triggerUi.get()) hint->setActive(true);
}

Routine SpecialKazanController::CustomerCreate() {
  co_await seconds(kCustomerDelay);
  // The customer is set up before the next wait: marked special and given its destination. If none
  // could be created, the order still opens and can still be completed and paid.
  if (CustomerController* special = CustomerController::CreateAtRandomSpawn(engine())) {
    customer = special->gameObject().ref();
    special->special = true;
    special->potion_shelf = potionBuyPlace;
  }
  co_await seconds(kOpenDelay);
  isSpecialAnimalStarted = true;
  co_await seconds(kCameraDelay);
  if (CameraController* camera = CameraController::instance.get()) camera->begin(camera->Traning1KameraGecis());
}

void SpecialKazanController::triggerEntry(Collider& other) {
  // `oneTime` closes the intake for good once the item is made. A cauldron whose `blendSections`
  // is anything but secondBlades ignores the player throughout.
  if (!isSpecialAnimalStarted || oneTime || !other.gameObject().compareTag(TagManager::PLAYER_TAG) ||
      blendSections != BlendSections::secondBlades)
    return;
  ThirdMaterialDropCorotine = begin(AddThreeMaterialToTheBoiler());
}

// Reaches only the run stored last. Each new run overwrites the handle, so an older run still in
// one of its waits goes on to its remaining materials.
void SpecialKazanController::triggerExit(Collider&) { stop(ThirdMaterialDropCorotine); }

Routine SpecialKazanController::AddThreeMaterialToTheBoiler() {
  // Each test and its change happen in one step, so the runs that overlap never take a unit past a cap.
  auto holds = [](MaterialType m) {
    // Looked up afresh on each call, since runs span several waits. Without an inventory nothing
    // counts as held, and the run ends at the first test.
    const UISecondManager* inventory = UISecondManager::instance.get();
    return inventory && inventory->CheckMaterial(m) > 0;
  };
  auto take = [](MaterialType m) {
    if (UISecondManager* inventory = UISecondManager::instance.get()) inventory->AddMaterial(-1, m);
  };
  if (!holds(singleMaterialType) && !holds(secondMaterialType) && !holds(thirddMaterialType)) co_return;
  // The cap is tested by equality, which suffices because the count starts at 0 and rises by one:
  // a cap of 3 admits units at counts 0, 1 and 2. A cap of 0 shuts the material out.
  if (holds(singleMaterialType) && materialOne_InMachine != maxFlowerCount) {
    take(singleMaterialType);
    ++materialOne_InMachine;
    InstantiateGristsMaterials();
    co_await seconds(kPieceGap);
    // The new run works alongside this one, which carries on with the second material. That is how
    // intake repeats without a loop, and why several runs can be under way at once.
    ThirdMaterialDropCorotine = begin(AddThreeMaterialToTheBoiler());
  }
  if (holds(secondMaterialType) && materialTwo_InMachine != maxSecondMaterialCount) {
    take(secondMaterialType);
    ++materialTwo_InMachine;
    InstantiateGristsSecondMaterials();
    co_await seconds(kPieceGap);
    ThirdMaterialDropCorotine = begin(AddThreeMaterialToTheBoiler());
  }
  if (holds(thirddMaterialType) && materialThird_InMachine != maxThirdMaterialCount) {
    take(thirddMaterialType);
    ++materialThird_InMachine;
    InstantiateGristsThirddMaterials();
    co_await seconds(kPieceGap);
    ThirdMaterialDropCorotine = begin(AddThreeMaterialToTheBoiler());
  }
  // The run that took the last unit does this test itself. With 3, 3 and 2 inside and one third
  // unit held, it raises the count to 3, waits 0.1 s and starts a new run; that one finds nothing
  // held and returns early, while this one arrives here with 3, 3 and 3.
  if (materialOne_InMachine == kNeededOfEach && materialTwo_InMachine == kNeededOfEach &&
      materialThird_InMachine == kNeededOfEach)
    StartMakingTwoMaterialPotion();
}

void SpecialKazanController::InstantiateGristsMaterials() { launchPiece(singleMaterial); }
void SpecialKazanController::InstantiateGristsSecondMaterials() { launchPiece(multipleMaterial); }
void SpecialKazanController::InstantiateGristsThirddMaterials() { launchPiece(thirMaterial); }

void SpecialKazanController::launchPiece(const TemplateRef& piece) {
  const UISecondManager* inventory = UISecondManager::instance.get();
  const GameObject* player = inventory ? inventory->player.get() : nullptr;
  const GameObject* drop = targetOfBoiler.get();
  if (!piece || !player || !drop) return;  // the unit is taken all the same: only the flight is missing
  Random& random = engine().random();
  // The random offsets spread the pieces around the player at the start and around the drop point
  // at the end, so units launched in succession do not share one path.
  const float fromX = random.range(-0.75f, 0.75f);
  const float fromZ = random.range(-0.6f, 0.6f);
  GameObject* clone = engine().instantiate(*piece.get(), player->position() + glm::vec3(fromX, 0.55f, fromZ),
                                           glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  const float toX = random.range(-0.35f, 0.35f);
  const float toZ = random.range(-0.35f, 0.35f);
  if (auto* flight = clone->get<MaterialDroppedMovement>())
    flight->MaterialGoestToMachine(drop->position() + glm::vec3(toX, 0.0f, toZ));
  if (auto* box = clone->get<BoxCollider>()) box->setEnabled(false);
}

void SpecialKazanController::StartMakingTwoMaterialPotion() {
  // Overlapping runs can each find the counts complete; only the first gets past here, so there is
  // one item and one payment.
  if (oneTime) return;
  if (SpriteRenderer* icon = spriteHolder.get()) icon->gameObject().setActive(false);
  const GameObject* drop = targetOfBoiler.get();
  if (specialHayvan && drop) {
    GameObject* item = engine().instantiate(*specialHayvan.get(), drop->position() + glm::vec3(0.0f, kItemHeight, 0.0f),
                                            glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    itemInstantiated = item->ref();
    // Set to zero before the tween, so the item grows from nothing to full size in 0.2 s.
    item->setLocalScale(glm::vec3(0.0f));
    Tween::scale(*item, 1.0f, kItemGrowTime).setEase(Ease::Flash);
  }
  // Set even when the item could not be made, so the order still ends with the call and the
  // payment.
  oneTime = true;
  begin(SpecialWaitLATER());
}

Routine SpecialKazanController::SpecialWaitLATER() {
  co_await seconds(kCallDelay);
  // Looked up only after the wait, as the customer may be gone by then. The payment below does not
  // depend on it.
  if (GameObject* c = customer.get())
    if (auto* special = c->get<CustomerController>()) special->specialWait = true;
  co_await seconds(kPayDelay);
  if (MoneyManager* point = moneyManager.get()) point->MoneyCreaterRacing(kPayment);
}

}  // namespace bg
