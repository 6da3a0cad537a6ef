#include "app/PlayerBot.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "frame/UIManager.h"
#include "frame/UISecondManager.h"
#include "gathering/BeeController.h"
#include "gathering/BoneCollectibleController.h"
#include "gathering/CollectibleController.h"
#include "gathering/InstantiatedSingleMaterials.h"
#include "gathering/MaterialCollectedController.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/nav/NavigationSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/services/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"
#include "platform/visual/MeshRenderer.h"
#include "platform/visual/SpriteRenderer.h"
#include "production/KazanFireController.h"
#include "production/MaterialDropperFirstSection.h"
#include "production/MaterialDropperSecondSection.h"
#include "production/PotionCollectingController.h"
#include "production/RopeConnectorDropper.h"
#include "production/SpecialKazanController.h"
#include "player/UpgradeCharacterSystem.h"
#include "rewards/LevelEndScoreMultiplierController.h"
#include "trade/BuyAuctionAreae.h"
#include "trade/MoneyManager.h"
#include "trade/ShoppingTableController.h"

namespace bg {

namespace {
constexpr double kPlanPeriod = 0.25;      // s between two looks for a better task while walking
constexpr double kRepathPeriod = 2.0;     // s between two path queries towards the same place
constexpr float kCornerReach = 0.35f;     // m: a path corner counts as passed this close
constexpr double kStuckTime = 1.0;        // s without moving while steering: ask for a new path
constexpr float kStuckDistance = 0.05f;   // m moved in kStuckTime that still counts as stuck
constexpr double kFutileTime = 20.0;      // s a visit that changed nothing is not tried again
constexpr double kPanelSettle = 1.0;      // s after the level-complete panel shows before tapping
constexpr float kTapZone = 5.0f;          // degrees around the bar's middle, where the tap pays most
constexpr int kBatch = 10;                // raw units gathered before a grinder run
constexpr int kAnimalBatch = 3;           // animals caught before a grinder run
constexpr int kLogBatch = 10;             // logs carried to light a cauldron
constexpr float kResourceStand = 1.1f;    // m south of a resource: the probe looks north (+z)
// A pick-up or a drop-off is worth a walk of this much per unit it moves, or any walk once it moves a
// load: a person does not cross the glade for one coin while there is work to do.
constexpr float kWalkPerUnit = 5.0f;      // m
constexpr int kMoneyLoad = 10;            // money pieces
constexpr int kPileLoad = 4;              // potions or ingredients
constexpr int kLowStock = 3;              // potions a line can still brew before it runs dry
constexpr int kNoLine = 1 << 20;          // no line waits on the material
constexpr double kUpgradeTapGap = 0.4;    // s between two taps on the upgrade panel
constexpr int kUsualPay = 5;              // money pieces a sale usually drops: the yardstick of a line's pay
constexpr float kStockWalk = 2.0f;        // m further a resource may be for each potion less its line has

// The log's names of the tasks, in the order of PlayerBot::Task.
constexpr const char* kTaskNames[] = {"none",       "rope",     "buy",     "money",   "potionPile",
                                     "table",      "singlePile", "cauldron", "section", "special",
                                     "grinder",    "gather",   "upgrade", "wait"};
static_assert(std::size(kTaskNames) == PlayerBot::kTaskKinds);

template <class T>
int liveCount(const std::vector<T>& refs) {
  int n = 0;
  for (const auto& r : refs) n += r.get() ? 1 : 0;
  return n;
}

bool shown(const GameObject* o) { return o && o->activeInHierarchy() && !o->pendingDestroy(); }

int parseInt(const std::string& s, int fallback) {
  int v = 0;
  bool any = false;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    any = true;
    if (v > 1000000) break;
  }
  return any ? v : fallback;
}

template <class E>
std::string nameOf(E e) {
  const auto names = enumNames(static_cast<E*>(nullptr));
  const auto i = static_cast<std::size_t>(e);
  return i < names.size() ? names[i] : "?";
}

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

}  // namespace

PlayerBot::PlayerBot(Engine& engine, int levels) : engine_(engine), levels_(levels) {
  path_.reserve(NavigationSystem::kMaxPathPolygons);
  futile_.reserve(32);
}

PlayerBot::~PlayerBot() { engine_.input().setAxes(AxisSource::Script, {0.0f, 0.0f}); }

bool PlayerBot::done() const {
  if (levels_ <= 0) return false;
  int ended = 0;
  for (const LevelPass& p : passes_) ended += p.end >= 0 ? 1 : 0;
  // The level after the last one asked for has opened: its pass has begun.
  return ended >= levels_ && static_cast<int>(passes_.size()) > levels_;
}

// ---------------------------------------------------------------------------------------------------
// What the bot sees.

GameObject* PlayerBot::player() const {
  const UISecondManager* inv = UISecondManager::instance.get();
  return inv ? inv->player.get() : nullptr;
}

int PlayerBot::money() const {
  const UIManager* ui = UIManager::Instance.get();
  return ui ? ui->score : 0;
}

int PlayerBot::raw(MaterialType m) const {
  const UISecondManager* inv = UISecondManager::instance.get();
  return inv ? std::max(inv->CheckMaterial(m), 0) : 0;
}

int PlayerBot::single(SingleMaterialType s) const {
  const UISecondManager* inv = UISecondManager::instance.get();
  return inv ? std::max(inv->CheckSingleMaterial(s), 0) : 0;
}

int PlayerBot::potions(Potions p) const {
  const UISecondManager* inv = UISecondManager::instance.get();
  return inv ? std::max(inv->CheckPotionCount(p), 0) : 0;
}

std::uint64_t PlayerBot::inventorySignature() const {
  std::uint64_t h = static_cast<std::uint64_t>(money());
  if (const UISecondManager* inv = UISecondManager::instance.get())
    for (const auto& c : UISecondManager::kCounters) h = mix(h, static_cast<std::uint64_t>(inv->*(c.count)));
  return mix(h, carryingRope() ? 1 : 0);
}

// What a look at the station shows: its pieces, potions or money lying there.
std::uint64_t PlayerBot::stationSignature(const GameObject* o) const {
  std::uint64_t h = 0;
  if (!o) return h;
  if (auto* m = o->get<MoneyManager>()) h = mix(h, liveCount(m->moneyList));
  if (auto* p = o->get<PotionCollectingController>()) h = mix(h, liveCount(p->potionList));
  if (auto* s = o->get<InstantiatedSingleMaterials>()) h = mix(h, liveCount(s->instantiatedMaterialList));
  if (auto* t = o->get<ShoppingTableController>()) h = mix(h, liveCount(t->potionList_Created));
  if (auto* k = o->get<KazanFireController>()) {
    const GameObject* fire = k->kazanParticleEffect.get();
    h = mix(h, fire && fire->activeInHierarchy() ? 1 : 2);
  }
  return h;
}

// What a visit to `o` depends on: the station's look and only the part of the inventory it takes, so
// that picking up something else does not make a fruitless visit worth trying again at once.
std::uint64_t PlayerBot::futileSignature(const GameObject* o) const {
  std::uint64_t h = stationSignature(o);
  if (!o) return h;
  if (const auto* k = o->get<KazanFireController>()) {
    const PotionCollectingController* pile = o->getInChildren<PotionCollectingController>(true);
    h = mix(h, pile ? liveCount(pile->potionList) : 0);
    h = mix(h, raw(MaterialType::woodenLog));
    h = mix(h, single(k->singleMaterialType));
    return mix(h, single(k->secondMaterialType));
  }
  if (const auto* g = o->get<MaterialDropperFirstSection>()) {
    const InstantiatedSingleMaterials* pile = o->getInChildren<InstantiatedSingleMaterials>(true);
    h = mix(h, pile ? liveCount(pile->instantiatedMaterialList) : 0);
    return mix(h, raw(g->materialType));
  }
  if (o->get<InstantiatedSingleMaterials>()) {
    for (int i = 0; i < 6; ++i) h = mix(h, single(static_cast<SingleMaterialType>(i)));
    return h;
  }
  if (o->get<PotionCollectingController>()) {
    for (int i = 0; i < 6; ++i) h = mix(h, potions(static_cast<Potions>(i)));
    return h;
  }
  if (const auto* t = o->get<ShoppingTableController>()) return mix(h, potions(t->potion));
  return mix(h, inventorySignature());
}

