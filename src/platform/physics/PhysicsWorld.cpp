#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>
#include <limits>

#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MovingBody.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/ShapeGeometry.h"

namespace bg {

namespace {

[[maybe_unused]] const bool kRegistered = [] {
  Engine::registerSystem(SystemSlot::Physics, [](Engine& e) { return std::make_unique<PhysicsWorld>(e); });
  return true;
}();

// Two passes settle a body resting in a corner of two solids; more buys nothing visible.
constexpr int kBodyPushIterations = 2;

// Cells holding more movers than this are swept instead of tested pair by pair.
constexpr std::size_t kSweepCellsFrom = 12;

int bitWidth(std::uint64_t v) { return v == 0 ? 0 : 64 - __builtin_clzll(v); }

// A stable radix sort on keyOf(item), a number below 2^bits, in as few passes as it takes with digits
// of at most twelve bits and narrower than the list is long in bits, the bits shared out evenly, so
// sorting the movers' cells or the pairs found costs a few passes over them. A pass clears and sums a
// count for each value of a digit: with such digits that stays below the work on the items, where
// wide digits on a couple of hundred pairs spent more on the counts than on the pairs. Short lists are
// sorted by insertion: below a few dozen items, clearing the counts would cost more than the sort.
template <class Item, class Key>
void sortByKey(std::vector<Item>& items, std::vector<Item>& scratch, int bits, Key keyOf) {
  constexpr int kMaxDigit = 12;
  constexpr std::size_t kInsertionBelow = 48;
  if (items.size() < 2) return;
  if (items.size() < kInsertionBelow) {
    for (std::size_t i = 1; i < items.size(); ++i) {
      const Item it = items[i];
      const std::uint64_t k = keyOf(it);
      std::size_t j = i;
      for (; j > 0 && k < keyOf(items[j - 1]); --j) items[j] = items[j - 1];
      items[j] = it;
    }
    return;
  }
  scratch.resize(items.size());
  std::array<std::uint32_t, std::size_t{1} << kMaxDigit> count;
  const int maxDigit = std::clamp(bitWidth(items.size()) - 1, 4, kMaxDigit);
  const int passes = (bits + maxDigit - 1) / maxDigit;
  const int digit = passes == 0 ? 1 : (bits + passes - 1) / passes;
  for (int shift = 0; shift < bits; shift += digit) {
    const int width = std::min(digit, bits - shift);
    const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
    const std::size_t buckets = std::size_t{1} << width;
    std::fill_n(count.begin(), buckets, 0u);
    for (const Item& it : items) ++count[(keyOf(it) >> shift) & mask];
    if (count[(keyOf(items[0]) >> shift) & mask] == items.size()) continue;
    std::uint32_t at = 0;
    for (std::size_t b = 0; b < buckets; ++b) at += std::exchange(count[b], at);
    for (const Item& it : items) scratch[count[(keyOf(it) >> shift) & mask]++] = it;
    items.swap(scratch);
  }
}

// The cells of a block, numbered x-major from its low corner: the same order as StaticGrid's keys, but
// as many numbers as the block has cells.
class DenseCells {
 public:
  DenseCells(const glm::ivec3& lo, const glm::ivec3& hi) : lo_(lo) {
    if (hi.x < lo.x) return;  // no cells at all
    ny_ = static_cast<std::uint64_t>(hi.y - lo.y) + 1;
    nz_ = static_cast<std::uint64_t>(hi.z - lo.z) + 1;
    // Each side is at most 2^21 cells (StaticGrid clamps coordinates), so the count fits in 63 bits.
    bits_ = bitWidth(of(hi.x, hi.y, hi.z));
  }
  int bits() const { return bits_; }
  std::uint64_t of(int x, int y, int z) const {
    return (static_cast<std::uint64_t>(x - lo_.x) * ny_ + static_cast<std::uint64_t>(y - lo_.y)) * nz_ +
           static_cast<std::uint64_t>(z - lo_.z);
  }
  /// The dense number of a cell given by its StaticGrid key.
  std::uint64_t of(std::uint64_t gridKey) const {
    const glm::ivec3 c = StaticGrid::cellOfKey(gridKey);
    return of(c.x, c.y, c.z);
  }

 private:
  glm::ivec3 lo_;
  std::uint64_t ny_ = 1, nz_ = 1;
  int bits_ = 0;
};

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

GameObject* bodyObjectOf(const Collider& c) {
  for (GameObject* o = &c.gameObject(); o; o = o->parent())
    if (o->get<MovingBody>()) return o;
  return nullptr;
}

}  // namespace

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine) {}

