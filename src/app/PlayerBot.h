// The player bot: plays the levels as a person would, for the balance report and the long play tests.
//
// What it may use. It steers only with the stick (the script's axis slot of Input) and taps only through
// the pointer event system, as a finger would. It looks at what a player sees: where things stand and
// whether they are shown, the HUD (money, inventory counts, labels, the level goal), the prices on the
// spots, the potions on tables and piles, the money lying at the money points, and what each station
// takes and yields (its level-design fields). It asks the navigation mesh for a way round obstacles, as
// a person sees the ground. It never moves an object, calls a method or reads a count the game keeps
// hidden (a cauldron's logs while it burns, a customer's timer).
//
// How it plans. A few times a second, or when a task is over, it picks the first kind of task that has
// something to do, and within the kind the nearest place:
//   the level-end tap (when the swinging pointer is over the middle of the bar),
//   an affordable purchase (the next spot's price is at most the money),
//   money lying on the ground, potions waiting on a pile, potions to set out on a table with room,
//   single ingredients on a grinder's pile, a cauldron or section that can use what is carried,
//   raw material for a grinder (once a batch is carried, or when none is left to gather),
//   gathering what the chain of stations needs for the potions the tables sell, the nearest first,
//   and at last waiting by the money point of a table that has potions on it.
// It walks to the chosen place along the mesh path, stands in the station's volume until nothing it
// carries or sees changes for a moment, and remembers a visit that changed nothing so that it does not
// try the same thing again at once.
//
// The log. Each level's pass is recorded: its start, the first sale (money appearing at a table's
// point), each purchase (save name, price, time, money before), its end, the time spent walking,
// waiting at stations and idle, and the money and potions made. writeLog writes it as JSON.
//
// Data. The scene's stations are gathered once per scene load into vectors whose capacity is kept; the
// path buffer is reserved once. In its steady state a frame allocates nothing; planning may, rarely.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app/FramePlayer.h"
#include "frame/GameTypes.h"
#include "platform/core/Ref.h"

namespace bg {

class Engine;
class GameObject;
class Template;
class BuyAuctionAreae;
class MoneyManager;
class ShoppingTableController;
class PotionCollectingController;
class InstantiatedSingleMaterials;
class MaterialDropperFirstSection;
class MaterialDropperSecondSection;
class KazanFireController;
class SpecialKazanController;
class CollectibleController;
class BeeController;
class BoneCollectibleController;
class LevelEndScoreMultiplierController;

class PlayerBot : public FramePlayer {
 public:
  /// What happened in one pass of one level (game time in s from the start of the run).
  struct Purchase {
    std::string saveName;
    int price = 0;          ///< the spot's full price
    double time = 0;        ///< s, when the purchase completed
    int moneyBefore = 0;    ///< money when the payment began
  };
  struct LevelPass {
    int index = 0;
    std::string name;
    bool loop = false;       ///< every area of the scene stood bought at the start
    double start = 0;        ///< s
    double firstSale = -1;   ///< s, -1 when none
    double end = -1;         ///< s, -1 while the level runs
    int moneyAtStart = 0;
    long long moneyMade = 0;   ///< money gained from pieces picked up (not the multiplier)
    long long potionsMade = 0; ///< potions taken from the piles
    double walking = 0, waiting = 0, idle = 0;  ///< s
    std::vector<Purchase> purchases;
  };

  /// `levels`: done once that many levels have ended (0: never done).
  explicit PlayerBot(Engine& engine, int levels = 0);
  ~PlayerBot() override;

  void afterFrame(float dt) override;
  /// Done once the asked number of levels have ended and the next has opened.
  bool done() const override;

  /// The passes so far, the current one last.
  const std::vector<LevelPass>& passes() const { return passes_; }
  /// Game time played, s.
  double time() const { return time_; }
  /// Writes the log as JSON (seed and frame rate are recorded as given); false when it cannot be written.
  bool writeLog(const std::string& path, std::uint64_t seed, double frameRate) const;

  /// s a task may take before the bot gives it up and plans again.
  static constexpr double kTaskTimeout = 20.0;
  /// s of game time a run allows per level asked for before it stops anyway (a stuck bot).
  static constexpr double kMaxLevelTime = 1800.0;