bool PlayerBot::isFutile(const GameObject* o) const {
  if (!o) return true;
  const std::uint64_t sig = futileSignature(o);
  for (const Futile& f : futile_)
    if (f.object.get() == o && f.signature == sig && f.until > time_) return true;
  return false;
}

bool PlayerBot::wantsPotion(Potions p) const {
  bool anyTable = false;
  for (const auto& r : tables_) {
    const ShoppingTableController* t = r.get();
    if (!t || !shown(&t->gameObject())) continue;
    anyTable = true;
    if (t->potion == p) return true;
  }
  return !anyTable;  // before the first table, brew for the table still to come
}

bool PlayerBot::cauldronWanted(const KazanFireController& k) const {
  if (!shown(&k.gameObject())) return false;
  const PotionCollectingController* pile = k.gameObject().getInChildren<PotionCollectingController>(true);
  return pile && wantsPotion(pile->potion);
}

float PlayerBot::distanceTo(const glm::vec3& p) const {
  const GameObject* me = player();
  if (!me) return 0.0f;
  const glm::vec2 d(p.x - me->position().x, p.z - me->position().z);
  return std::sqrt(d.x * d.x + d.y * d.y);
}

bool PlayerBot::insideVolume(const GameObject& o, float margin) const {
  const GameObject* me = player();
  const BoxCollider* box = o.get<BoxCollider>();
  if (!me || !box) return false;
  const glm::vec3 scale = glm::abs(o.lossyScale());
  const glm::vec3 local = o.inverseTransformPoint(me->position()) - box->center;
  const glm::vec3 half = box->size * 0.5f;
  // The local frame is scaled: the margin is in metres along each axis.
  const auto within = [&](float v, float h, float s) { return std::abs(v) * s <= h * s - margin; };
  return within(local.x, half.x, scale.x) && within(local.z, half.z, scale.z);
}

bool PlayerBot::canGather(const Resource& r) const {
  const GameObject* o = r.object.get();
  if (!shown(o)) return false;
  switch (r.kind) {
    case Resource::Tree: {
      const auto* body = o->getInParent<CapsuleCollider>();
      return body && body->enabled();
    }
    case Resource::Plant: {
      const GameObject* v = r.visible.get();
      const auto* mesh = v ? v->get<MeshRenderer>() : nullptr;
      const auto* starter = o->get<BoxCollider>();
      return mesh && mesh->enabled() && starter && starter->enabled();
    }
    case Resource::Animal: {
      const auto* box = o->get<BoxCollider>();
      return box && box->enabled() && o->compareTag("BeaAnimStarter");
    }
    case Resource::Bones: {
      const auto* box = o->get<BoxCollider>();
      return box && box->enabled();
    }
  }
  return false;
}

bool PlayerBot::carryingRope() const {
  const GameObject* me = player();
  for (const auto& r : plugs_) {
    const RopeConnectorDropper* d = r.get();
    for (const GameObject* at = d ? d->ropeHandle.get() : nullptr; at && me; at = at->parent())
      if (at == me) return true;
  }
  return false;
}

bool PlayerBot::resourceInScene(MaterialType m) const {
  for (const Resource& r : resources_)
    if (r.material == m && shown(r.object.get())) return true;
  return false;
}

bool PlayerBot::resourceLeft(MaterialType m) const {
  for (const Resource& r : resources_)
    if (r.material == m && canGather(r)) return true;
  return false;
}

bool PlayerBot::singleWanted(SingleMaterialType s) const {
  for (const auto& kr : cauldrons_) {
    const KazanFireController* k = kr.get();
    if (!k || !cauldronWanted(*k)) continue;
    if (k->singleMaterialType == s || (k->blendSections == BlendSections::secondBlades && k->secondMaterialType == s))
      return true;
  }
  return false;
}

bool PlayerBot::specialOpen(const SpecialKazanController& s) const {
  // The order's hint stays up for good; its icon goes once the item is made.
  const SpriteRenderer* icon = s.spriteHolder.get();
  return shown(&s.gameObject()) && shown(s.triggerUi.get()) && icon && shown(&icon->gameObject());
}

int PlayerBot::reservedRaw(MaterialType m) const {
  int n = 0;
  for (const auto& r : specials_) {
    const SpecialKazanController* s = r.get();
    if (!s || !specialOpen(*s)) continue;
    if (s->singleMaterialType == m) n += std::max(s->maxFlowerCount, 0);
    if (s->secondMaterialType == m) n += std::max(s->maxSecondMaterialCount, 0);
    if (s->thirddMaterialType == m) n += std::max(s->maxThirdMaterialCount, 0);
  }
  return n;
}

int PlayerBot::logRoom(std::size_t cauldron) const {
  const KazanFireController* k = cauldron < cauldrons_.size() ? cauldrons_[cauldron].get() : nullptr;
  if (!k) return 0;
  const int inside = cauldron < kept_.size() ? kept_[cauldron].logs : k->maxWood;
  return std::max(k->maxWood - inside, 0);
}

int PlayerBot::keptIn(SingleMaterialType s) const {
  int n = 0;
  for (std::size_t i = 0; i < cauldrons_.size() && i < kept_.size(); ++i) {
    const KazanFireController* k = cauldrons_[i].get();
    if (!k || !cauldronWanted(*k)) continue;
    if (k->singleMaterialType == s) n += kept_[i].first;
    if (k->blendSections == BlendSections::secondBlades && k->secondMaterialType == s) n += kept_[i].second;
  }
  return n;
}

bool PlayerBot::sourceOf(SingleMaterialType s, MaterialType& out) const {
  for (const auto& r : grinders_) {
    const MaterialDropperFirstSection* g = r.get();
    if (!g || !shown(&g->gameObject())) continue;
    const InstantiatedSingleMaterials* pile = g->gameObject().getInChildren<InstantiatedSingleMaterials>(true);
    if (pile && pile->singleMaterialType == s) {
      out = g->materialType;
      return true;
    }
  }
  return false;
}

int PlayerBot::stockOf(SingleMaterialType s) const {
  MaterialType m{};
  const int ground = sourceOf(s, m) ? std::max(raw(m) - reservedRaw(m), 0) : 0;
  return single(s) + ground;
}

int PlayerBot::potionPay(Potions p) const {
  int pay = 0;
  for (const auto& r : tables_)
    if (const ShoppingTableController* t = r.get(); t && t->potion == p && shown(&t->gameObject()))
      pay = std::max(pay, t->moneyEarningAmount);
  return pay;
}

