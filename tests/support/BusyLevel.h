// A running level made as busy as a crowded afternoon, for the benchmarks and the allocation test.
// It drives the level's own components, never stand-ins:
//   customers  clones of the level's customer templates fly in, land and walk; each walks to a post of
//              its own that moves to another spot on the ground whenever the customer reaches it (on a
//              level of several grounds, a spot on the ground the customer stands on)
//   pieces     clones of a grinder pile's piece hop from spot to spot (a table arc, 0.5 s), each one
//              relaunched as soon as it lands, so the given count is always in the air (on several
//              grounds, an equal share hops on each)
//   stations   grinders stay fed, cauldrons stay lit and stocked, every full pile and tray is collected
//              by the player (its pieces fly to the player and the HUD's counters change)
//   HUD        the money points pay out pieces every second, which the player picks up; the level's
//              goal is moved out of reach, so that the level stays at work instead of ending
// Nothing is saved on purpose: the store sees only what the level's components write.
#pragma once

#include <filesystem>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bg {

class Collider;
class CustomerController;
class Engine;
class InstantiatedSingleMaterials;
class KazanFireController;
class MaterialDroppedMovement;
class MaterialDropperFirstSection;
class MoneyManager;
class NavMeshAgent;
class PotionCollectingController;
class PreferenceStore;

class BusyLevel : public Component {
 public:
  /// Customers kept walking.
  int customers = 100;
  /// Pieces kept in flight.
  int pieces = 300;
  /// Keeps the stations and money points at work (each piece they make is a new clone of a template).
  bool stations = true;
  /// Half size of the ground the posts and the pieces' spots are drawn on, around each ground's centre, m.
  glm::vec2 extent{14.0f, 22.0f};
  /// Centres of the grounds (x, z), m: one at the origin for the level as it ships, one per copy of
  /// its world for a level laid out several times (TiledLevel.h).
  std::vector<glm::vec2> grounds{glm::vec2(0.0f)};

  /// Writes every purchasable area of the scene file as bought (its save name set to 1), so that the
  /// next load of that scene shows every station. Returns how many areas it marked; throws
  /// std::runtime_error when the file cannot be read.
  static int BuyEveryArea(PreferenceStore& prefs, const std::filesystem::path& sceneFile);
  /// Adds the driver to the running level on a new root object; its first frame creates the crowd.
  /// `grounds`: the level's ground centres (see `grounds`); empty keeps the one at the origin.
  static BusyLevel* Start(Engine& engine, int customers, int pieces, const std::vector<glm::vec2>& grounds = {});

  /// Customers that are walking now (landed and on their way to a post).
  int walkingCustomers() const;
  /// Pieces launched so far (each hop counts).
  long long hops() const { return hops_; }

  void atFirstFrame() override;
  void everyFrame() override;

 private:
  struct Walker {
    Ref<CustomerController> customer;
    Ref<NavMeshAgent> legs;
    ObjRef post;
    double postedAt = 0.0;  // s, when the post last moved
  };
  struct Piece {
    Ref<MaterialDroppedMovement> flight;
    double landsAt = 0.0;
    std::size_t ground = 0;  // index in grounds: where it hops
  };
  glm::vec3 randomSpot(const glm::vec2& ground);
  /// The ground whose centre lies nearest `at`.
  const glm::vec2& groundUnder(const glm::vec3& at) const;
  void spawnCustomer(Walker& w);
  void keepStationsWorking();

  std::vector<Walker> walkers_;
  std::vector<Piece> pieces_;
  std::vector<Ref<MaterialDropperFirstSection>> grinders_;
  std::vector<Ref<KazanFireController>> cauldrons_;
  std::vector<Ref<InstantiatedSingleMaterials>> piles_;
  std::vector<Ref<PotionCollectingController>> trays_;
  std::vector<Ref<MoneyManager>> moneyPoints_;
  Ref<Collider> player_;
  double nextPayout_ = 0.0;
  long long hops_ = 0;
};

}  // namespace bg