PhysicsWorld::~PhysicsWorld() {
  for (auto& e : entries_)
    if (e.collider) e.collider->world_ = nullptr;
  for (auto* b : bodies_) b->world_ = nullptr;
}

PhysicsWorld* PhysicsWorld::of(Engine& engine) { return engine.system<PhysicsWorld>(); }

// ---------------------------------------------------------------------------------------------------
// Registration

void PhysicsWorld::addCollider(Collider& c) {
  if (c.world_) return;
  const std::uint32_t e = entries_.acquire();
  Entry& en = entries_[e];
  en = Entry{};
  en.collider = &c;
  en.object = &c.gameObject();
  en.hears = en.object->triggerHooks();
  en.serial = nextSerial_++;
  // Unclassified entries are treated as moving until the next step: queries made before it already see
  // them where they stand, and bodies added in the same frame are in place when they are classified.
  en.kind = Kind::Unclassified;
  c.world_ = this;
  c.entry_ = e;
  addToMoving(e);
  ++colliderCount_;
}

void PhysicsWorld::removeCollider(Collider& c) {
  if (c.world_ != this) return;
  const std::uint32_t e = c.entry_;
  Entry& en = entries_[e];
  if (en.kind == Kind::Static) grid_.remove(e);
  else removeFromMoving(e);
  en = Entry{};
  entries_.release(e);
  c.world_ = nullptr;
  --colliderCount_;
}

void PhysicsWorld::markChanged(std::uint32_t e) {
  Entry& en = entries_[e];
  if (en.kind == Kind::Static) {
    grid_.remove(e);
    addToMoving(e);
  }
  en.kind = Kind::Unclassified;
}

void PhysicsWorld::addToMoving(std::uint32_t e) {
  entries_[e].movingIndex = static_cast<std::uint32_t>(moving_.size());
  moving_.push_back(e);
}

void PhysicsWorld::removeFromMoving(std::uint32_t e) {
  // Its candidates are left behind for the next packing to drop.
  Entry& en = entries_[e];
  liveCandidates_ -= std::min<std::size_t>(liveCandidates_, en.candidateCount);
  en.candidateCount = 0;
  en.candidatesOf = 0;
  const std::uint32_t at = en.movingIndex;
  const std::uint32_t last = moving_.back();
  moving_[at] = last;
  entries_[last].movingIndex = at;
  moving_.pop_back();
}

void PhysicsWorld::addBody(Rigidbody& b) {
  if (b.world_) return;
  b.world_ = this;
  b.bodyIndex_ = static_cast<std::uint32_t>(bodies_.size());
  bodies_.push_back(&b);
  bodyMoved_.push_back(0);
  refresh(b.gameObject());
}

void PhysicsWorld::removeBody(Rigidbody& b, bool refreshColliders) {
  if (b.world_ != this) return;
  Rigidbody* last = bodies_.back();
  bodies_[b.bodyIndex_] = last;
  bodyMoved_[b.bodyIndex_] = bodyMoved_.back();
  last->bodyIndex_ = b.bodyIndex_;
  bodies_.pop_back();
  bodyMoved_.pop_back();
  b.world_ = nullptr;
  // Only from the disable hook: in a destructor the object may be half torn down already.
  if (refreshColliders) refresh(b.gameObject());
}

void PhysicsWorld::refresh(GameObject& root) {
  for (const auto& comp : root.components()) {
    auto* c = dynamic_cast<Collider*>(comp.get());
    if (c && c->world_ == this) markChanged(c->entry_);
  }
  for (GameObject* child : root.children()) refresh(*child);
}

void PhysicsWorld::componentAdded(Component& c) {
  if (!c.type() || !c.type()->hasTriggers) return;
  // The object's colliders now have someone to tell. Pairs found before this were marked without it,
  // and static candidate lists carry the bits: both are asked again.
  ++listenerAdds_;
  const std::uint8_t hooks = c.type()->triggerHooks;
  for (const auto& comp : c.gameObject().components()) {
    auto* col = dynamic_cast<Collider*>(comp.get());
    if (!col || col->world_ != this) continue;
    Entry& en = entries_[col->entry_];
    if ((en.hears | hooks) == en.hears) continue;
    en.hears |= hooks;
    if (en.kind == Kind::Static) ++staticStamp_;
  }
}