int PlayerBot::gatherStock(MaterialType m, int& pay) const {
  pay = 0;
  if (neededRaw(m) == 0) return -1;
  int stock = kNoLine;
  // The special order waits for all of it at once.
  if (raw(m) < reservedRaw(m)) {
    stock = 0;
    pay = SpecialKazanController::kPayment;
  }
  if (m == MaterialType::woodenLog) {
    // Potions the logs in hand and inside keep brewing; a cold cauldron brews none until it is lit.
    const int logs = raw(m);
    for (std::size_t i = 0; i < cauldrons_.size(); ++i) {
      const KazanFireController* k = cauldrons_[i].get();
      if (!k || !cauldronWanted(*k)) continue;
      const GameObject* fire = k->kazanParticleEffect.get();
      const bool lit = fire && fire->activeInHierarchy();
      const int missing = KazanFireController::kLogsToLight - kept_[i].logs;
      stock = std::min(stock, lit ? kept_[i].logs + logs : logs >= missing ? kept_[i].logs + logs : 0);
      if (const PotionCollectingController* pile = k->gameObject().getInChildren<PotionCollectingController>(true))
        pay = std::max(pay, potionPay(pile->potion));
    }
    return stock == kNoLine ? kBatch : stock;
  }
  // A brew of two takes one of each: an ingredient counts by what there is of it, and one a batch
  // ahead of the other would only wait.
  const auto shortOf = [&](bool feedsFirst, bool feedsSecond, int first, int second, Potions potion) {
    const auto take = [&](int mine, int other) {
      if (mine >= other + kBatch) return;
      stock = std::min(stock, mine);
      pay = std::max(pay, potionPay(potion));
    };
    if (feedsFirst) take(first, second);
    if (feedsSecond) take(second, first);
  };
  for (const auto& r : cauldrons_) {
    const KazanFireController* k = r.get();
    if (!k || !cauldronWanted(*k)) continue;
    const Potions potion = k->gameObject().getInChildren<PotionCollectingController>(true)->potion;
    MaterialType m1{}, m2{};
    const bool has1 = sourceOf(k->singleMaterialType, m1);
    const int first = stockOf(k->singleMaterialType) + keptIn(k->singleMaterialType);
    if (k->blendSections != BlendSections::secondBlades) {
      shortOf(has1 && m1 == m, false, first, first, potion);
      continue;
    }
    const bool has2 = sourceOf(k->secondMaterialType, m2);
    const int second = stockOf(k->secondMaterialType) + keptIn(k->secondMaterialType);
    shortOf(has1 && m1 == m, has2 && m2 == m, first, second, potion);
  }
  for (const auto& r : sections_) {
    const MaterialDropperSecondSection* sec = r.get();
    if (!sec || !shown(&sec->gameObject()) || !sec->potionCollectingController.get()) continue;
    const Potions potion = sec->potionCollectingController->potion;
    if (!wantsPotion(potion)) continue;
    shortOf(sec->materialOne == m, sec->materialTwo == m, raw(sec->materialOne), raw(sec->materialTwo), potion);
  }
  return stock == kNoLine ? -1 : stock;
}

// How many more units of `m` the stations on the way to a sellable potion can use now.
int PlayerBot::neededRaw(MaterialType m) const {
  int want = 0;
  const int have = raw(m);
  if (m == MaterialType::woodenLog) {
    for (std::size_t i = 0; i < cauldrons_.size(); ++i) {
      const KazanFireController* k = cauldrons_[i].get();
      if (!k || !cauldronWanted(*k)) continue;
      const GameObject* fire = k->kazanParticleEffect.get();
      const bool lit = fire && fire->activeInHierarchy();
      // Unlit, the counter shows the logs still missing; lit, what it has burned and a few in hand, for
      // a cauldron that burns down to nothing must be filled to ten again before it relights.
      const int missing = lit ? std::max(logRoom(i), kLogBatch / 2)
                              : parseInt(k->odunSayisitxt.get() ? k->odunSayisitxt->text : "", KazanFireController::kLogsToLight);
      want = std::max(want, std::max(missing, 1));
    }
    for (const auto& r : sections_)
      if (const MaterialDropperSecondSection* s = r.get(); s && shown(&s->gameObject())) want = std::max(want, kLogBatch);
  }
  for (const auto& r : grinders_) {
    const MaterialDropperFirstSection* g = r.get();
    if (!g || g->materialType != m || !shown(&g->gameObject())) continue;
    const InstantiatedSingleMaterials* pile = g->gameObject().getInChildren<InstantiatedSingleMaterials>(true);
    if (!pile) continue;
    if (singleWanted(pile->singleMaterialType) && single(pile->singleMaterialType) < kBatch) want = std::max(want, std::clamp(g->maxFlowerCount, 1, kBatch));
  }
  for (const auto& r : sections_) {
    const MaterialDropperSecondSection* s = r.get();
    if (!s || !shown(&s->gameObject()) || !s->potionCollectingController.get()) continue;
    if (!wantsPotion(s->potionCollectingController->potion)) continue;
    if (s->materialOne == m) want = std::max(want, std::clamp(s->maxFlowerCount, 1, kBatch));
    if (s->materialTwo == m) want = std::max(want, std::clamp(s->maxMushroomCount, 1, kBatch));
  }
  // The special order's share is kept apart from what the grinders get (see pickGrinder).
  return std::max(want + reservedRaw(m) - have, 0);
}

// ---------------------------------------------------------------------------------------------------
// The scene.

bool PlayerBot::sceneChanged() const {
  return sceneIndex_ != engine_.activeSceneIndex() || !sceneMarker_.get();
}

void PlayerBot::scan() {
  spots_.clear();
  moneyPoints_.clear();
  tables_.clear();
  potionPiles_.clear();
  singlePiles_.clear();
  grinders_.clear();
  cauldrons_.clear();
  sections_.clear();
  specials_.clear();
  plugs_.clear();
  stands_.clear();
  resources_.clear();
  multiplier_ = {};
  nextButton_ = {};
  futile_.clear();
  sceneIndex_ = engine_.activeSceneIndex();
  sceneMarker_ = {};

  auto materialOf = [&](const TemplateRef& t, MaterialType fallback) {
    const Template* tp = t.get();
    if (!tp) return fallback;
    for (const PieceKind& k : pieceKinds_)
      if (k.piece == tp) return k.material;
    // A person knows a log from a flower by its look; the piece's own field says the same.
    MaterialType m = fallback;
    if (GameObject* piece = tp->build(engine_)) {
      if (auto* c = piece->get<MaterialCollectedController>()) m = c->materialType;
      engine_.destroyImmediate(piece);
    }
    pieceKinds_.push_back({tp, m});
    return m;
  };

  // Any root of the scene that goes with it tells a reload of the same scene.
  for (GameObject* root : engine_.roots())
    if (!sceneMarker_.get() && !root->survivesLoad() && !root->pendingDestroy()) sceneMarker_ = root->ref();
  engine_.forEachObject([&](GameObject& o) {
    if (o.pendingDestroy()) return;
    if (auto* c = o.get<BuyAuctionAreae>()) spots_.emplace_back(c);
    if (auto* c = o.get<MoneyManager>()) moneyPoints_.emplace_back(c);
    if (auto* c = o.get<ShoppingTableController>()) tables_.emplace_back(c);
    if (auto* c = o.get<PotionCollectingController>()) potionPiles_.emplace_back(c);
    if (auto* c = o.get<InstantiatedSingleMaterials>()) singlePiles_.emplace_back(c);
    if (auto* c = o.get<MaterialDropperFirstSection>()) grinders_.emplace_back(c);
    if (auto* c = o.get<KazanFireController>()) cauldrons_.emplace_back(c);
    if (auto* c = o.get<MaterialDropperSecondSection>()) sections_.emplace_back(c);
    if (auto* c = o.get<SpecialKazanController>()) specials_.emplace_back(c);
    if (auto* c = o.get<RopeConnectorDropper>()) plugs_.emplace_back(c);
    if (auto* c = o.get<UpgradeCharacterSystem>()) stands_.emplace_back(c);
    // The one of the surviving UIManager: a scene's own copy of the frame objects goes at its load.
    if (auto* c = o.get<LevelEndScoreMultiplierController>(); c && o.getInParent<UIManager>() == UIManager::Instance.get())
      multiplier_ = Ref<LevelEndScoreMultiplierController>(c);
    if (auto* c = o.get<CollectibleController>()) {
      if (o.compareTag("Tree")) {
        resources_.push_back({o.ref(), o.ref(), materialOf(c->instantiateMaterial, MaterialType::woodenLog), Resource::Tree});
      } else if (GameObject* starter = o.parent()) {
        resources_.push_back({starter->ref(), o.ref(), materialOf(c->instantiateMaterial, MaterialType::flower), Resource::Plant});
      }
    }
    if (auto* c = o.get<BeeController>()) resources_.push_back({o.ref(), o.ref(), c->materialType, Resource::Animal});
    if (auto* c = o.get<BoneCollectibleController>())
      resources_.push_back({o.ref(), o.ref(), materialOf(c->instantiateMaterial, MaterialType::bone), Resource::Bones});
  });
  // The multiplier's button is the one whose tap works the pointer (the panel has others: the prize).
  if (const LevelEndScoreMultiplierController* mc = multiplier_.get())
    engine_.forEachObject([&](GameObject& o) {
      if (const Button* b = o.get<Button>(); b && !nextButton_.get())
        for (const auto& call : b->onClick.persistent())
          if (call.target.get() == &mc->gameObject()) nextButton_ = o.ref();
    });
  moneyOnPoints_.assign(moneyPoints_.size(), 0);
  for (std::size_t i = 0; i < moneyPoints_.size(); ++i)
    if (const MoneyManager* m = moneyPoints_[i].get()) moneyOnPoints_[i] = liveCount(m->moneyList);
  // A cauldron is cold and empty at its scene's load; one found lit is taken as full of logs until it
  // is seen to brew.
  kept_.assign(cauldrons_.size(), Kept{});
  for (std::size_t i = 0; i < cauldrons_.size(); ++i)
    if (const KazanFireController* k = cauldrons_[i].get()) {
      const GameObject* fire = k->kazanParticleEffect.get();
      if (fire && fire->activeInHierarchy()) kept_[i].logs = k->maxWood;
      const PotionCollectingController* pile = k->gameObject().getInChildren<PotionCollectingController>(true);
      kept_[i].pileSeen = pile ? liveCount(pile->potionList) : 0;
    }
  sectionPileSeen_.assign(sections_.size(), 0);
  for (std::size_t i = 0; i < sections_.size(); ++i)
    if (const MaterialDropperSecondSection* sec = sections_[i].get(); sec && sec->potionCollectingController.get())
      sectionPileSeen_[i] = liveCount(sec->potionCollectingController->potionList);
  tableSeen_.assign(tables_.size(), 0);
  for (std::size_t i = 0; i < tables_.size(); ++i)
    if (const ShoppingTableController* t = tables_[i].get()) tableSeen_[i] = liveCount(t->potionList_Created);
  grinderPileSeen_.assign(grinders_.size(), 0);
  for (std::size_t i = 0; i < grinders_.size(); ++i)
    if (const MaterialDropperFirstSection* g = grinders_[i].get())
      if (const auto* pile = g->gameObject().getInChildren<InstantiatedSingleMaterials>(true))
        grinderPileSeen_[i] = liveCount(pile->instantiatedMaterialList);
  specialSeenOpen_.assign(specials_.size(), false);
  standPriceSeen_.assign(stands_.size(), -1);
  for (int m = 0; m < 8; ++m) lastRaw_[m] = raw(static_cast<MaterialType>(m));
  progressSignature_ = inventorySignature();
  lastProgress_ = time_;
  lastLogs_ = raw(MaterialType::woodenLog);
  for (int i = 0; i < 6; ++i) lastSingles_[i] = single(static_cast<SingleMaterialType>(i));
  plugOpen_.assign(plugs_.size(), false);
  spotBought_.assign(spots_.size(), false);
  spotPayStart_.assign(spots_.size(), -1);
  // A spot bought in an earlier run is known by its key only to the game; to the eye it is gone, or
  // about to go (it reveals its area again at its first frame).
  for (std::size_t i = 0; i < spots_.size(); ++i)
    if (const BuyAuctionAreae* s = spots_[i].get()) spotBought_[i] = engine_.prefs() && engine_.prefs()->hasKey(s->saveName);
  goal_ = {};
  stop();
  beginPass();
}

