// The physics world: every enabled collider on an active object, the rigid bodies, trigger pairs and
// the queries (sphere sweeps, sphere overlaps) that components ask of it.
//
// What it must do. A trigger pair exists while two colliders overlap, at least one is a trigger, and
// at least one can move (a moving body, see MovingBody.h, on its object or a parent). Each physics step,
// after the components' physicsStep hooks, rigid bodies integrate, then pairs are found and exit,
// entry and stay go out, in that order and each in ascending pair order, to every component of both
// objects (enabled or not), each side receiving the other side's collider. A pair whose collider is
// disabled, whose object is deactivated or marked for destruction ends silently: no exit. Two colliders
// of one object, or of one moving body, never pair.
//
// Assumptions. Static colliders do not move, turn into triggers or back unless told
// (Collider::syncTransform, refresh): the step reads their shape and trigger flag as they entered. Objects
// marked for destruction already read as gone: they take no further pairs and no query finds them, so a
// piece destroyed in its hook cannot be counted twice by the steps left in its frame.
//
// Algorithm and data. Colliders live in a slot table of entries; each registration takes a fresh serial
// number, which orders pairs and tells a re-enabled collider from its old self. Static entries sit in
// a hashed uniform grid (StaticGrid), inserted once. Moving entries are refreshed every step. Each keeps
// the static colliders near it as candidates: those whose bounds meet its own grown by kCandidateMargin,
// with their bounds and shapes, one mover's after another in a list that is packed again once the lists
// given up outweigh the live ones. Push-outs and pairs read the candidates instead of the grid until the mover leaves the grown bounds or a
// static collider comes, goes or begins to listen, so a step touches little memory that is not in order
// and costs the same per mover however big the level. A step walks the movers once: a mover that is
// alone on its body (the only collider of a root rigid body without children, the common case) is
// moved, pushed out, read and paired with its candidates in one visit, while its data is in the cache;
// the rest wait until every push is done. Moving entries are also listed as (cell, entry, bounds) with
// the cells numbered densely over the block the movers span, radix sorted by cell, and two entries are
// tested only in the cell holding the lower corner of their bounds' overlap (two that each lie in that
// one cell alone need no such test). So a step costs about the number of moving colliders times their
// neighbours, and static-static pairs cost nothing.
// Current pairs are a vector radix sorted by serials (as keys packed with each pair's place, the pairs
// moved once; a list found in order is left as it is); merging it with the previous step's gives exit,
// entry and stay, kept as places in the two lists. Each entry carries the trigger hooks its object's
// components override, and a pair the union of its sides': an event whose hook nobody on either side overrides is not visited at
// dispatch at all, unless a listener was added since the pair was found, and a delivered one calls
// only the components that override its hook. So a crowd of movers that only hear entries costs
// nothing at dispatch while they stay. Asking whether an object is marked costs nothing while the
// engine has none marked. Scratch vectors are kept between steps, so a step allocates nothing once warmed up.
//
// Hooks may enable, disable, create or destroy anything: events are read from the two steps' pair
// lists, which nothing touches until the next step, and before each call both colliders are checked to
// be the same registrations and their objects still present.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/core/SlotTable.h"
#include "platform/physics/Bounds.h"
#include "platform/physics/RaycastHit.h"
#include "platform/physics/StaticGrid.h"
#include "platform/physics/WorldShape.h"

namespace bg {

class Collider;
class Rigidbody;
class CharacterMover;

class PhysicsWorld : public EngineSystem {
 public:
  /// How far (m) a mover may stray before it asks the grid for its neighbours again.
  static constexpr float kCandidateMargin = 0.5f;
  /// Sweeps no longer than this (m); an endless sweep is cut to it.
  static constexpr float kMaxSweepDistance = 100000.0f;

  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// The world of `engine` (nullptr only if the physics system is not linked in).
  static PhysicsWorld* of(Engine& engine);

  /// Sweeps a sphere of `radius` (m) from `origin` along `direction` for `maxDistance` (m) and writes
  /// the colliders it touches on `layerMask`, nearest first, into `buffer` (at most `capacity`, the
  /// nearest ones); returns how many. Colliders overlapping the sphere at the start are reported at
  /// distance 0. Allocates nothing once warmed up.
  int sphereCastAll(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                    std::uint32_t layerMask, RaycastHit* buffer, int capacity, bool includeTriggers = true);
  /// Writes the colliders on `layerMask` that overlap the sphere into `out` (at most `capacity`, in
  /// the order they were enabled); returns how many.
  int overlapSphere(const glm::vec3& center, float radius, std::uint32_t layerMask, Collider** out, int capacity,
                    bool includeTriggers = true);

