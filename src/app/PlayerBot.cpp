#include "app/PlayerBot.h"

#include <algorithm>
#include <cmath>
#include <fstream>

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
#include "production/KazanFireController.h"
#include "production/MaterialDropperFirstSection.h"
#include "production/MaterialDropperSecondSection.h"
#include "production/PotionCollectingController.h"
#include "production/SpecialKazanController.h"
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
constexpr double kFutileTime = 8.0;       // s a visit that changed nothing is not tried again
constexpr double kPanelSettle = 1.0;      // s after the level-complete panel shows before tapping
constexpr float kTapZone = 5.0f;          // degrees around the bar's middle, where the tap pays most
constexpr int kBatch = 10;                // raw units gathered before a grinder run
constexpr int kLogBatch = 10;             // logs carried to light a cauldron
constexpr float kResourceStand = 1.1f;    // m south of a resource: the probe looks north (+z)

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
  return h;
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

bool PlayerBot::isFutile(const GameObject* o) const {
  if (!o) return true;
  const std::uint64_t sig = mix(inventorySignature(), stationSignature(o));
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

bool PlayerBot::resourceLeft(MaterialType m) const {
  for (const Resource& r : resources_)
    if (r.material == m && canGather(r)) return true;
  return false;
}

// How many more units of `m` the stations on the way to a sellable potion can use now.
int PlayerBot::neededRaw(MaterialType m) const {
  int want = 0;
  const int have = raw(m);
  if (m == MaterialType::woodenLog) {
    for (const auto& r : cauldrons_) {
      const KazanFireController* k = r.get();
      if (!k || !cauldronWanted(*k)) continue;
      const GameObject* fire = k->kazanParticleEffect.get();
      const bool lit = fire && fire->activeInHierarchy();
      // Unlit, the counter shows the logs still missing; lit, keep a few for what is being brewed.
      const int missing = lit ? kLogBatch / 2 : parseInt(k->odunSayisitxt.get() ? k->odunSayisitxt->text : "",
                                                         KazanFireController::kLogsToLight);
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
    bool used = false;
    for (const auto& kr : cauldrons_) {
      const KazanFireController* k = kr.get();
      if (!k || !cauldronWanted(*k)) continue;
      used |= k->singleMaterialType == pile->singleMaterialType ||
              (k->blendSections == BlendSections::secondBlades && k->secondMaterialType == pile->singleMaterialType);
    }
    if (used && single(pile->singleMaterialType) < kBatch) want = std::max(want, std::clamp(g->maxFlowerCount, 1, kBatch));
  }
  for (const auto& r : sections_) {
    const MaterialDropperSecondSection* s = r.get();
    if (!s || !shown(&s->gameObject()) || !s->potionCollectingController.get()) continue;
    if (!wantsPotion(s->potionCollectingController->potion)) continue;
    if (s->materialOne == m) want = std::max(want, std::clamp(s->maxFlowerCount, 1, kBatch));
    if (s->materialTwo == m) want = std::max(want, std::clamp(s->maxMushroomCount, 1, kBatch));
  }
  for (const auto& r : specials_) {
    const SpecialKazanController* s = r.get();
    if (!s || !shown(&s->gameObject()) || !shown(s->triggerUi.get())) continue;
    if (s->singleMaterialType == m) want = std::max(want, std::max(s->maxFlowerCount, 1));
    if (s->secondMaterialType == m) want = std::max(want, std::max(s->maxSecondMaterialCount, 1));
    if (s->thirddMaterialType == m) want = std::max(want, std::max(s->maxThirdMaterialCount, 1));
  }
  return std::max(want - have, 0);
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
    if (!passes_.empty()) passes_.back().idle += dt;
    return;
  }
  if (goal_.task == Task::None || time_ >= nextPlan_) plan();
  LevelPass& pass = passes_.back();
  if (goal_.task == Task::None) {
    stop();
    pass.idle += dt;
    return;
  }
  if (time_ - goalStarted_ > kTaskTimeout) {
    endGoal(false);
    pass.idle += dt;
    return;
  }
  if (phase_ == Phase::Walking) {
    walk(dt);
    pass.walking += dt;
  } else {
    dwell(dt);
    (goal_.task == Task::Wait ? pass.idle : pass.waiting) += dt;
  }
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
  if (const LevelEndScoreMultiplierController* mc = multiplier_.get(); mc && mc->isStart && pass.end < 0) pass.end = time_;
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
  // A station that keeps taking a little at a time (a cauldron brewing on) would hold the bot forever.
  out.maxStay = t == Task::Buy ? kTaskTimeout : t == Task::Cauldron ? 5.0 : 3.0;
  return true;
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

bool PlayerBot::pickMoney(Goal& out) const {
  bool found = false;
  float best = 0;
  for (const auto& r : moneyPoints_) {
    const MoneyManager* mp = r.get();
    if (!mp || liveCount(mp->moneyList) == 0) continue;
    Goal g;
    if (volumeGoal(mp->gameObject(), Task::Money, 0.5, g)) consider(g, out, best, found);
  }
  return found;
}

bool PlayerBot::pickPotionPile(Goal& out) const {
  bool found = false;
  float best = 0;
  for (const auto& r : potionPiles_) {
    const PotionCollectingController* p = r.get();
    if (!p || liveCount(p->potionList) == 0) continue;
    Goal g;
    if (volumeGoal(p->gameObject(), Task::PotionPile, 0.4, g)) consider(g, out, best, found);
  }
  return found;
}

bool PlayerBot::pickTable(Goal& out) const {
  bool found = false;
  float best = 0;
  for (const auto& r : tables_) {
    const ShoppingTableController* t = r.get();
    if (!t || potions(t->potion) == 0) continue;
    if (liveCount(t->potionList_Created) >= static_cast<int>(t->potionDropPoints.size())) continue;
    Goal g;
    if (volumeGoal(t->gameObject(), Task::Table, 1.0, g)) consider(g, out, best, found);
  }
  return found;
}

bool PlayerBot::pickSinglePile(Goal& out) const {
  bool found = false;
  float best = 0;
  for (const auto& r : singlePiles_) {
    const InstantiatedSingleMaterials* p = r.get();
    if (!p || liveCount(p->instantiatedMaterialList) == 0) continue;
    Goal g;
    if (volumeGoal(p->gameObject(), Task::SinglePile, 0.5, g)) consider(g, out, best, found);
  }
  return found;
}

bool PlayerBot::pickCauldron(Goal& out) const {
  bool found = false;
  float best = 0;
  for (const auto& r : cauldrons_) {
    const KazanFireController* k = r.get();
    if (!k || !cauldronWanted(*k)) continue;
    const GameObject* fire = k->kazanParticleEffect.get();
    const bool lit = fire && fire->activeInHierarchy();
    const int logs = raw(MaterialType::woodenLog);
    bool useful = false;
    if (lit) {
      const bool first = single(k->singleMaterialType) > 0;
      const bool second = k->blendSections != BlendSections::secondBlades || single(k->secondMaterialType) > 0;
      useful = (first && second && k->blendSections != BlendSections::thirdBlades) || logs >= kLogBatch / 2;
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
    if (!s || !shown(s->triggerUi.get())) continue;
    if (raw(s->singleMaterialType) + raw(s->secondMaterialType) + raw(s->thirddMaterialType) == 0) continue;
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
    const int have = raw(g->materialType);
    if (have == 0) continue;
    // Grind a whole batch, or what there is once nothing is left to gather or the stations wait.
    const int single = std::clamp(g->maxFlowerCount, 1, kBatch);
    if (have < single && resourceLeft(g->materialType) && neededRaw(g->materialType) > 0) continue;
    Goal goal;
    if (volumeGoal(g->gameObject(), Task::Grinder, 0.7, goal)) consider(goal, out, best, found);
  }
  return found;
}

bool PlayerBot::pickGather(Goal& out) const {
  bool found = false;
  float best = 0;
  // Keep on with the batch begun while it is still wanted: walking between kinds costs the most.
  for (int pass = 0; pass < 2 && !found; ++pass) {
    for (const Resource& r : resources_) {
      if (pass == 0 && r.material != gathering_) continue;
      if (!canGather(r) || neededRaw(r.material) == 0) continue;
      const GameObject* o = r.object.get();
      Goal g;
      g.task = Task::Gather;
      g.object = r.object;
      const glm::vec3 at = o->position();
      g.faceNorth = r.kind == Resource::Tree;
      g.stand = r.kind == Resource::Animal ? at : at - glm::vec3(0.0f, 0.0f, kResourceStand);
      g.radius = r.kind == Resource::Animal ? 0.3f : 0.45f;
      g.patience = r.kind == Resource::Tree ? 2.5 : 1.5;
      g.maxStay = 6.0;
      consider(g, out, best, found);
    }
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
  const bool any = pickBuy(g) || pickMoney(g) || pickPotionPile(g) || pickTable(g) || pickSinglePile(g) ||
                   pickCauldron(g) || pickSection(g) || pickSpecial(g) || pickGrinder(g) || pickGather(g) ||
                   pickWait(g);
  if (!any) {
    goal_ = {};
    return;
  }
  if (goal_.task == g.task && goal_.object == g.object) return;
  // On the way, only money to pick up or to spend turns the bot round: anything else would keep it
  // swinging between two places that each fill up while it walks to the other.
  const auto urgent = [](Task t) { return t == Task::Buy || t == Task::Money; };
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
  if (glm::length(toGoal) <= goal_.radius) {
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
    case Task::Buy:
      if (const BuyAuctionAreae* s = o ? o->get<BuyAuctionAreae>() : nullptr) over = over || s->isBought();
      break;
    case Task::Gather:
      for (const Resource& r : resources_)
        if (r.object == goal_.object && !canGather(r) && time_ - lastChange_ > 0.3) over = true;
      break;
    case Task::Wait: {
      // Money has landed at some point: go and fetch it.
      Goal money;
      if (pickMoney(money) || pickBuy(money) || pickPotionPile(money)) over = true;
      else over = time_ - lastChange_ > 3.0;
      break;
    }
    default:
      break;
  }
  if (over) endGoal(changed_);
}

void PlayerBot::endGoal(bool changedAnything) {
  GameObject* o = goal_.object.get();
  if (!changedAnything && o && goal_.task != Task::Wait && goal_.task != Task::Gather) {
    std::erase_if(futile_, [&](const Futile& f) { return f.until <= time_ || f.object.get() == o; });
    futile_.push_back({goal_.object, mix(inventorySignature(), stationSignature(o)), time_ + kFutileTime});
  }
  if (!changedAnything && o && goal_.task == Task::Gather) {
    std::erase_if(futile_, [&](const Futile& f) { return f.until <= time_ || f.object.get() == o; });
    futile_.push_back({goal_.object, mix(inventorySignature(), stationSignature(o)), time_ + kFutileTime});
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
      purchases.push_back({{"saveName", b.saveName}, {"price", b.price}, {"time", b.time}, {"moneyBefore", b.moneyBefore}});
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
                      {"purchases", purchases}});
  }
  nlohmann::ordered_json doc = {{"seed", seed}, {"frameRate", frameRate}, {"time", time_}, {"levels", levels}};
  std::ofstream out(path, std::ios::trunc);
  if (!out) return false;
  out << doc.dump(1) << "\n";
  return static_cast<bool>(out);
}

}  // namespace bg