void PlayerBot::beginPass() {
  LevelPass pass;
  pass.index = engine_.activeSceneIndex();
  pass.name = engine_.activeSceneName();
  pass.start = time_;
  pass.moneyAtStart = money();
  pass.loop = !spots_.empty() && std::all_of(spotBought_.begin(), spotBought_.end(), [](bool b) { return b; });
  passes_.push_back(std::move(pass));
  lastMoney_ = money();
  lastPotionsCarried_ = 0;
  for (int p = 0; p < 6; ++p) lastPotionsCarried_ += potions(static_cast<Potions>(p));
  tapped_ = false;
  panelShownAt_ = -1;
  usedMask_ = 0;
}

// ---------------------------------------------------------------------------------------------------
// The frame.

void PlayerBot::afterFrame(float dt) {
  if (engine_.loadPending()) return;
  if (!player() || sceneChanged()) {
    if (!player()) return;
    scan();
  }
  time_ += dt;
  watchEvents();

  if (pickTap()) {
    if (!passes_.empty()) {
      passes_.back().idle += dt;
      passes_.back().taskTime[0] += dt;
    }
    lastProgress_ = time_;  // the level is over: the panel is no wait for work
    return;
  }
  watchProgress();
  if (goal_.task == Task::None || time_ >= nextPlan_) plan();
  LevelPass& pass = passes_.back();
  if (goal_.task == Task::None) {
    stop();
    pass.idle += dt;
    pass.taskTime[0] += dt;
    return;
  }
  if (time_ - goalStarted_ > kTaskTimeout) {
    endGoal(false);
    pass.idle += dt;
    pass.taskTime[0] += dt;
    return;
  }
  pass.taskTime[static_cast<std::size_t>(goal_.task)] += dt;
  if (phase_ == Phase::Walking) {
    walk(dt);
    pass.walking += dt;
  } else {
    dwell(dt);
    (goal_.task == Task::Wait ? pass.idle : pass.waiting) += dt;
  }
}

void PlayerBot::watchProgress() {
  LevelPass& pass = passes_.back();
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    const ShoppingTableController* t = tables_[i].get();
    const int n = t ? liveCount(t->potionList_Created) : 0;
    if (n < tableSeen_[i]) {
      pass.potionsSold += tableSeen_[i] - n;
      pass.soldByPotion[std::clamp(static_cast<std::size_t>(t->potion), std::size_t{0}, std::size_t{5})] += tableSeen_[i] - n;
    }
    if (n > tableSeen_[i]) note(Use::Table, 0, "table");
    tableSeen_[i] = n;
  }
  const std::uint64_t sig = inventorySignature();
  if (sig != progressSignature_) {
    progressSignature_ = sig;
    lastProgress_ = time_;
  }
  const double stretch = time_ - lastProgress_;
  pass.longestIdle = std::max(pass.longestIdle, stretch);
  if (!pass.purchases.empty()) pass.purchases.back().longestIdleAfter = std::max(pass.purchases.back().longestIdleAfter, stretch);
}

void PlayerBot::watchEvents() {
  LevelPass& pass = passes_.back();
  const int m = money();
  if (m > lastMoney_ && pass.end < 0) pass.moneyMade += m - lastMoney_;  // the multiplier's pay is not made
  lastMoney_ = m;
  int carried = 0;
  for (int p = 0; p < 6; ++p) carried += potions(static_cast<Potions>(p));
  if (carried > lastPotionsCarried_ && goal_.task == Task::PotionPile) pass.potionsMade += carried - lastPotionsCarried_;
  lastPotionsCarried_ = carried;

  for (std::size_t i = 0; i < moneyPoints_.size(); ++i) {
    const MoneyManager* mp = moneyPoints_[i].get();
    const int n = mp ? liveCount(mp->moneyList) : 0;
    // Money appearing at a point is a sale (or the special order's pay).
    if (n > moneyOnPoints_[i] && pass.firstSale < 0 && goal_.task != Task::Money) pass.firstSale = time_;
    moneyOnPoints_[i] = n;
  }
  for (std::size_t i = 0; i < spots_.size(); ++i) {
    const BuyAuctionAreae* s = spots_[i].get();
    if (!s || spotBought_[i]) continue;
    if (spotPayStart_[i] < 0 && s->MoneyForBuy < s->value) spotPayStart_[i] = m + (s->value - s->MoneyForBuy);
    if (spotPayStart_[i] < 0 && goal_.task == Task::Buy && goal_.object.get() == &s->gameObject() &&
        phase_ == Phase::Dwelling)
      spotPayStart_[i] = m;
    if (s->isBought()) {
      spotBought_[i] = true;
      pass.purchases.push_back({s->saveName, s->value, time_, spotPayStart_[i] < 0 ? m + s->value : spotPayStart_[i]});
    }
  }
  watchCauldrons();
  watchUse();
  // The panel shows the next speed level's price while the character stands at it; a level bought
  // shows as the label moving on to the next price, or to "MAX".
  for (std::size_t i = 0; i < stands_.size(); ++i) {
    const UpgradeCharacterSystem* u = stands_[i].get();
    const int price = u ? speedPrice(*u) : -1;
    if (price < 0) continue;
    if (standPriceSeen_[i] > 0 && (price > standPriceSeen_[i] || price == 0)) {
      pass.upgrades.push_back({"speed", standPriceSeen_[i] / 100, standPriceSeen_[i], time_});
      note(Use::Upgrade, 0, "upgrade:speed");
    }
    standPriceSeen_[i] = price;
  }
  // The rope is plugged in once its pick-up place goes away (it is plugged on entering the plug).
  for (std::size_t i = 0; i < plugs_.size(); ++i) {
    const RopeConnectorDropper* d = plugs_[i].get();
    const bool open = d && shown(&d->gameObject()) && shown(d->ropeTakerPlace.get());
    if (plugOpen_[i] && !open && d && shown(&d->gameObject())) note(Use::Rope, 0, "rope");
    plugOpen_[i] = open;
  }
  if (const LevelEndScoreMultiplierController* mc = multiplier_.get(); mc && mc->isStart && pass.end < 0) pass.end = time_;
}