  /// Re-reads the colliders of `root` and its subtree at the next step: call it after moving a static
  /// collider by code, reparenting under or away from a moving body, or adding a moving body to an
  /// object whose colliders are already enabled.
  void refresh(GameObject& root);

  std::size_t colliderCount() const { return colliderCount_; }
  std::size_t staticCount() const { return grid_.size(); }
  std::size_t movingCount() const { return moving_.size(); }
  /// Trigger pairs that overlapped at the last step.
  std::size_t triggerPairCount() const { return pairs_.size(); }
  /// Calls visit(a, b) for each trigger pair that overlapped at the last step and whose colliders are
  /// both still in the world, in pair order; `a` is the side that entered the world first.
  template <class F>
  void forEachTriggerPair(F&& visit) const {
    for (const Pair& p : pairs_)
      if (entries_[p.a].serial == p.serialA && entries_[p.b].serial == p.serialB)
        visit(*entries_[p.a].collider, *entries_[p.b].collider);
  }

  void physicsStep(float dt) override;
  void componentAdded(Component& c) override;
  void componentDestroyed(Component& c) override;

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class CharacterMover;

  enum class Kind : std::uint8_t { Unclassified, Moving, Static };
  struct Entry {
    Collider* collider = nullptr;
    GameObject* object = nullptr;  // the collider's, which it never leaves: one hop less per pair
    std::uint64_t serial = 0;  // 0: free slot
    WorldShape shape;          // statics: as inserted; moving: as of the last step
    Bounds bounds;
    ObjRef body;               // the object whose moving body carries this collider; none if static
    Rigidbody* rigidbody = nullptr;  // the body's rigid body when it is enabled (pushed out of solids)
    std::uint32_t movingIndex = 0;
    Kind kind = Kind::Unclassified;
    bool gone = false;     // object marked for destruction (moving entries, as of this step)
    bool trigger = false;  // the collider's flag: moving entries as of this step, statics as classified
    bool large = false;    // too big for the grid (moving entries, as of this step)
    // The TriggerHook bits some component of the object overrides: moving entries as of this step;
    // statics since they were set, so possibly a bit no longer true (that event then goes the long
    // way, to nobody).
    std::uint8_t hears = 0;
    // Moving: the only collider of a root body without children and with at most one rigid body (this
    // entry's), so nothing but that body moves it, and it carries nothing else.
    bool alone = false;
    // Moving entries: the static candidates around `near` (bounds grown by the margin), valid while
    // candidateStamp() is `candidatesOf`.
    Bounds near;
    std::uint64_t candidatesOf = 0;
    std::uint32_t firstCandidate = 0, candidateCount = 0;
  };
  struct Candidate {
    Bounds bounds;
    std::uint32_t entry;
    bool trigger;
    std::uint8_t hears;
    std::uint64_t serial;
  };
  struct Pair {
    std::uint64_t serialA, serialB;  // serialA < serialB
    std::uint32_t a, b;              // entries
    std::uint8_t hears;              // both sides' entries' hooks when the pair was found
    friend bool operator<(const Pair& x, const Pair& y) {
      return x.serialA != y.serialA ? x.serialA < y.serialA : x.serialB < y.serialB;
    }
    friend bool operator==(const Pair& x, const Pair& y) { return x.serialA == y.serialA && x.serialB == y.serialB; }
  };
  enum class Event : std::uint8_t { Exit, Entry, Stay };
  /// A mover in one of its cells, with what the pair test among movers reads: once sorted by cell, a
  /// cell's neighbours lie side by side and are compared without visiting their entries.
  struct CellItem {
    std::uint64_t key;
    Bounds bounds;
    std::uint32_t entry;
    bool trigger;
    bool single;  // the entry's only cell
  };
  struct CastHit {
    RaycastHit hit;
    std::uint64_t serial;
  };
  /// A solid collider near a mover, with its shape as of the gathering.
  struct Solid {
    WorldShape shape;
    Collider* collider;
  };

  // Registration (colliders and bodies call these from their hooks).
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void markChanged(std::uint32_t e);
  void addBody(Rigidbody& b);
  /// `refreshColliders` only from the disable hook: in a destructor the object may be half torn down.
  void removeBody(Rigidbody& b, bool refreshColliders);

  /// Solid colliders whose bounds meet `area`, on `mask`, that `self` (and its body) can be blocked by.
  void gatherSolids(const Bounds& area, const Collider& self, std::uint32_t mask, std::vector<Solid>& out);

