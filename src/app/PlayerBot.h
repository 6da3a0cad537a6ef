// The player bot: plays the levels as a person would, for the balance report and the long play tests.
//
// What it may use. It steers only with the stick (the script's axis slot of Input) and taps only through
// the pointer event system, as a finger would. It looks at what a player sees: where things stand and
// whether they are shown, the HUD (money, inventory counts, labels, the level goal), the prices on the
// spots, the potions on tables and piles, the money lying at the money points, and what each station
// takes and yields (its level-design fields). It asks the navigation mesh for a way round obstacles, as
// a person sees the ground. It never moves an object, calls a method or reads a count the game keeps
// hidden (a cauldron's logs while it burns, a customer's timer). What a lit cauldron holds it counts as
// a player does: the logs and ingredients it saw fly in, less one of each for every potion it saw come
// out (an unlit one shows its missing logs).
//
// How it plans. A few times a second, or when a task is over, it picks the first kind of task that has
// something to do, and within the kind the nearest place:
//   the level-end tap (when the swinging pointer is over the middle of the bar),
//   an affordable purchase (the next spot's price is at most the money),
//   money lying on the ground, potions waiting on a pile, potions to set out on a table with room,
//   single ingredients on a grinder's pile, each only when it is worth the walk (a unit for every
//   few metres, or a whole load),
//   a cauldron or section that can brew more with what is carried (or a lit cauldron with room for
//   a good part of a load of logs), the special order once all it asks for is carried,
//   raw material for a grinder (once a batch is carried, or when its cauldron is about to run dry),
//   gathering for the potions the tables sell: the batch begun while it is wanted and not whole, else
//   the nearest resource of an ingredient some brew is short of, a brew with less to go on counting as
//   nearer (more of the other ingredient of a brew of two would only wait),
//   the small pick-ups and drop-offs passed over above,
//   and at last waiting by the money point of a table that has potions on it.
// What the open special order asks for is kept out of the grinders (a grinder takes all it is
// brought). It walks to the chosen place along the mesh path, stands in the station's volume until
// nothing it carries or sees changes for a moment, and remembers a visit that changed nothing so that
// it does not try the same thing again at once.
//
// The log. Each level's pass is recorded: its start, the first sale (money appearing at a table's
// point), each purchase (save name, price, time, money before, the longest stretch after it with
// nothing useful to do), its end, the time spent walking, waiting at stations and idle and on each kind
// of task, the potions made and sold, the money made and what the pass used. writeLog writes it as JSON.
//
// Nothing useful to do is measured as a stretch in which nothing the bot carries, nor its money,
// changed: standing by a table waiting for customers, a cauldron brewing with nothing else to fetch, a
// visit that took nothing. The level-end panel does not count.
//
// Data. The scene's stations are gathered once per scene load into vectors whose capacity is kept; the
// path buffer is reserved once. In its steady state a frame allocates nothing; planning may, rarely.
#pragma once

#include <array>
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
class RopeConnectorDropper;
class UpgradeCharacterSystem;

class PlayerBot : public FramePlayer {
 public:
  /// What happened in one pass of one level (game time in s from the start of the run).
  struct Purchase {
    std::string saveName;
    int price = 0;          ///< the spot's full price
    double time = 0;        ///< s, when the purchase completed
    int moneyBefore = 0;    ///< money when the payment began
    /// s, the longest stretch from this purchase to the next one (or the level's end) in which nothing
    /// the bot carries, nor its money, changed: time with nothing useful to do.
    double longestIdleAfter = 0;
  };
  /// What the bot did, for the log's account of where a level's time goes.
  enum class Task : std::uint8_t {
    None, Rope, Buy, Money, PotionPile, Table, SinglePile, Cauldron, Section, Special, Grinder, Gather, Upgrade, Wait
  };
  /// A character upgrade bought at a stand.
  struct CharacterUpgrade {
    std::string kind;    ///< "speed"
    int level = 0;       ///< the level it brought, 1..5
    int price = 0;
    double time = 0;     ///< s
  };
  static constexpr std::size_t kTaskKinds = static_cast<std::size_t>(Task::Wait) + 1;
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
    long long potionsSold = 0;  ///< potions seen to leave the tables to a customer
    std::array<long long, 6> soldByPotion{};  ///< the same, by Potions
    /// s, the longest stretch of the pass in which nothing the bot carries, nor its money, changed
    /// (the level-end panel aside).
    double longestIdle = 0;
    /// s spent on each kind of task, walking to it and staying there (None: nothing to do, the panel).
    std::array<double, kTaskKinds> taskTime{};
    std::vector<Purchase> purchases;
    std::vector<CharacterUpgrade> upgrades;
    /// What the pass used, each once, in the order first used: "grinder:<material>",
    /// "cauldron:<section>", "section", "special", "rope", "gather:<material>", "table", ...
    std::vector<std::string> used;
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
  enum class Phase : std::uint8_t { Walking, Dwelling };
  struct Goal {
    Task task = Task::None;
    ObjRef object;           ///< the station or resource
    glm::vec3 stand{0.0f};   ///< where to stand, m
    float radius = 0.5f;     ///< arrived within this (m, on the ground plane)
    double patience = 0.6;   ///< s without any change before the stay ends
    double maxStay = 3.0;    ///< s the stay lasts at most
    bool faceNorth = false;  ///< lean into the resource so the tool reaches it
    bool inVolume = false;   ///< also arrived once standing inside the object's trigger box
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
  /// What a pass can have used, for `LevelPass::used`.
  enum class Use : std::uint8_t { Gather, Grinder, Cauldron, Section, Special, Table, Rope, Upgrade };
  /// Adds `kind` to the pass's `used` the first time (`use`, `detail`) is seen in it.
  void note(Use use, int detail, std::string kind);
  void watchUse();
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
  std::uint64_t futileSignature(const GameObject* o) const;
  bool isFutile(const GameObject* o) const;
  bool wantsPotion(Potions p) const;
  bool cauldronWanted(const KazanFireController& k) const;
  int neededRaw(MaterialType m) const;
  /// A cauldron whose potion a table sells takes this single ingredient.
  bool singleWanted(SingleMaterialType s) const;
  bool resourceLeft(MaterialType m) const;
  /// The special order is open: its hint shows and its icon has not gone with the item made.
  bool specialOpen(const SpecialKazanController& s) const;
  /// Raw units of `m` the open special orders ask for, kept out of the grinders.
  int reservedRaw(MaterialType m) const;
  /// Logs cauldron `cauldron` has room for, by the bot's count (kept_).
  int logRoom(std::size_t cauldron) const;
  /// Units of `s` the wanted cauldrons that take it hold, by the bot's count.
  int keptIn(SingleMaterialType s) const;
  void watchCauldrons();
  /// Counts sales and the stretches without progress for the log.
  void watchProgress();
  /// The raw material a shown grinder turns into `s`; false when no grinder makes it.
  bool sourceOf(SingleMaterialType s, MaterialType& out) const;
  /// Units of `s` in hand or to be ground from what is carried (the special order's share aside).
  int stockOf(SingleMaterialType s) const;
  /// Potions the neediest line waiting on `m` can still brew (its short ingredient, in hand, to be
  /// ground and inside); -1 when gathering `m` brings no potion closer (not wanted, or every brew that
  /// takes it has plenty while it waits for its other ingredient).
  /// `pay`: the most money pieces a sale of the potions of those brews drops (the special order's
  /// payment for its share).
  int gatherStock(MaterialType m, int& pay) const;
  /// Money pieces a sale of `p` drops at the tables in view (0: none sells it).
  int potionPay(Potions p) const;
  /// Some resource of `m` stands in the scene, gatherable now or later (an animal away comes back).
  bool resourceInScene(MaterialType m) const;
  bool canGather(const Resource& r) const;
  /// The rope's end hangs from the character's hand.
  bool carryingRope() const;
  float distanceTo(const glm::vec3& p) const;
  /// The character stands inside the box collider of `o` (on the ground plane, `margin` m in from its sides).
  bool insideVolume(const GameObject& o, float margin) const;