// What the pass used, as seen: raw material coming in, a grinder's pile growing, the special order's
// icon going as its item is made (cauldrons, sections and tables are seen in watchCauldrons and
// watchProgress).
void PlayerBot::watchUse() {
  for (int m = 0; m < 8; ++m) {
    const int n = raw(static_cast<MaterialType>(m));
    if (n > lastRaw_[m]) note(Use::Gather, m, "gather:" + nameOf(static_cast<MaterialType>(m)));
    lastRaw_[m] = n;
  }
  for (std::size_t i = 0; i < grinders_.size(); ++i) {
    const MaterialDropperFirstSection* g = grinders_[i].get();
    const InstantiatedSingleMaterials* pile = g ? g->gameObject().getInChildren<InstantiatedSingleMaterials>(true) : nullptr;
    const int n = pile ? liveCount(pile->instantiatedMaterialList) : 0;
    if (n > grinderPileSeen_[i])
      note(Use::Grinder, static_cast<int>(g->materialType), "grinder:" + nameOf(g->materialType));
    grinderPileSeen_[i] = n;
  }
  for (std::size_t i = 0; i < specials_.size(); ++i) {
    const SpecialKazanController* sp = specials_[i].get();
    const bool open = sp && specialOpen(*sp);
    if (specialSeenOpen_[i] && !open && sp && shown(sp->triggerUi.get())) note(Use::Special, 0, "special");
    specialSeenOpen_[i] = open;
  }
}

// What the cauldrons hold, as a player keeps count: unlit, the counter shows the logs missing; what is
// seen to fly in from the inventory while standing in one adds to it, and each potion seen to come out
// burned a log and one of each ingredient.
void PlayerBot::watchCauldrons() {
  const int logs = raw(MaterialType::woodenLog);
  const int logsGiven = std::max(lastLogs_ - logs, 0);
  lastLogs_ = logs;
  int given[6];
  for (int i = 0; i < 6; ++i) {
    const int now = single(static_cast<SingleMaterialType>(i));
    given[i] = std::max(lastSingles_[i] - now, 0);
    lastSingles_[i] = now;
  }
  const auto brewed = [&](const KazanFireController* k, int potions, bool ingredients) {
    for (std::size_t i = 0; i < cauldrons_.size(); ++i) {
      if (cauldrons_[i].get() != k) continue;
      Kept& c = kept_[i];
      c.logs = std::max(c.logs - potions, 0);
      if (!ingredients) continue;
      c.first = std::max(c.first - potions, 0);
      if (k->blendSections == BlendSections::secondBlades) c.second = std::max(c.second - potions, 0);
    }
  };
  for (std::size_t i = 0; i < cauldrons_.size(); ++i) {
    const KazanFireController* k = cauldrons_[i].get();
    if (!k) continue;
    Kept& c = kept_[i];
    if (insideVolume(k->gameObject(), 0.0f)) {
      // Each count can go one past its cap (the intake tests "not above").
      c.logs = std::min(c.logs + logsGiven, k->maxWood);
      c.first = std::min(c.first + given[static_cast<int>(k->singleMaterialType)], k->maxFlowerCount + 1);
      if (k->blendSections == BlendSections::secondBlades)
        c.second = std::min(c.second + given[static_cast<int>(k->secondMaterialType)], k->maxSecondMaterialCount + 1);
    }
    const PotionCollectingController* pile = k->gameObject().getInChildren<PotionCollectingController>(true);
    const int n = pile ? liveCount(pile->potionList) : 0;
    if (n > c.pileSeen) {
      brewed(k, n - c.pileSeen, true);
      note(Use::Cauldron, static_cast<int>(k->blendSections), "cauldron:" + nameOf(k->blendSections));
    }
    c.pileSeen = n;
    const GameObject* fire = k->kazanParticleEffect.get();
    if (!(fire && fire->activeInHierarchy()) && k->odunSayisitxt.get()) {
      const int missing = parseInt(k->odunSayisitxt->text, KazanFireController::kLogsToLight);
      c.logs = std::clamp(KazanFireController::kLogsToLight - missing, 0, k->maxWood);
    }
  }
  // A second section burns its cauldron's logs for potions of its own.
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    const MaterialDropperSecondSection* sec = sections_[i].get();
    const PotionCollectingController* pile = sec ? sec->potionCollectingController.get() : nullptr;
    const int n = pile ? liveCount(pile->potionList) : 0;
    if (n > sectionPileSeen_[i]) {
      brewed(sec->_kazanFireController.get(), n - sectionPileSeen_[i], false);
      note(Use::Section, 0, "section");
    }
    sectionPileSeen_[i] = n;
  }
}