  void classifyPending();
  void classify(std::uint32_t e);
  /// Pushes `en`'s rigid body (when it is solid and not kinematic) out of the solid statics it is in;
  /// true when it read the collider's shape into `shape` and did not move it.
  bool pushOutOfSolids(const Entry& en, WorldShape& shape);
  /// Moves the bodies, pushes them out of solids and reads every mover where it then stands.
  void settleMovers(float dt);
  /// `standing`: the collider's world shape when the caller has it as it stands, else nullptr.
  void refreshMover(std::uint32_t e, std::uint64_t stamp, const WorldShape* standing);
  void findMoverPairs();
  /// Sorts nextPairs_ into pair order.
  void sortPairs();
  void packCandidates();
  void gatherCandidates(Entry& en, std::uint64_t stamp);
  /// Changes whenever a candidate list may be out of date: statics came, went, or began to listen.
  std::uint64_t candidateStamp() const { return grid_.version() + staticStamp_; }
  void considerPair(std::uint32_t a, std::uint32_t b);
  void considerStatic(std::uint32_t m, const Candidate& s, const WorldShape& shape);
  /// Calls visit(static entry, its serial, its shape) for the solid static colliders whose bounds meet
  /// `area`, from the candidates of mover `en` when they cover it, else from the grid.
  template <class F>
  void forSolidStaticsNear(const Entry& en, const Bounds& area, F&& visit) const;
  void dispatch();
  bool pairLive(const Pair& p) const;
  void deliver(const Pair& p, Event ev);
  static std::uint8_t hookOf(Event ev);
  void addToMoving(std::uint32_t e);
  void removeFromMoving(std::uint32_t e);
  bool sameBody(const Entry& a, const Entry& b) const;
  /// Marked for destruction, itself or an ancestor.
  bool gone(const GameObject& o) const;
  /// Whether any object is marked for destruction: asked before reaching for a cold entry to ask it.
  bool anyMarked() const { return engine_.pendingDestroyCount() != 0; }
  static bool onLayer(const Collider& c, std::uint32_t mask);
  /// Whether a query on `mask` (and triggers only if `includeTriggers`) looks at `en` at all.
  static bool wanted(const Entry& en, std::uint32_t mask, bool includeTriggers);

  Engine& engine_;
  SlotTable<Entry> entries_;  // slot 0 unused: a collider's default entry index means nothing
  std::vector<std::uint32_t> moving_;
  StaticGrid grid_;
  std::vector<Rigidbody*> bodies_;
  std::vector<std::uint64_t> bodyMoved_;  // beside bodies_: the step that last integrated each
  std::uint64_t steps_ = 0;
  std::uint64_t nextSerial_ = 1;
  std::size_t colliderCount_ = 0;
  std::uint64_t staticStamp_ = 0;   // bumped when a static entry begins to listen
  std::uint64_t listenerAdds_ = 0;  // trigger-hearing components added to any object
  // listenerAdds_ as it was when this step's pairs were found, and when the last step's were.
  std::uint64_t listenerAddsAtFind_ = 0, listenerAddsAtLastFind_ = 0;

  // Per-step scratch, kept for its capacity.
  std::vector<CellItem> cellItems_;
  std::vector<CellItem> cellScratch_;
  std::vector<std::uint32_t> shared_;  // movers taken after every push
  WorldShape shapeScratch_;
  glm::ivec3 cellsLo_{0}, cellsHi_{0};  // the block of cells the movers span this step
  std::vector<std::uint32_t> largeMoving_;
  std::vector<Candidate> candidates_;  // each mover's list, one after another, and lists given up
  std::vector<WorldShape> candidateShapes_;  // beside candidates_: the static shapes, read in order
  std::vector<Candidate> nextCandidates_;      // being packed
  std::vector<WorldShape> nextCandidateShapes_;
  std::size_t liveCandidates_ = 0;
  std::vector<Pair> pairs_;      // overlapping at the last step, sorted
  std::vector<Pair> nextPairs_;  // being found
  std::vector<Pair> pairScratch_;
  std::vector<std::uint64_t> pairKeys_, pairKeyScratch_;  // sortPairs: each pair's key and place
  // This step's events: places in the pair lists (exits in the last step's, the rest in this one's).
  std::vector<std::uint32_t> exits_, entered_, stays_;
  std::vector<CastHit> castHits_;
  std::vector<std::uint32_t> overlapScratch_;
};

}  // namespace bg
