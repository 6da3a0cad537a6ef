/*
 * Creates customers and holds the choices and motion that their animation hooks call on. A clone
 * starts at a random spawn point; the arriving hook then asks for a landing place, the leaving
 * hook for an exit, and both move the root through FlyTowards. GM is looked up anew at each call,
 * and a missing GM, an empty list or a dead entry gives null, which callers have to handle.
 */
#include "trade/CustomerController.h"

#include <algorithm>
#include <cmath>

#include "frame/GM.h"
#include "frame/Helper.h"
#include "frame/TagManager.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "production/SpecialKazanController.h"

namespace bg {

BG_COMPONENT(CustomerController, f) {
  f.field("speed", &CustomerController::speed);
  f.field("ucmaSopa", &CustomerController::ucmaSopa);
  f.field("uiOzelHayvan", &CustomerController::uiOzelHayvan);
}

namespace {
constexpr const char* kSpecialTag = "special";
constexpr float kHandOverFlight = 0.2f;   // s, the item's arc into the customer
constexpr float kHandOverRemoval = 0.21f; // s, the item goes just after it has arrived
// Counted from the same moment as the two times above, so the departure begins 0.03 s after the
// item is due to go.
constexpr double kFlyOffDelay = 0.24;     // s
constexpr float kApproachFactor = 5.0f;

// Using the size as the upper bound relies on range leaving that bound out: three places must give
// 0, 1 or 2.
GameObject* randomElement(const std::vector<ObjRef>& places, Random& random) {
  if (places.empty()) return nullptr;
  return places[static_cast<std::size_t>(random.range(0, static_cast<int>(places.size())))].get();
}

void showMarker(const ObjRef& marker, bool shown) {
  if (GameObject* m = marker.get()) m->setActive(shown);
}
}  // namespace

// An ordinary customer gets a fresh draw on each call, so the caller has to keep the result for
// the whole flight.
GameObject* CustomerController::GetTheTargetPlace() {
  GM* gm = GM::instance.get();
  if (special) {
    showMarker(uiOzelHayvan, true);
    return gm && !gm->shopping_Place.empty() ? gm->shopping_Place.front().get() : nullptr;
  }
  return gm ? randomElement(gm->shopping_Place, engine().random()) : nullptr;
}

GameObject* CustomerController::GetTheExitPlace() {
  if (special) showMarker(uiOzelHayvan, false);
  GM* gm = GM::instance.get();
  return gm ? randomElement(gm->customerSpawnPos, engine().random()) : nullptr;
}

Animator* CustomerController::animator() const { return gameObject().getInChildren<Animator>(true); }

void CustomerController::SetWalking(bool walking) const {
  if (Animator* a = animator()) a->setBool(TagManager::WALKING_BOOL_ANIM, walking);
}

Routine CustomerController::CustomerFlyOff() {
  co_await seconds(kFlyOffDelay);
  SetWalking(false);
}

CustomerController* CustomerController::CreateAtRandomSpawn(Engine& engine) {
  GM* gm = GM::instance.get();
  if (!gm || gm->customers.empty() || gm->customerSpawnPos.empty()) return nullptr;
  Random& random = engine.random();
  const TemplateRef& look = gm->customers[static_cast<std::size_t>(random.range(0, static_cast<int>(gm->customers.size())))];
  GameObject* spawn = randomElement(gm->customerSpawnPos, random);
  if (!look || !spawn) return nullptr;
  GameObject* clone = engine.instantiate(*look.get(), spawn->position(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  auto* customer = clone->get<CustomerController>();
  if (!customer) engine.destroy(clone);
  return customer;
}

// Climbs one level only, so the animated model has to sit directly under the customer's root.
GameObject* CustomerController::RootOf(const Animator& animator) {
  GameObject& own = animator.gameObject();
  return own.parent() ? own.parent() : &own;
}

void CustomerController::FlyTowards(GameObject& root, const glm::vec3& target, float rate) {
  // At 60 frames a second a rate of 1 covers 5/60, about 8 %, of the distance left; a half-second
  // frame would give 2.5, and the clamp then stops at the target instead of flying past it.
  float f = Engine::current().time().deltaTime * kApproachFactor * rate;
  // A rate that is not a number from a damaged template would put the customer nowhere: it hovers.
  f = std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
  const glm::vec3 from = root.position();
  root.setPosition(from + (target - from) * f);
  root.lookAt(target);
}

void CustomerController::triggerEntry(Collider& other) {
  // Both of the customer's colliders may meet the cauldron's volume; the item is taken once. A cauldron
  // that has nothing ready keeps the customer waiting rather than sending it away empty-handed.
  if (!special || alreadyBought || !other.gameObject().compareTag(kSpecialTag)) return;
  auto* cauldron = other.gameObject().get<SpecialKazanController>();
  GameObject* item = cauldron ? Helper::Alive(cauldron->itemInstantiated) : nullptr;
  // Leaving before alreadyBought is set lets a later entry still take an item.
  if (!item) return;
  alreadyBought = true;
  begin(Helper::MovetoMovingObjectWithRising(item->ref(), gameObject().ref(), kHandOverFlight));
  engine().destroy(item, kHandOverRemoval);
  begin(CustomerFlyOff());
}

}  // namespace bg
