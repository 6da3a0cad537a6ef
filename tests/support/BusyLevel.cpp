#include "support/BusyLevel.h"

#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "frame/GM.h"
#include "gathering/InstantiatedSingleMaterials.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/services/PreferenceStore.h"
#include "production/KazanFireController.h"
#include "production/MaterialDroppedMovement.h"
#include "production/MaterialDropperFirstSection.h"
#include "production/PotionCollectingController.h"
#include "rewards/LevelGoal.h"
#include "trade/CustomerController.h"
#include "trade/MoneyManager.h"

namespace bg {

namespace {
// A customer this close to its post has arrived, m.
constexpr float kArrived = 0.6f;
// A post not reached in this long lies where the crowd cannot get (inside a station): it moves, s.
constexpr double kGiveUp = 8.0;
// A table hop's length (MaterialDroppedMovement::MaterialGoesOnTable) and a frame to spare, s.
constexpr double kHop = 0.5 + 1.0 / 60.0;
// Money pieces each money point pays out per payout, and the time between payouts, s.
constexpr int kPayout = 3;
constexpr double kPayoutEvery = 1.0;
// Earnings no busy run comes near, in money pieces.
constexpr float kOutOfReach = 99999.0f;

template <class T>
void collect(Engine& engine, std::vector<Ref<T>>& out) {
  engine.forEachObject([&](GameObject& o) {
    for (const auto& c : o.components())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(Ref<T>(t));
  });
}

void walkAreas(const nlohmann::json& objects, PreferenceStore& prefs, int& marked) {
  if (!objects.is_array()) return;
  for (const auto& o : objects) {
    if (!o.is_object()) continue;
    if (auto cs = o.find("components"); cs != o.end() && cs->is_array())
      for (const auto& c : *cs)
        if (c.is_object() && c.value("type", "") == "BuyAuctionAreae" && c.contains("saveName") &&
            c["saveName"].is_string()) {
          prefs.setInt(c["saveName"].get<std::string>(), 1);
          ++marked;
        }
    if (auto ch = o.find("children"); ch != o.end()) walkAreas(*ch, prefs, marked);
  }
}
}  // namespace

int BusyLevel::BuyEveryArea(PreferenceStore& prefs, const std::filesystem::path& sceneFile) {
  std::ifstream in(sceneFile);
  if (!in) throw std::runtime_error("cannot read " + sceneFile.string());
  const nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
  if (scene.is_discarded() || !scene.is_object()) throw std::runtime_error(sceneFile.string() + " is not a scene");
  int marked = 0;
  walkAreas(scene.value("objects", nlohmann::json::array()), prefs, marked);
  return marked;
}

BusyLevel* BusyLevel::Start(Engine& engine, int customers, int pieces, const std::vector<glm::vec2>& grounds) {
  auto* busy = engine.create("BusyLevel")->add<BusyLevel>();
  busy->customers = customers;
  busy->pieces = pieces;
  if (!grounds.empty()) busy->grounds = grounds;
  return busy;
}

glm::vec3 BusyLevel::randomSpot(const glm::vec2& ground) {
  Random& r = engine().random();
  return {ground.x + r.range(-extent.x, extent.x), 0.0f, ground.y + r.range(-extent.y, extent.y)};
}

const glm::vec2& BusyLevel::groundUnder(const glm::vec3& at) const {
  const glm::vec2* best = &grounds.front();
  float nearest = std::numeric_limits<float>::infinity();
  for (const glm::vec2& g : grounds)
    if (const float d = glm::dot(g - glm::vec2(at.x, at.z), g - glm::vec2(at.x, at.z)); d < nearest) {
      nearest = d;
      best = &g;
    }
  return *best;
}

void BusyLevel::spawnCustomer(Walker& w) {
  CustomerController* c = CustomerController::CreateAtRandomSpawn(engine());
  w.customer = Ref<CustomerController>(c);
  w.legs = Ref<NavMeshAgent>(c ? c->gameObject().get<NavMeshAgent>() : nullptr);
  if (c) c->potion_shelf = w.post;
}

void BusyLevel::atFirstFrame() {
  Engine& e = engine();
  // Everything is sized here, once: the frames after this one only move what exists.
  if (grounds.empty()) grounds.emplace_back(0.0f);
  walkers_.resize(static_cast<std::size_t>(std::max(0, customers)));
  // Until its customer has landed, a post waits on a ground of its own, each ground holding its share.
  for (std::size_t i = 0; i < walkers_.size(); ++i) {
    Walker& w = walkers_[i];
    GameObject* post = e.create("BusyPost", &gameObject());
    post->setPosition(randomSpot(grounds[i % grounds.size()]));
    w.post = post->ref();
    spawnCustomer(w);
  }
  collect(e, grinders_);
  collect(e, cauldrons_);
  collect(e, piles_);
  collect(e, trays_);
  collect(e, moneyPoints_);
  if (GameObject* p = e.find("Player")) player_ = Ref<Collider>(p->get<Collider>());
  // A won level opens its end panels and stops earning: the goal goes out of reach, its bar with it.
  std::vector<Ref<LevelGoal>> goals;
  collect(e, goals);
  for (auto& g : goals)
    if (LevelGoal* goal = g.get()) {
      goal->target = kOutOfReach;
      goal->atFirstFrame();
    }

  const Template* look = nullptr;
  for (auto& pile : piles_)
    if (pile && pile->instantiateMaterial) look = pile->instantiateMaterial.get();
  pieces_.resize(look ? static_cast<std::size_t>(std::max(0, pieces)) : 0);
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    Piece& p = pieces_[i];
    p.ground = i % grounds.size();
    // Roots, as the pieces the stations make are: their flights move them in world space.
    GameObject* o = e.instantiate(*look, randomSpot(grounds[p.ground]), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    // A piece on its way touches nothing, like the pieces flying into a machine.
    for (const auto& c : o->components())
      if (auto* collider = dynamic_cast<Collider*>(c.get())) collider->setEnabled(false);
    p.flight = Ref<MaterialDroppedMovement>(o->get<MaterialDroppedMovement>());
  }
}

int BusyLevel::walkingCustomers() const {
  int n = 0;
  for (const Walker& w : walkers_)
    if (const NavMeshAgent* agent = w.legs.get(); agent && agent->enabled()) ++n;
  return n;
}

void BusyLevel::keepStationsWorking() {
  for (auto& g : grinders_)
    if (MaterialDropperFirstSection* m = g.get(); m && m->flowerCount_InMachine < m->maxFlowerCount)
      m->flowerCount_InMachine = m->maxFlowerCount;
  Collider* player = player_.get();
  if (!player) return;
  for (auto& k : cauldrons_)
    if (KazanFireController* c = k.get(); c && c->gameObject().activeInHierarchy()) {
      if (c->currentWood < KazanFireController::kLogsToLight) {
        c->currentWood = c->maxWood;
        c->CheckKazanWorking();
      }
      // The player steps in and out: what the piles gave it goes into the cauldron.
      c->triggerExit(*player);
      c->triggerEntry(*player);
    }
  for (auto& p : piles_)
    if (InstantiatedSingleMaterials* pile = p.get();
        pile && pile->gameObject().activeInHierarchy() && !pile->currentlyDestroying && pile->singleCreatedMaterialCount > 0)
      pile->triggerEntry(*player);
  for (auto& t : trays_)
    if (PotionCollectingController* tray = t.get(); tray && tray->gameObject().activeInHierarchy() && !tray->potionList.empty())
      tray->triggerEntry(*player);
  for (auto& m : moneyPoints_)
    if (MoneyManager* point = m.get(); point && point->gameObject().activeInHierarchy()) {
      point->MoneyCreaterRacing(kPayout);
      point->triggerEntry(*player);
    }
}

void BusyLevel::everyFrame() {
  const double now = engine().time().time;
  for (Walker& w : walkers_) {
    if (!w.customer) {
      spawnCustomer(w);  // served and gone: a new one comes
      continue;
    }
    NavMeshAgent* agent = w.legs.get();
    if (agent && agent->enabled() && (agent->remainingDistance() < kArrived || now - w.postedAt > kGiveUp))
      if (GameObject* post = w.post.get()) {
        // The next post lies on the ground the customer stands on, so that each ground keeps the crowd
        // it landed, as the level's one ground does.
        post->setPosition(randomSpot(groundUnder(agent->gameObject().position())));
        w.postedAt = now;
      }
  }
  for (Piece& p : pieces_)
    if (MaterialDroppedMovement* m = p.flight.get(); m && now >= p.landsAt) {
      m->MaterialGoesOnTable(randomSpot(grounds[p.ground]));
      p.landsAt = now + kHop;
      ++hops_;
    }
  if (stations && now >= nextPayout_) {
    nextPayout_ = now + kPayoutEvery;
    keepStationsWorking();
  }
}

}  // namespace bg