void PhysicsWorld::componentDestroyed(Component& c) {
  if (auto* col = dynamic_cast<Collider*>(&c)) removeCollider(*col);
  // The dying body is still listed on its object now; its colliders are classified at the next step.
  if (dynamic_cast<MovingBody*>(&c)) refresh(c.gameObject());
}

// ---------------------------------------------------------------------------------------------------
// The step

void PhysicsWorld::physicsStep(float dt) {
  classifyPending();
  ++steps_;
  settleMovers(dt);
  findMoverPairs();
  dispatch();
}

void PhysicsWorld::classifyPending() {
  for (std::size_t i = 0; i < moving_.size();) {
    const std::uint32_t e = moving_[i];
    if (entries_[e].kind != Kind::Unclassified) {
      ++i;
      continue;
    }
    classify(e);
    if (entries_[e].kind != Kind::Static) ++i;  // a static entry left moving_, and another took slot i
  }
}

void PhysicsWorld::classify(std::uint32_t e) {
  Entry& en = entries_[e];
  GameObject* body = bodyObjectOf(*en.collider);
  en.body = ObjRef(body);
  en.rigidbody = nullptr;
  if (body) {
    if (auto* rb = body->get<Rigidbody>(); rb && rb->world_ == this) en.rigidbody = rb;
    en.kind = Kind::Moving;
    // Whoever else moves with this collider, or carries it, no longer moves alone. A collider alone on
    // a root body with no children stays so until another collider joins it, which comes through here.
    for (GameObject* o = en.object; o; o = o->parent())
      for (const auto& comp : o->components()) {
        auto* other = dynamic_cast<Collider*>(comp.get());
        if (other && other != en.collider && other->world_ == this) entries_[other->entry_].alone = false;
      }
    en.alone = false;
    if (body == en.object && !body->parent() && body->childCount() == 0) {
      bool others = false;
      int bodies = 0;
      for (const auto& comp : body->components()) {
        auto* other = dynamic_cast<Collider*>(comp.get());
        if (other && other != en.collider && other->world_ == this) others = true;
        if (auto* r = dynamic_cast<Rigidbody*>(comp.get()); r && r->world_ == this) ++bodies;
      }
      en.alone = !others && (bodies == 0 || (bodies == 1 && en.rigidbody));
    }
    return;
  }
  removeFromMoving(e);
  en.kind = Kind::Static;
  en.trigger = en.collider->trigger;
  en.shape = en.collider->worldShape();
  markUnitAxes(en.shape);
  en.bounds = en.shape.bounds();
  grid_.insert(e, en.bounds);
}

bool PhysicsWorld::pushOutOfSolids(const Entry& en, WorldShape& shape) {
  Rigidbody* rb = en.rigidbody;
  if (!rb || rb->isKinematic || en.collider->trigger) return false;
  shape = en.collider->worldShape();
  bool pushed = false;
  for (int pass = 0; pass < kBodyPushIterations; ++pass) {
    const Bounds area = shape.bounds();
    Contact deepest;
    deepest.separation = 0.0f;
    bool found = false;
    std::uint64_t deepestSerial = 0;
    forSolidStaticsNear(en, area, [&](std::uint32_t s, std::uint64_t serial, const WorldShape& solid) {
      // Only a solid it is in can push it.
      Contact c;
      if (!overlapContact(shape, solid, c)) return;
      if (c.separation > deepest.separation) return;
      // Equally deep contacts go to the earlier collider, so the grid's order never moves a body.
      if ((c.separation < deepest.separation || (found && serial < deepestSerial)) &&
          (!anyMarked() || !gone(*entries_[s].object))) {
        deepest = c;
        deepestSerial = serial;
        found = true;
      }
    });
    if (!found) break;
    const glm::vec3 push = deepest.normal * -deepest.separation;
    GameObject& o = rb->gameObject();
    o.setPosition(o.position() + push);
    const float into = glm::dot(rb->velocity, deepest.normal);
    if (into < 0.0f) rb->velocity -= deepest.normal * into;
    shape = shape.translated(push);
    pushed = true;
  }
  return !pushed;
}

template <class F>
void PhysicsWorld::forSolidStaticsNear(const Entry& en, const Bounds& area, F&& visit) const {
  if (en.candidatesOf == candidateStamp() && en.near.contains(area)) {
    for (std::uint32_t i = en.firstCandidate, end = i + en.candidateCount; i != end; ++i) {
      const Candidate& c = candidates_[i];
      if (!c.trigger && c.bounds.overlaps(area)) visit(c.entry, c.serial, candidateShapes_[i]);
    }
    return;
  }
  grid_.query(area, [&](std::uint32_t s) {
    if (!entries_[s].trigger) visit(s, entries_[s].serial, entries_[s].shape);
  });
}