// The multiplier: tap while the swinging pointer stands over the middle of the bar.
bool PlayerBot::pickTap() {
  // The panel is always there, shrunk to nothing between level ends: it shows as it grows in.
  const LevelEndScoreMultiplierController* mc = multiplier_.get();
  GameObject* button = nextButton_.get();
  if (!mc || !mc->isStart || !button || !shown(button)) {
    panelShownAt_ = -1;
    return false;
  }
  stop();
  if (panelShownAt_ < 0) panelShownAt_ = time_;
  // Wait for the button to have grown in fully (its size stops changing).
  const float size = button->lossyScale().x;
  const bool settled = std::abs(size - buttonSize_) < 1e-4f && size > 0.1f;
  buttonSize_ = size;
  if (tapped_ || time_ - panelShownAt_ < kPanelSettle || !settled) return true;
  const float z = mc->Angle();
  if (z < kTapZone || z > 360.0f - kTapZone) {
    EventSystem* es = EventSystem::of(engine_);
    const bool hit = es && es->tap(*button);
    if (hit) tapped_ = true;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Planning.

void PlayerBot::consider(const Goal& g, Goal& best, float& bestDistance, bool& found) const {
  if (isFutile(g.object.get())) return;
  const float d = distanceTo(g.stand);
  if (!found || d < bestDistance) {
    best = g;
    bestDistance = d;
    found = true;
  }
}

bool PlayerBot::volumeGoal(const GameObject& o, Task t, double patience, Goal& out) const {
  const BoxCollider* box = o.get<BoxCollider>();
  if (!box || !box->enabled() || !shown(&o)) return false;
  out = {};
  out.task = t;
  out.object = o.ref();
  out.stand = o.transformPoint(box->center);
  const glm::vec3 half = glm::abs(box->size * o.lossyScale()) * 0.5f;
  out.radius = std::max(std::min(half.x, half.z) - 0.5f, 0.3f);
  out.patience = patience;
  out.inVolume = true;
  // A station that keeps taking a little at a time (a cauldron brewing on) would hold the bot forever.
  out.maxStay = t == Task::Buy ? kTaskTimeout : t == Task::Cauldron ? 5.0 : 3.0;
  return true;
}

// The rope: while its pick-up place shows, the rope stations stand dead. Take the end there, then walk
// it straight to the plug; the plug is the only goal while it is carried, since leaving the rope's
// reach drops it.
bool PlayerBot::pickRope(Goal& out) const {
  const bool carrying = carryingRope();
  for (const auto& r : plugs_) {
    const RopeConnectorDropper* d = r.get();
    const GameObject* taker = d ? d->ropeTakerPlace.get() : nullptr;
    if (!shown(taker) || !shown(&d->gameObject())) continue;
    const GameObject& target = carrying ? d->gameObject() : *taker;
    if (isFutile(&target)) continue;
    if (volumeGoal(target, Task::Rope, 0.5, out)) return true;
  }
  return false;
}

bool PlayerBot::pickBuy(Goal& out) const {
  bool found = false;
  float best = 0;
  const int m = money();
  for (std::size_t i = 0; i < spots_.size(); ++i) {
    const BuyAuctionAreae* s = spots_[i].get();
    if (!s || spotBought_[i] || s->isBought() || s->MoneyForBuy > m || m <= 0) continue;
    Goal g;
    if (volumeGoal(s->gameObject(), Task::Buy, 1.5, g)) consider(g, out, best, found);
  }
  return found;
}

bool PlayerBot::worthTheWalk(int count, int load, const Goal& g, bool eager) const {
  if (count <= 0) return false;
  return eager || count >= load || static_cast<float>(count) >= 1.0f + distanceTo(g.stand) / kWalkPerUnit;
}

template <class Heap, class Pieces>
bool PlayerBot::pickHeap(const std::vector<Ref<Heap>>& heaps, Pieces pieces, Task task, double patience, int load,
                         Goal& out, bool eager) const {
  bool found = false;
  float best = 0;
  for (const auto& r : heaps) {
    const Heap* h = r.get();
    const int n = h ? liveCount(h->*pieces) : 0;
    Goal g;
    if (n > 0 && volumeGoal(h->gameObject(), task, patience, g) && worthTheWalk(n, load, g, eager))
      consider(g, out, best, found);
  }
  return found;
}

bool PlayerBot::pickMoney(Goal& out, bool eager) const {
  return pickHeap(moneyPoints_, &MoneyManager::moneyList, Task::Money, 0.5, kMoneyLoad, out, eager);
}

bool PlayerBot::pickPotionPile(Goal& out, bool eager) const {
  return pickHeap(potionPiles_, &PotionCollectingController::potionList, Task::PotionPile, 0.4, kPileLoad, out, eager);
}

bool PlayerBot::pickTable(Goal& out, bool eager) const {
  bool found = false;
  float best = 0;
  for (const auto& r : tables_) {
    const ShoppingTableController* t = r.get();
    if (!t || potions(t->potion) == 0) continue;
    const int spots = static_cast<int>(t->potionDropPoints.size());
    const int n = std::min(spots - liveCount(t->potionList_Created), potions(t->potion));
    Goal g;
    if (n > 0 && volumeGoal(t->gameObject(), Task::Table, 1.0, g) && worthTheWalk(n, std::min(spots, kPileLoad), g, eager))
      consider(g, out, best, found);
  }
  return found;
}

bool PlayerBot::pickSinglePile(Goal& out, bool eager) const {
  bool found = false;
  float best = 0;
  for (const auto& r : singlePiles_) {
    const InstantiatedSingleMaterials* p = r.get();
    const int n = p ? liveCount(p->instantiatedMaterialList) : 0;
    Goal g;
    if (n > 0 && volumeGoal(p->gameObject(), Task::SinglePile, 0.5, g) && worthTheWalk(n, kPileLoad, g, eager))
      consider(g, out, best, found);
  }
  return found;
}

bool PlayerBot::pickCauldron(Goal& out) const {
  bool found = false;
  float best = 0;
  for (std::size_t i = 0; i < cauldrons_.size(); ++i) {
    const KazanFireController* k = cauldrons_[i].get();
    if (!k || !cauldronWanted(*k)) continue;
    const GameObject* fire = k->kazanParticleEffect.get();
    const bool lit = fire && fire->activeInHierarchy();
    const int logs = raw(MaterialType::woodenLog);
    bool useful = false;
    if (lit) {
      // Worth the walk when what is brought lets it brew more than it can now.
      const Kept& c = kept_[i];
      const int first = c.first + std::min(single(k->singleMaterialType), std::max(k->maxFlowerCount + 1 - c.first, 0));
      bool more = false;
      if (k->blendSections == BlendSections::firstBlades) {
        more = first > c.first;
      } else if (k->blendSections == BlendSections::secondBlades) {
        const int second =
            c.second + std::min(single(k->secondMaterialType), std::max(k->maxSecondMaterialCount + 1 - c.second, 0));
        more = std::min(first, second) > std::min(c.first, c.second);
      }
      // Its logs do not show, but each potion it brewed burned one: top it up once it has room for a good
      // part of a load, with what there is of one.
      const int room = logRoom(i);
      useful = more || (room >= kLogBatch / 2 && logs >= std::min(room, kLogBatch));
    } else {
      const int missing = parseInt(k->odunSayisitxt.get() ? k->odunSayisitxt->text : "", KazanFireController::kLogsToLight);
      useful = logs > 0 && (logs >= missing || !resourceLeft(MaterialType::woodenLog));
    }
    if (!useful) continue;
    Goal g;
    if (volumeGoal(k->gameObject(), Task::Cauldron, 1.0, g)) consider(g, out, best, found);
  }
  return found;
}

bool PlayerBot::pickSection(Goal& out) const {
  bool found = false;
  float best = 0;
  for (const auto& r : sections_) {
    const MaterialDropperSecondSection* s = r.get();
    if (!s || !s->potionCollectingController.get() || !wantsPotion(s->potionCollectingController->potion)) continue;
    const KazanFireController* k = s->_kazanFireController.get();
    const GameObject* fire = k ? k->kazanParticleEffect.get() : nullptr;
    if (!fire || !fire->activeInHierarchy()) continue;
    if (raw(s->materialOne) == 0 || raw(s->materialTwo) == 0 || raw(MaterialType::flower) == 0) continue;
    Goal g;
    if (volumeGoal(s->gameObject(), Task::Section, 1.0, g)) consider(g, out, best, found);
  }
  return found;
}

bool PlayerBot::pickSpecial(Goal& out) const {
  bool found = false;
  float best = 0;
  for (const auto& r : specials_) {
    const SpecialKazanController* s = r.get();
    if (!s || !specialOpen(*s)) continue;
    // The order completes only with exactly its caps inside, so bring all of it in one visit.
    if (raw(s->singleMaterialType) < s->maxFlowerCount || raw(s->secondMaterialType) < s->maxSecondMaterialCount ||
        raw(s->thirddMaterialType) < s->maxThirdMaterialCount)
      continue;
    Goal g;
    if (volumeGoal(s->gameObject(), Task::Special, 1.0, g)) consider(g, out, best, found);
  }
  return found;
}

bool PlayerBot::pickGrinder(Goal& out) const {
  bool found = false;
  float best = 0;
  for (const auto& r : grinders_) {
    const MaterialDropperFirstSection* g = r.get();
    if (!g) continue;
    // A grinder takes all it is brought: what the open special order asks for keeps it away.
    const int have = raw(g->materialType);
    if (have <= 0 || reservedRaw(g->materialType) > 0 || !shown(&g->gameObject())) continue;
    // Grind only for a cauldron that sells, and not past a stock: the same raw material may be wanted
    // whole elsewhere (a second section takes raw flowers).
    const InstantiatedSingleMaterials* pile = g->gameObject().getInChildren<InstantiatedSingleMaterials>(true);
    if (!pile || !singleWanted(pile->singleMaterialType) || single(pile->singleMaterialType) >= 2 * kBatch) continue;
    // Grind a whole batch, or what there is once nothing is left to gather or the stations wait.
    // Animals come back one by one, slowly: a few of them make a run.
    bool animals = false;
    for (const Resource& res : resources_) animals |= res.material == g->materialType && res.kind == Resource::Animal;
    const int batch = std::clamp(g->maxFlowerCount, 1, animals ? kAnimalBatch : kBatch);
    // Animals away for a while count as left: one at a time to the grinder wastes the walk. A cauldron
    // about to run dry of what it grinds to is a station waiting.
    const SingleMaterialType made = pile->singleMaterialType;
    const bool waiting = !animals && single(made) + keptIn(made) < kLowStock;
    if (have < batch && !waiting && resourceInScene(g->materialType) && neededRaw(g->materialType) > 0) continue;
    Goal goal;
    if (volumeGoal(g->gameObject(), Task::Grinder, 0.7, goal)) consider(goal, out, best, found);
  }
  return found;
}

bool PlayerBot::pickGather(Goal& out) const {
  bool found = false;
  float best = 0;
  // Keep on with the batch begun while it is still wanted and not yet whole: walking between kinds
  // costs the most.
  for (int pass = 0; pass < 2 && !found; ++pass) {
    for (const Resource& r : resources_) {
      if (pass == 0 && (r.material != gathering_ || raw(r.material) >= (r.kind == Resource::Animal ? kAnimalBatch : kBatch)))
        continue;
      if (!canGather(r)) continue;
      int pay = 0;
      const int stock = gatherStock(r.material, pay);
      if (stock < 0) continue;
      const GameObject* o = r.object.get();
      Goal g;
      g.task = Task::Gather;
      g.object = r.object;
      const glm::vec3 at = o->position();
      g.faceNorth = r.kind == Resource::Tree;
      g.stand = r.kind == Resource::Animal ? at : at - glm::vec3(0.0f, 0.0f, kResourceStand);
      g.radius = r.kind == Resource::Animal ? 0.3f : 0.45f;
      g.patience = r.kind == Resource::Tree ? 2.5 : 1.5;
      // An animal is caught once its slider has filled: stay for that, and a little more.
      if (const BeeController* bee = r.kind == Resource::Animal ? o->get<BeeController>() : nullptr)
        g.patience = std::clamp(static_cast<double>(bee->waitTimeTemp), 0.0, 5.0) + 1.0;
      g.maxStay = 6.0;
      // A fresh batch goes to the nearest resource, a line with less to brew with counting as nearer,
      // and one whose potion sells for more in proportion (what a table pays shows at each sale); the
      // batch begun is kept whatever its line.
      if (isFutile(o)) continue;
      float cost = distanceTo(g.stand);
      if (pass == 1) {
        cost += kStockWalk * static_cast<float>(std::min(stock, kBatch));
        cost *= static_cast<float>(kUsualPay) / static_cast<float>(std::max(pay, 1));
      }
      if (!found || cost < best) {
        out = g;
        best = cost;
        found = true;
      }
    }
  }
  return found;
}

int PlayerBot::speedPrice(const UpgradeCharacterSystem& s) const {
  const Text* label = s.moneyTxtSpeed.get();
  if (!label || !shown(&label->gameObject())) return -1;
  return parseInt(label->text, 0);
}

int PlayerBot::spareMoney() const {
  int dearest = 0;
  for (std::size_t i = 0; i < spots_.size(); ++i) {
    const BuyAuctionAreae* s = spots_[i].get();
    const BoxCollider* box = s ? s->gameObject().get<BoxCollider>() : nullptr;
    if (s && !spotBought_[i] && box && box->enabled() && shown(&s->gameObject())) dearest = std::max(dearest, s->MoneyForBuy);
  }
  return money() - dearest;
}

// The speed upgrade, bought with money to spare: every level makes every later walk shorter. The
// capacity upgrade is passed over, since nothing in the game is limited by it.
bool PlayerBot::pickUpgrade(Goal& out) const {
  bool found = false;
  float best = 0;
  for (std::size_t i = 0; i < stands_.size(); ++i) {
    const UpgradeCharacterSystem* u = stands_[i].get();
    if (!u || !shown(&u->gameObject())) continue;
    // A stand not looked at yet is worth a look with any money to spare.
    const int price = standPriceSeen_[i];
    if (price == 0 || spareMoney() < std::max(price, 1)) continue;
    Goal g;
    if (volumeGoal(u->gameObject(), Task::Upgrade, 1.0, g)) consider(g, out, best, found);
  }
  return found;
}

bool PlayerBot::pickWait(Goal& out) const {
  bool found = false;
  float best = 0;
  for (const auto& r : tables_) {
    const ShoppingTableController* t = r.get();
    if (!t || liveCount(t->potionList_Created) == 0 || !shown(&t->gameObject())) continue;
    const Component* point = t->moneyManager.get();
    if (!point) continue;
    Goal g;
    if (!volumeGoal(point->gameObject(), Task::Wait, 1.0, g)) continue;
    // Beside the point, not in it: stepping in starts a pick-up of nothing.
    g.stand += glm::vec3(0.0f, 0.0f, -2.5f);
    g.radius = 0.5f;
    const float d = distanceTo(g.stand);
    if (!found || d < best) {
      out = g;
      best = d;
      found = true;
    }
  }
  return found;
}

void PlayerBot::plan() {

  nextPlan_ = time_ + kPlanPeriod;
  // A stay in progress finishes first; walking may switch to something better on the way.
  if (goal_.task != Task::None && phase_ == Phase::Dwelling) return;
  Goal g;
  // Small pick-ups far away wait while there is other work; with nothing else left, any will do.
  const bool any = pickRope(g) || pickBuy(g) || pickUpgrade(g) || pickMoney(g, false) || pickPotionPile(g, false) || pickTable(g, false) ||
                   pickSinglePile(g, false) || pickCauldron(g) || pickSection(g) || pickSpecial(g) || pickGrinder(g) ||
                   pickGather(g) || pickMoney(g, true) || pickPotionPile(g, true) || pickTable(g, true) ||
                   pickSinglePile(g, true) || pickWait(g);
  if (!any) {
    goal_ = {};
    return;
  }
  if (goal_.task == g.task && goal_.object == g.object) return;
  // On the way, only money to pick up or to spend turns the bot round: anything else would keep it
  // swinging between two places that each fill up while it walks to the other.
  const auto urgent = [](Task t) { return t == Task::Buy || t == Task::Money; };
  if (goal_.task == Task::Rope && carryingRope() && goalStillValid()) return;
  if (goal_.task != Task::None && goalStillValid() && !(urgent(g.task) && !urgent(goal_.task))) return;
  startGoal(g);
}

bool PlayerBot::goalStillValid() const {
  const GameObject* o = goal_.object.get();
  if (!shown(o)) return false;
  switch (goal_.task) {
    case Task::Gather:
      for (const Resource& r : resources_)
        if (r.object == goal_.object) return canGather(r);
      return false;
    case Task::Money:
      return o->get<MoneyManager>() && liveCount(o->get<MoneyManager>()->moneyList) > 0;
    case Task::Buy:
      return o->get<BuyAuctionAreae>() && !o->get<BuyAuctionAreae>()->isBought();
    default:
      return true;
  }
}

void PlayerBot::startGoal(const Goal& g) {
  goal_ = g;
  phase_ = Phase::Walking;
  goalStarted_ = time_;
  nextRepath_ = time_;
  path_.clear();
  corner_ = 0;
  stuckSince_ = -1;
  if (g.task == Task::Gather) {
    for (const Resource& r : resources_)
      if (r.object == g.object) gathering_ = r.material;
  }
}

// ---------------------------------------------------------------------------------------------------
// Moving and staying.

void PlayerBot::stop() { engine_.input().setAxes(AxisSource::Script, {0.0f, 0.0f}); }

void PlayerBot::walk(float) {
  GameObject* me = player();
  const glm::vec3 at = me->position();
  const glm::vec2 toGoal(goal_.stand.x - at.x, goal_.stand.z - at.z);
  const GameObject* target = goal_.object.get();
  if (glm::length(toGoal) <= goal_.radius || (goal_.inVolume && target && insideVolume(*target, 0.3f))) {
    phase_ = Phase::Dwelling;
    lastChange_ = time_;
    dwellStarted_ = time_;
    changed_ = false;
    dwellSignature_ = mix(inventorySignature(), stationSignature(goal_.object.get()));
    stop();
    return;
  }
  if (time_ >= nextRepath_ || corner_ >= path_.size()) {
    nextRepath_ = time_ + kRepathPeriod;
    const NavigationSystem* nav = NavigationSystem::of(engine_);
    if (!nav || !nav->findPath(at, goal_.stand, path_)) {
      path_.clear();
      path_.push_back(goal_.stand);  // no mesh: straight on, the mover slides along what is in the way
    }
    // The mesh keeps away from walls; the last corner is the place itself.
    path_.back() = glm::vec3(goal_.stand.x, path_.back().y, goal_.stand.z);
    corner_ = 0;
  }
  while (corner_ + 1 < path_.size()) {
    const glm::vec2 d(path_[corner_].x - at.x, path_[corner_].z - at.z);
    if (glm::length(d) > kCornerReach) break;
    ++corner_;
  }
  const glm::vec3 next = path_[std::min(corner_, path_.size() - 1)];
  glm::vec2 dir(next.x - at.x, next.z - at.z);
  const float len = glm::length(dir);
  if (len < 1e-4f) {
    ++corner_;
    return;
  }
  dir /= len;
  // Slow down on the last stretch, so as not to overshoot a small place.
  const float remaining = glm::length(toGoal);
  const float push = corner_ + 1 >= path_.size() ? std::clamp(remaining / 1.0f, 0.35f, 1.0f) : 1.0f;
  engine_.input().setAxes(AxisSource::Script, dir * push);

  // Stuck against something the mesh does not know of: a new path, then a nudge sideways.
  if (stuckSince_ < 0 || glm::length(glm::vec2(at.x - lastPos_.x, at.z - lastPos_.z)) > kStuckDistance) {
    stuckSince_ = time_;
    lastPos_ = at;
  } else if (time_ - stuckSince_ > kStuckTime) {
    stuckSince_ = time_;
    nextRepath_ = time_;
    engine_.input().setAxes(AxisSource::Script, glm::vec2(-dir.y, dir.x));
  }
}

void PlayerBot::dwell(float) {
  GameObject* o = goal_.object.get();
  const std::uint64_t sig = mix(inventorySignature(), stationSignature(o));
  if (sig != dwellSignature_) {
    dwellSignature_ = sig;
    lastChange_ = time_;
    changed_ = true;
  }
  // Trees are cut facing them; everything else is stood in, still.
  if (goal_.faceNorth) engine_.input().setAxes(AxisSource::Script, {0.0f, 0.15f});
  bool over = !o || !shown(o) || time_ - lastChange_ > goal_.patience || time_ - dwellStarted_ > goal_.maxStay;
  switch (goal_.task) {
    case Task::Rope:
      over = over || changed_;  // taken or plugged: on to the next step at once
      break;
    case Task::Buy:
      if (const BuyAuctionAreae* s = o ? o->get<BuyAuctionAreae>() : nullptr) over = over || s->isBought();
      break;
    case Task::Upgrade:
      if (const UpgradeCharacterSystem* u = o ? o->get<UpgradeCharacterSystem>() : nullptr) {
        const int price = speedPrice(*u);
        const Text* label = u->moneyTxtSpeed.get();
        GameObject* button = label ? label->gameObject().parent() : nullptr;
        if (price == 0 || (price > 0 && spareMoney() < price)) {
          over = true;
        } else if (button && shown(button) && time_ >= nextUpgradeTap_) {
          if (EventSystem* es = EventSystem::of(engine_)) es->tap(*button);
          nextUpgradeTap_ = time_ + kUpgradeTapGap;
        }
      }
      break;
    case Task::Gather:
      for (const Resource& r : resources_)
        if (r.object == goal_.object && !canGather(r) && time_ - lastChange_ > 0.3) over = true;
      break;
    case Task::Wait: {
      // Money has landed at some point: go and fetch it.
      Goal money;
      if (pickMoney(money, true) || pickBuy(money) || pickPotionPile(money, true)) over = true;
      else over = time_ - lastChange_ > 3.0;
      break;
    }
    default:
      break;
  }
  if (over) endGoal(changed_);
}

void PlayerBot::note(Use use, int detail, std::string kind) {
  const unsigned bit = static_cast<unsigned>(use) * 8 + static_cast<unsigned>(std::clamp(detail, 0, 7));
  if (passes_.empty() || ((usedMask_ >> bit) & 1)) return;
  usedMask_ |= std::uint64_t{1} << bit;
  passes_.back().used.push_back(std::move(kind));
}

void PlayerBot::endGoal(bool changedAnything) {
  // A batch handed over is over: the next one is chosen afresh.
  const bool handedOver = goal_.task == Task::Grinder || goal_.task == Task::Cauldron || goal_.task == Task::Section ||
                          goal_.task == Task::Special;
  if (changedAnything && handedOver) gathering_ = MaterialType::sea_shell;
  GameObject* o = goal_.object.get();
  if (!changedAnything && o && goal_.task != Task::Wait && goal_.task != Task::Gather) {
    std::erase_if(futile_, [&](const Futile& f) { return f.until <= time_ || f.object.get() == o; });
    futile_.push_back({goal_.object, futileSignature(o), time_ + kFutileTime});
  }
  if (!changedAnything && o && goal_.task == Task::Gather) {
    std::erase_if(futile_, [&](const Futile& f) { return f.until <= time_ || f.object.get() == o; });
    futile_.push_back({goal_.object, futileSignature(o), time_ + kFutileTime});
  }
  goal_ = {};
  stop();
  nextPlan_ = time_;
}

// ---------------------------------------------------------------------------------------------------
// The log.

bool PlayerBot::writeLog(const std::string& path, std::uint64_t seed, double frameRate) const {
  nlohmann::ordered_json levels = nlohmann::ordered_json::array();
  for (const LevelPass& p : passes_) {
    nlohmann::ordered_json purchases = nlohmann::ordered_json::array();
    for (const Purchase& b : p.purchases)
      purchases.push_back({{"saveName", b.saveName},
                           {"price", b.price},
                           {"time", b.time},
                           {"moneyBefore", b.moneyBefore},
                           {"longestIdleAfter", b.longestIdleAfter}});
    nlohmann::ordered_json sold = nlohmann::ordered_json::object();
    for (std::size_t k = 0; k < p.soldByPotion.size(); ++k)
      if (p.soldByPotion[k] > 0) sold[nameOf(static_cast<Potions>(k))] = p.soldByPotion[k];
    nlohmann::ordered_json upgrades = nlohmann::ordered_json::array();
    for (const CharacterUpgrade& u : p.upgrades)
      upgrades.push_back({{"kind", u.kind}, {"level", u.level}, {"price", u.price}, {"time", u.time}});
    nlohmann::ordered_json tasks = nlohmann::ordered_json::object();
    for (std::size_t t = 0; t < kTaskKinds; ++t)
      if (p.taskTime[t] > 0) tasks[kTaskNames[t]] = p.taskTime[t];
    levels.push_back({{"index", p.index},
                      {"name", p.name},
                      {"loop", p.loop},
                      {"start", p.start},
                      {"firstSale", p.firstSale < 0 ? nlohmann::ordered_json() : nlohmann::ordered_json(p.firstSale)},
                      {"end", p.end < 0 ? nlohmann::ordered_json() : nlohmann::ordered_json(p.end)},
                      {"moneyAtStart", p.moneyAtStart},
                      {"moneyMade", p.moneyMade},
                      {"potionsMade", p.potionsMade},
                      {"walking", p.walking},
                      {"waiting", p.waiting},
                      {"idle", p.idle},
                      {"potionsSold", p.potionsSold},
                      {"soldByPotion", sold},
                      {"longestIdle", p.longestIdle},
                      {"tasks", tasks},
                      {"purchases", purchases},
                      {"upgrades", upgrades},
                      {"used", p.used}});
  }
  nlohmann::ordered_json doc = {{"seed", seed}, {"frameRate", frameRate}, {"time", time_}, {"levels", levels}};
  std::ofstream out(path, std::ios::trunc);
  if (!out) return false;
  out << doc.dump(1) << "\n";
  return static_cast<bool>(out);
}

}  // namespace bg