 private:
  enum class Task : std::uint8_t {
    None, Buy, Money, PotionPile, Table, SinglePile, Cauldron, Section, Special, Grinder, Gather, Wait
  };
  enum class Phase : std::uint8_t { Walking, Dwelling };
  struct Goal {
    Task task = Task::None;
    ObjRef object;           ///< the station or resource
    glm::vec3 stand{0.0f};   ///< where to stand, m
    float radius = 0.5f;     ///< arrived within this (m, on the ground plane)
    double patience = 0.6;   ///< s without any change before the stay ends
    double maxStay = 3.0;    ///< s the stay lasts at most
    bool faceNorth = false;  ///< lean into the resource so the tool reaches it
  };
  struct Futile {
    ObjRef object;
    std::uint64_t signature = 0;
    double until = 0;
  };
  struct Resource {
    ObjRef object;            ///< the object whose volume starts the gathering
    ObjRef visible;           ///< shown while the resource can be gathered
    MaterialType material = MaterialType::woodenLog;
    enum Kind : std::uint8_t { Tree, Plant, Animal, Bones } kind = Plant;
  };

  void scan();
  bool sceneChanged() const;
  void plan();
  bool pickTap();
  void startGoal(const Goal& g);
  /// The task walked to can still be done there.
  bool goalStillValid() const;
  void walk(float dt);
  void dwell(float dt);
  void endGoal(bool changedAnything);
  void stop();
  void watchEvents();
  void beginPass();

  // What the bot sees.
  GameObject* player() const;
  int money() const;
  int raw(MaterialType m) const;
  int single(SingleMaterialType s) const;
  int potions(Potions p) const;
  std::uint64_t inventorySignature() const;
  std::uint64_t stationSignature(const GameObject* o) const;
  bool isFutile(const GameObject* o) const;
  bool wantsPotion(Potions p) const;
  bool cauldronWanted(const KazanFireController& k) const;
  int neededRaw(MaterialType m) const;
  bool resourceLeft(MaterialType m) const;
  bool canGather(const Resource& r) const;
  float distanceTo(const glm::vec3& p) const;

  // Candidates, each fills `out` with the nearest place of its kind; false when there is none.
  bool pickBuy(Goal& out) const;
  bool pickMoney(Goal& out) const;
  bool pickPotionPile(Goal& out) const;
  bool pickTable(Goal& out) const;
  bool pickSinglePile(Goal& out) const;
  bool pickCauldron(Goal& out) const;
  bool pickSection(Goal& out) const;
  bool pickSpecial(Goal& out) const;
  bool pickGrinder(Goal& out) const;
  bool pickGather(Goal& out) const;
  bool pickWait(Goal& out) const;
  /// A goal on the trigger volume of `o` (its box collider), or false when it has none shown.
  bool volumeGoal(const GameObject& o, Task t, double patience, Goal& out) const;
  void consider(const Goal& g, Goal& best, float& bestDistance, bool& found) const;

  Engine& engine_;
  int levels_ = 0;
  double time_ = 0;
  int sceneIndex_ = -1;
  ObjRef sceneMarker_;  ///< an object of the scanned scene: gone means a new scene

  std::vector<Ref<BuyAuctionAreae>> spots_;
  std::vector<Ref<MoneyManager>> moneyPoints_;
  std::vector<Ref<ShoppingTableController>> tables_;
  std::vector<Ref<PotionCollectingController>> potionPiles_;
  std::vector<Ref<InstantiatedSingleMaterials>> singlePiles_;
  std::vector<Ref<MaterialDropperFirstSection>> grinders_;
  std::vector<Ref<KazanFireController>> cauldrons_;
  std::vector<Ref<MaterialDropperSecondSection>> sections_;
  std::vector<Ref<SpecialKazanController>> specials_;
  std::vector<Resource> resources_;
  Ref<LevelEndScoreMultiplierController> multiplier_;
  ObjRef nextButton_;
  struct PieceKind {
    const Template* piece;
    MaterialType material;
  };
  std::vector<PieceKind> pieceKinds_;  ///< what each piece template a resource spawns is made of

  Goal goal_;
  Phase phase_ = Phase::Walking;
  double dwellStarted_ = 0;
  double goalStarted_ = 0, lastChange_ = 0, nextPlan_ = 0, nextRepath_ = 0;
  double panelShownAt_ = -1;
  float buttonSize_ = 0;
  bool changed_ = false;
  std::uint64_t dwellSignature_ = 0;
  std::vector<glm::vec3> path_;
  std::size_t corner_ = 0;
  glm::vec3 lastPos_{0.0f};
  double stuckSince_ = -1;
  std::vector<Futile> futile_;
  MaterialType gathering_ = MaterialType::sea_shell;  ///< the material of the batch being gathered

  // Watching for the log.
  std::vector<LevelPass> passes_;
  std::vector<int> moneyOnPoints_;  ///< pieces seen at each money point last frame
  std::vector<bool> spotBought_;
  std::vector<int> spotPayStart_;   ///< money when each spot's payment began, -1 before
  int lastMoney_ = 0;
  int lastPotionsCarried_ = 0;
  bool tapped_ = false;
};

}  // namespace bg