void PhysicsWorld::packCandidates() {
  // Lists left behind by movers that gathered anew or left pile up at the end; once they outweigh the
  // live ones, the live ones are packed again, in mover order.
  if (candidates_.size() > 2 * liveCandidates_ + 1024) {
    nextCandidates_.clear();
    nextCandidateShapes_.clear();
    for (std::uint32_t e : moving_) {
      Entry& en = entries_[e];
      const auto first = static_cast<std::uint32_t>(nextCandidates_.size());
      nextCandidates_.insert(nextCandidates_.end(), candidates_.begin() + en.firstCandidate,
                             candidates_.begin() + en.firstCandidate + en.candidateCount);
      nextCandidateShapes_.insert(nextCandidateShapes_.end(), candidateShapes_.begin() + en.firstCandidate,
                                  candidateShapes_.begin() + en.firstCandidate + en.candidateCount);
      en.firstCandidate = first;
    }
    candidates_.swap(nextCandidates_);
    candidateShapes_.swap(nextCandidateShapes_);
    liveCandidates_ = candidates_.size();
  }
  // Room for the lists to pile up to the next packing, taken ahead so a walk does not allocate.
  if (const std::size_t room = 2 * liveCandidates_ + 2048; candidates_.capacity() < room) {
    for (auto* v : {&candidates_, &nextCandidates_}) v->reserve(2 * room);
    for (auto* v : {&candidateShapes_, &nextCandidateShapes_}) v->reserve(2 * room);
  }
}

void PhysicsWorld::settleMovers(float dt) {
  packCandidates();
  nextPairs_.clear();
  cellItems_.clear();
  largeMoving_.clear();
  shared_.clear();
  cellsLo_ = glm::ivec3(std::numeric_limits<int>::max());
  cellsHi_ = glm::ivec3(std::numeric_limits<int>::min());
  // Each body moves, then is pushed out of solids, then its colliders are read where they stand. A
  // mover alone on its body (see Entry::alone) is taken whole at once, while its data is at hand:
  // nothing else moves it, and it moves nothing else, so this is the same as every body moving first.
  // The other bodies move next, then the movers that share a body, or ride on one, are pushed in mover
  // order (each seeing the pushes before it), and read only once every push is done.
  const std::uint64_t stamp = candidateStamp();
  for (std::uint32_t e : moving_) {
    Entry& en = entries_[e];
    if (!en.alone) {
      shared_.push_back(e);
      continue;
    }
    if (Rigidbody* rb = en.rigidbody) {
      rb->integrate(dt);
      bodyMoved_[rb->bodyIndex_] = steps_;
    }
    // A body that was read and not pushed stands where it was read: its shape is that one.
    const bool read = pushOutOfSolids(en, shapeScratch_);
    refreshMover(e, stamp, read ? &shapeScratch_ : nullptr);
  }
  for (std::size_t i = 0; i < bodies_.size(); ++i)
    if (bodyMoved_[i] != steps_) bodies_[i]->integrate(dt);
  for (std::uint32_t e : shared_) pushOutOfSolids(entries_[e], shapeScratch_);
  for (std::uint32_t e : shared_) refreshMover(e, stamp, nullptr);
}

void PhysicsWorld::refreshMover(std::uint32_t e, std::uint64_t stamp, const WorldShape* standing) {
  // Its shape as it now stands, its static candidates (gathered anew once it strays from them), its
  // pairs with them, and the cells it covers for the pairs among movers.
  Entry& en = entries_[e];
  en.shape = standing ? *standing : en.collider->worldShape();
  markUnitAxes(en.shape);
  en.bounds = en.shape.bounds();
  en.gone = gone(*en.object);
  en.trigger = en.collider->trigger;
  en.hears = en.object->triggerHooks();
  en.large = false;
  if (en.candidatesOf != stamp || !en.near.contains(en.bounds)) gatherCandidates(en, stamp);
  if (en.gone) return;
  for (std::uint32_t i = en.firstCandidate, end = i + en.candidateCount; i != end; ++i) {
    const Candidate& c = candidates_[i];
    if ((en.trigger || c.trigger) && c.bounds.overlaps(en.bounds)) considerStatic(e, c, candidateShapes_[i]);
  }
  const StaticGrid::CellRange r = StaticGrid::rangeOf(en.bounds);
  if (r.count() > StaticGrid::kMaxCellsPerItem) {
    en.large = true;
    largeMoving_.push_back(e);
    return;
  }
  cellsLo_ = glm::min(cellsLo_, r.lo);
  cellsHi_ = glm::max(cellsHi_, r.hi);
  for (int x = r.lo.x; x <= r.hi.x; ++x)
    for (int y = r.lo.y; y <= r.hi.y; ++y)
      for (int z = r.lo.z; z <= r.hi.z; ++z)
        cellItems_.push_back({StaticGrid::key(x, y, z), en.bounds, e, en.trigger, r.count() == 1});
}