  // Candidates, each fills `out` with the nearest place of its kind; false when there is none.
  bool pickRope(Goal& out) const;
  bool pickBuy(Goal& out) const;
  /// A pick-up or drop-off of `count` units is worth walking to `g` now (`eager`: any is).
  bool worthTheWalk(int count, int load, const Goal& g, bool eager) const;
  /// The nearest of `heaps` whose pieces (the list `pieces` of each) are worth the walk now.
  template <class Heap, class Pieces>
  bool pickHeap(const std::vector<Ref<Heap>>& heaps, Pieces pieces, Task task, double patience, int load, Goal& out,
                bool eager) const;
  bool pickMoney(Goal& out, bool eager) const;
  bool pickPotionPile(Goal& out, bool eager) const;
  bool pickTable(Goal& out, bool eager) const;
  bool pickSinglePile(Goal& out, bool eager) const;
  bool pickCauldron(Goal& out) const;
  bool pickSection(Goal& out) const;
  bool pickSpecial(Goal& out) const;
  bool pickGrinder(Goal& out) const;
  bool pickGather(Goal& out) const;
  bool pickUpgrade(Goal& out) const;
  /// The next speed level's price on the stand's label: 0 once bought out, -1 while the panel is shut.
  int speedPrice(const UpgradeCharacterSystem& s) const;
  /// Money beyond what the dearest purchasable spot in view still asks: what a person may spend on
  /// the character.
  int spareMoney() const;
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
  std::vector<Ref<RopeConnectorDropper>> plugs_;
  std::vector<Ref<UpgradeCharacterSystem>> stands_;
  std::vector<int> standPriceSeen_;    ///< each stand's speed price when last seen (-1: not yet)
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
  double nextUpgradeTap_ = 0;  ///< s, a finger takes a moment between two taps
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
  std::vector<bool> plugOpen_;      ///< each plug's pick-up place showed last frame
  std::vector<int> spotPayStart_;   ///< money when each spot's payment began, -1 before
  /// What a cauldron holds, as a player keeps count of it (watchCauldrons).
  struct Kept {
    int logs = 0;
    int first = 0, second = 0;  ///< its first and second ingredient
    int pileSeen = 0;           ///< potions on its pile last frame
  };
  std::vector<Kept> kept_;             ///< one per cauldron, as cauldrons_
  std::vector<int> sectionPileSeen_;   ///< potions on each second section's pile last frame
  int lastLogs_ = 0;                   ///< logs carried last frame
  int lastSingles_[6] = {};            ///< single ingredients carried last frame, by SingleMaterialType
  std::vector<int> tableSeen_;         ///< potions on each table last frame
  std::vector<int> grinderPileSeen_;   ///< pieces on each grinder's pile last frame
  std::vector<bool> specialSeenOpen_;  ///< each special order was open last frame
  int lastRaw_[8] = {};                ///< raw materials carried last frame, by MaterialType
  std::uint64_t usedMask_ = 0;         ///< what note() has added to this pass's `used`
  std::uint64_t progressSignature_ = 0;  ///< what the bot carried when it last changed
  double lastProgress_ = 0;            ///< s, when that was
  int lastMoney_ = 0;
  int lastPotionsCarried_ = 0;
  bool tapped_ = false;
};

}  // namespace bg