void PhysicsWorld::findMoverPairs() {
  // The movers' cells numbered densely over the block they span this step: keys of a few bits, so the
  // sort takes one or two passes however far the level reaches.
  const DenseCells cells(cellsLo_, cellsHi_);
  for (CellItem& it : cellItems_) it.key = cells.of(it.key);
  sortByKey(cellItems_, cellScratch_, cells.bits(), [](const CellItem& it) { return it.key; });
  for (std::size_t i = 0; i < cellItems_.size();) {
    std::size_t j = i;
    bool ordered = true;  // no bounds that are not numbers, which no order can sort
    for (; j < cellItems_.size() && cellItems_[j].key == cellItems_[i].key; ++j)
      ordered = ordered && !std::isnan(cellItems_[j].bounds.min.x);
    // A crowded cell is swept along x: each item meets only those that begin before it ends, instead of
    // the whole cell. The pairs found are the same, and the order they are found in is sorted away.
    const bool sweep = ordered && j - i > kSweepCellsFrom;
    if (sweep)
      std::sort(cellItems_.begin() + static_cast<std::ptrdiff_t>(i), cellItems_.begin() + static_cast<std::ptrdiff_t>(j),
                [](const CellItem& x, const CellItem& y) { return x.bounds.min.x < y.bounds.min.x; });
    for (std::size_t p = i; p < j; ++p) {
      const CellItem& a = cellItems_[p];
      for (std::size_t q = p + 1; q < j; ++q) {
        const CellItem& b = cellItems_[q];
        if (sweep && b.bounds.min.x > a.bounds.max.x) break;
        if ((!a.trigger && !b.trigger) || !a.bounds.overlaps(b.bounds)) continue;
        // Entries sharing several cells meet in each: test them only in the cell of their overlap's
        // corner. Two that are each in this cell alone meet nowhere else.
        if (!(a.single && b.single)) {
          const glm::vec3 corner = glm::max(a.bounds.min, b.bounds.min);
          if (cells.of(StaticGrid::cellOf(corner.x), StaticGrid::cellOf(corner.y), StaticGrid::cellOf(corner.z)) !=
              cellItems_[i].key)
            continue;
        }
        considerPair(a.entry, b.entry);
      }
    }
    i = j;
  }

  // Movers too big for the grid meet every other mover; each pair of two big ones once.
  for (std::uint32_t e : largeMoving_) {
    for (std::uint32_t m : moving_) {
      if (m == e || entries_[m].gone) continue;
      if (entries_[m].large && m < e) continue;
      considerPair(e, m);
    }
  }

  sortPairs();
  nextPairs_.erase(std::unique(nextPairs_.begin(), nextPairs_.end()), nextPairs_.end());
  listenerAddsAtLastFind_ = std::exchange(listenerAddsAtFind_, listenerAdds_);
}

void PhysicsWorld::sortPairs() {
  if (nextPairs_.size() < 2) return;
  std::uint64_t lo = nextPairs_[0].serialA, hi = lo;
  bool sorted = true;
  for (std::size_t i = 0; i < nextPairs_.size(); ++i) {
    const Pair& p = nextPairs_[i];
    lo = std::min(lo, p.serialA);
    hi = std::max(hi, p.serialB);
    sorted = sorted && (i == 0 || !(p < nextPairs_[i - 1]));
  }
  // Found in order (a few movers, or a crowd met in the order it entered) it stays; else by both
  // serials as one number counted from the lowest serial there: a radix sort while that fits in 64
  // bits (the serials in play span less than 2^32), else a comparison sort.
  if (sorted) return;
  const std::uint64_t span = hi - lo + 1;
  if (span >= (std::uint64_t{1} << 32)) {
    std::sort(nextPairs_.begin(), nextPairs_.end());
    return;
  }
  const int keyBits = bitWidth(span * span - 1);
  const int indexBits = bitWidth(nextPairs_.size() - 1);
  if (keyBits + indexBits > 64) {
    sortByKey(nextPairs_, pairScratch_, keyBits,
              [lo, span](const Pair& p) { return (p.serialA - lo) * span + (p.serialB - lo); });
    return;
  }
  // Sorted as keys with the pair's place in the low bits, a quarter of a pair's size, then the pairs
  // are gathered in their order: a crowd's tens of thousands of pairs move through memory once.
  pairKeys_.resize(nextPairs_.size());
  for (std::size_t i = 0; i < nextPairs_.size(); ++i) {
    const Pair& p = nextPairs_[i];
    pairKeys_[i] = (((p.serialA - lo) * span + (p.serialB - lo)) << indexBits) | i;
  }
  sortByKey(pairKeys_, pairKeyScratch_, keyBits, [indexBits](std::uint64_t k) { return k >> indexBits; });
  pairScratch_.resize(nextPairs_.size());
  const std::uint64_t indexMask = (std::uint64_t{1} << indexBits) - 1;
  for (std::size_t i = 0; i < pairKeys_.size(); ++i) pairScratch_[i] = nextPairs_[pairKeys_[i] & indexMask];
  nextPairs_.swap(pairScratch_);
}

void PhysicsWorld::gatherCandidates(Entry& en, std::uint64_t stamp) {
  en.near = en.bounds.expanded(kCandidateMargin);
  en.candidatesOf = stamp;
  const auto first = static_cast<std::uint32_t>(candidates_.size());
  grid_.query(en.near, [&](std::uint32_t s, const Bounds& b) {
    const Entry& st = entries_[s];
    candidates_.push_back({b, s, st.trigger, st.hears, st.serial});
    candidateShapes_.push_back(st.shape);
  });
  liveCandidates_ -= std::min<std::size_t>(liveCandidates_, en.candidateCount);
  en.firstCandidate = first;
  en.candidateCount = static_cast<std::uint32_t>(candidates_.size()) - first;
  liveCandidates_ += en.candidateCount;
}

void PhysicsWorld::considerPair(std::uint32_t a, std::uint32_t b) {
  const Entry& A = entries_[a];
  const Entry& B = entries_[b];
  if (!A.bounds.overlaps(B.bounds)) return;  // first: it needs nothing outside the entries
  if (!A.trigger && !B.trigger) return;
  if (A.object == B.object || sameBody(A, B) || B.gone) return;
  // Always the earlier side first: shapes that just touch may read differently the other way round,
  // and the order the grid meets them in must not decide.
  const std::uint8_t hears = A.hears | B.hears;
  if (A.serial < B.serial) {
    if (shapesOverlap(A.shape, B.shape)) nextPairs_.push_back({A.serial, B.serial, a, b, hears});
  } else if (shapesOverlap(B.shape, A.shape)) {
    nextPairs_.push_back({B.serial, A.serial, b, a, hears});
  }
}

void PhysicsWorld::considerStatic(std::uint32_t m, const Candidate& s, const WorldShape& shape) {
  // The rest of considerPair's tests (the caller checked bounds and triggers), cheapest first: a static
  // collider has no body, so it shares neither object nor body with a mover.
  const Entry& M = entries_[m];
  const bool moverFirst = M.serial < s.serial;
  if (!(moverFirst ? shapesOverlap(M.shape, shape) : shapesOverlap(shape, M.shape))) return;
  if (anyMarked() && gone(*entries_[s.entry].object)) return;
  const std::uint8_t hears = M.hears | s.hears;
  if (moverFirst) nextPairs_.push_back({M.serial, s.serial, m, s.entry, hears});
  else nextPairs_.push_back({s.serial, M.serial, s.entry, m, hears});
}

bool PhysicsWorld::sameBody(const Entry& a, const Entry& b) const {
  return !a.body.id().isNone() && a.body.id() == b.body.id();
}

bool PhysicsWorld::gone(const GameObject& o) const {
  if (!anyMarked()) return false;
  for (const GameObject* p = &o; p; p = p->parent())
    if (p->pendingDestroy()) return true;
  return false;
}

bool PhysicsWorld::wanted(const Entry& en, std::uint32_t mask, bool includeTriggers) {
  return (includeTriggers || !en.collider->trigger) && onLayer(*en.collider, mask);
}

bool PhysicsWorld::onLayer(const Collider& c, std::uint32_t mask) {
  const int l = c.gameObject().layer();
  return l >= 0 && l < 32 && ((mask >> l) & 1u) != 0;
}

// ---------------------------------------------------------------------------------------------------
// Trigger events

void PhysicsWorld::dispatch() {
  // The events are kept as places in the two pair lists, which no hook can change: both stay as they
  // are until the next step. A crowd standing together is thousands of stays a step, and a list of
  // small numbers is a tenth of the memory of copies of their pairs.
  exits_.clear();
  entered_.clear();
  stays_.clear();
  std::size_t i = 0, j = 0;
  while (i < pairs_.size() || j < nextPairs_.size()) {
    if (j == nextPairs_.size() || (i < pairs_.size() && pairs_[i] < nextPairs_[j])) {
      // Gone from the overlaps. A pair that ended because a side was disabled or destroyed ends silently.
      if (pairLive(pairs_[i])) exits_.push_back(static_cast<std::uint32_t>(i));
      ++i;
    } else if (i == pairs_.size() || nextPairs_[j] < pairs_[i]) {
      entered_.push_back(static_cast<std::uint32_t>(j++));
    } else {
      stays_.push_back(static_cast<std::uint32_t>(j++));
      ++i;
    }
  }
  pairs_.swap(nextPairs_);  // the ended pairs are in nextPairs_ now
  // Leaving one volume is told before entering the next, so a station stops before another starts.
  for (Event kind : {Event::Exit, Event::Entry, Event::Stay}) {
    const std::uint8_t hook = hookOf(kind);
    const std::vector<Pair>& from = kind == Event::Exit ? nextPairs_ : pairs_;
    const std::vector<std::uint32_t>& events = kind == Event::Exit ? exits_ : kind == Event::Entry ? entered_ : stays_;
    // A pair whose sides had nobody hearing this kind of event when it was found (an exit: at the
    // last step) has nothing to tell while no listener has been added since. Whatever else a hook
    // did meanwhile cannot give it one: the pair may only have ended, which tells nobody either.
    const std::uint64_t addsAtFind = kind == Event::Exit ? listenerAddsAtLastFind_ : listenerAddsAtFind_;
    for (std::size_t k = 0; k < events.size(); ++k) {
      const Pair& p = from[events[k]];
      if (!(p.hears & hook) && listenerAdds_ == addsAtFind) continue;
      deliver(p, kind);
    }
  }
}

std::uint8_t PhysicsWorld::hookOf(Event ev) {
  switch (ev) {
    case Event::Exit: return TriggerHook::kExit;
    case Event::Entry: return TriggerHook::kEntry;
    case Event::Stay: break;
  }
  return TriggerHook::kStay;
}

bool PhysicsWorld::pairLive(const Pair& p) const {
  const Entry& a = entries_[p.a];
  const Entry& b = entries_[p.b];
  return a.serial == p.serialA && b.serial == p.serialB && !gone(*a.object) && !gone(*b.object);
}

void PhysicsWorld::deliver(const Pair& p, Event ev) {
  // Only components overriding this event's hook are called: the others' hooks are empty.
  const std::uint8_t hook = hookOf(ev);
  // Any hook may end the pair (disable, deactivate, destroy) or grow the tables: asked again after
  // every call, and only then, since nothing else can change it meanwhile.
  if (!pairLive(p)) return;
  for (int side = 0; side < 2; ++side) {
    for (std::size_t i = 0;; ++i) {
      GameObject& self = *entries_[side == 0 ? p.a : p.b].object;
      if (self.triggerHearerCount(hook) == 0) break;
      const auto& comps = self.components();
      if (i >= comps.size()) break;
      Component* c = comps[i].get();
      if (!(c->type()->triggerHooks & hook)) continue;
      Collider& other = *entries_[side == 0 ? p.b : p.a].collider;
      switch (ev) {
        case Event::Exit: c->triggerExit(other); break;
        case Event::Entry: c->triggerEntry(other); break;
        case Event::Stay: c->triggerStay(other); break;
      }
      if (!pairLive(p)) return;
    }
  }
}

// ---------------------------------------------------------------------------------------------------
// Queries

int PhysicsWorld::sphereCastAll(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                                std::uint32_t layerMask, RaycastHit* buffer, int capacity, bool includeTriggers) {
  if (!buffer || capacity <= 0 || !finite(origin) || !(radius >= 0.0f) || !std::isfinite(radius)) return 0;
  float distance = maxDistance > 0.0f ? std::min(maxDistance, kMaxSweepDistance) : 0.0f;  // NaN gives 0
  const float dirLen = finite(direction) ? glm::length(direction) : 0.0f;
  const glm::vec3 dir = dirLen > 1e-9f ? direction / dirLen : glm::vec3(0.0f);
  if (dirLen <= 1e-9f) distance = 0.0f;
  const WorldShape probe = WorldShape::sphere(origin, radius);
  const glm::vec3 motion = dir * distance;
  const Bounds area = probe.bounds().merged(probe.bounds().translated(motion));

  castHits_.clear();
  auto consider = [&](const Entry& en, const WorldShape& shape) {
    if (!wanted(en, layerMask, includeTriggers)) return;
    if (!shape.bounds().overlaps(area) || gone(*en.object)) return;
    const Contact start = shapeContact(probe, shape);
    if (start.separation <= 0.0f) {
      castHits_.push_back({{en.collider, start.pointOnB, distance > 0.0f ? -dir : start.normal, 0.0f}, en.serial});
      return;
    }
    float t = 0.0f;
    Contact at;
    if (distance > 0.0f && sweepShape(probe, motion, shape, t, at))
      castHits_.push_back({{en.collider, at.pointOnB, at.normal, t * distance}, en.serial});
  };
  grid_.query(area, [&](std::uint32_t s) { consider(entries_[s], entries_[s].shape); });
  // A mover's shape is worked out from its transform, the dear part: only for those the filter keeps.
  for (std::uint32_t m : moving_)
    if (wanted(entries_[m], layerMask, includeTriggers)) consider(entries_[m], entries_[m].collider->worldShape());

  std::sort(castHits_.begin(), castHits_.end(), [](const CastHit& a, const CastHit& b) {
    return a.hit.distance != b.hit.distance ? a.hit.distance < b.hit.distance : a.serial < b.serial;
  });
  const int n = std::min(capacity, static_cast<int>(castHits_.size()));
  for (int k = 0; k < n; ++k) buffer[k] = castHits_[static_cast<std::size_t>(k)].hit;
  return n;
}

int PhysicsWorld::overlapSphere(const glm::vec3& center, float radius, std::uint32_t layerMask, Collider** out,
                                int capacity, bool includeTriggers) {
  if (!out || capacity <= 0 || !finite(center) || !(radius >= 0.0f) || !std::isfinite(radius)) return 0;
  const WorldShape probe = WorldShape::sphere(center, radius);
  const Bounds area = probe.bounds();
  overlapScratch_.clear();
  auto consider = [&](std::uint32_t e, const WorldShape& shape) {
    const Entry& en = entries_[e];
    if (!wanted(en, layerMask, includeTriggers)) return;
    if (!shape.bounds().overlaps(area) || gone(*en.object)) return;
    if (shapesOverlap(probe, shape)) overlapScratch_.push_back(e);
  };
  grid_.query(area, [&](std::uint32_t s) { consider(s, entries_[s].shape); });
  for (std::uint32_t m : moving_)
    if (wanted(entries_[m], layerMask, includeTriggers)) consider(m, entries_[m].collider->worldShape());
  std::sort(overlapScratch_.begin(), overlapScratch_.end(),
            [&](std::uint32_t a, std::uint32_t b) { return entries_[a].serial < entries_[b].serial; });
  const int n = std::min(capacity, static_cast<int>(overlapScratch_.size()));
  for (int k = 0; k < n; ++k) out[k] = entries_[overlapScratch_[static_cast<std::size_t>(k)]].collider;
  return n;
}

void PhysicsWorld::gatherSolids(const Bounds& area, const Collider& self, std::uint32_t mask, std::vector<Solid>& out) {
  out.clear();
  const GameObject* selfBody = bodyObjectOf(self);
  auto blocks = [&](const Entry& en) {
    if (en.collider == &self || en.collider->trigger || !onLayer(*en.collider, mask)) return false;
    if (selfBody) {
      const GameObject* body = en.kind == Kind::Unclassified ? bodyObjectOf(*en.collider) : en.body.get();
      if (body == selfBody) return false;
    }
    return !gone(*en.object);
  };
  grid_.query(area, [&](std::uint32_t s) {
    const Entry& en = entries_[s];
    if (blocks(en)) out.push_back({en.shape, en.collider});
  });
  for (std::uint32_t m : moving_) {
    const Entry& en = entries_[m];
    if (!blocks(en)) continue;
    const WorldShape shape = en.collider->worldShape();
    if (shape.bounds().overlaps(area)) out.push_back({shape, en.collider});
  }
}

}  // namespace bg
