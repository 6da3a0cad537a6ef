#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>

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

// A stable radix sort on the key, eleven bits at a time, skipping the digits that all keys share (most
// of them: a level spans few cells), so sorting the movers' cells costs a few passes over them.
template <class Item>
void sortByKey(std::vector<Item>& items, std::vector<Item>& scratch) {
  constexpr int kBits = 11;
  constexpr std::size_t kBuckets = std::size_t{1} << kBits;
  if (items.size() < 2) return;
  scratch.resize(items.size());
  std::array<std::uint32_t, kBuckets> count;
  for (int shift = 0; shift < 64; shift += kBits) {
    count.fill(0);
    for (const Item& it : items) ++count[(it.key >> shift) & (kBuckets - 1)];
    if (count[(items[0].key >> shift) & (kBuckets - 1)] == items.size()) continue;
    std::uint32_t at = 0;
    for (auto& c : count) at += std::exchange(c, at);
    for (const Item& it : items) scratch[count[(it.key >> shift) & (kBuckets - 1)]++] = it;
    items.swap(scratch);
  }
}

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
  refresh(b.gameObject());
}

void PhysicsWorld::removeBody(Rigidbody& b, bool refreshColliders) {
  if (b.world_ != this) return;
  Rigidbody* last = bodies_.back();
  bodies_[b.bodyIndex_] = last;
  last->bodyIndex_ = b.bodyIndex_;
  bodies_.pop_back();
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

void PhysicsWorld::componentDestroyed(Component& c) {
  if (auto* col = dynamic_cast<Collider*>(&c)) removeCollider(*col);
  // The dying body is still listed on its object now; its colliders are classified at the next step.
  if (dynamic_cast<MovingBody*>(&c)) refresh(c.gameObject());
}

// ---------------------------------------------------------------------------------------------------
// The step

void PhysicsWorld::physicsStep(float dt) {
  classifyPending();
  integrateBodies(dt);
  pushBodiesOutOfSolids();
  refreshMoving();
  findPairs();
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
    return;
  }
  removeFromMoving(e);
  en.kind = Kind::Static;
  en.trigger = en.collider->trigger;
  en.shape = en.collider->worldShape();
  en.bounds = en.shape.bounds();
  grid_.insert(e, en.bounds);
}

void PhysicsWorld::integrateBodies(float dt) {
  for (Rigidbody* b : bodies_) b->integrate(dt);
}

void PhysicsWorld::pushBodiesOutOfSolids() {
  for (std::size_t i = 0; i < moving_.size(); ++i) {
    const Entry& en = entries_[moving_[i]];
    Rigidbody* rb = en.rigidbody;
    if (!rb || rb->isKinematic || en.collider->trigger) continue;
    WorldShape shape = en.collider->worldShape();
    for (int pass = 0; pass < kBodyPushIterations; ++pass) {
      const Bounds area = shape.bounds();
      Contact deepest;
      deepest.separation = 0.0f;
      bool found = false;
      std::uint64_t deepestSerial = 0;
      forSolidStaticsNear(en, area, [&](std::uint32_t s, const WorldShape& solid) {
        const Contact c = shapeContact(shape, solid);
        if (c.separation > deepest.separation) return;
        // Equally deep contacts go to the earlier collider, so the grid's order never moves a body.
        const Entry& st = entries_[s];
        if ((c.separation < deepest.separation || (found && st.serial < deepestSerial)) &&
            !gone(st.collider->gameObject())) {
          deepest = c;
          deepestSerial = st.serial;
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
    }
  }
}

template <class F>
void PhysicsWorld::forSolidStaticsNear(const Entry& en, const Bounds& area, F&& visit) const {
  if (en.candidatesOf == grid_.version() && en.near.contains(area)) {
    for (std::uint32_t i = en.firstCandidate, end = i + en.candidateCount; i != end; ++i) {
      const Candidate& c = candidates_[i];
      if (!c.trigger && c.bounds.overlaps(area)) visit(c.entry, candidateShapes_[i]);
    }
    return;
  }
  grid_.query(area, [&](std::uint32_t s) {
    if (!entries_[s].trigger) visit(s, entries_[s].shape);
  });
}

void PhysicsWorld::refreshMoving() {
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
  const std::uint64_t version = grid_.version();
  for (std::uint32_t e : moving_) {
    Entry& en = entries_[e];
    en.shape = en.collider->worldShape();
    en.bounds = en.shape.bounds();
    en.gone = gone(en.collider->gameObject());
    en.trigger = en.collider->trigger;
    if (en.candidatesOf == version && en.near.contains(en.bounds)) continue;
    en.near = en.bounds.expanded(kCandidateMargin);
    en.candidatesOf = version;
    const auto first = static_cast<std::uint32_t>(candidates_.size());
    grid_.query(en.near, [&](std::uint32_t s, const Bounds& b) {
      candidates_.push_back({b, s, entries_[s].trigger, entries_[s].serial});
      candidateShapes_.push_back(entries_[s].shape);
    });
    liveCandidates_ -= std::min<std::size_t>(liveCandidates_, en.candidateCount);
    en.firstCandidate = first;
    en.candidateCount = static_cast<std::uint32_t>(candidates_.size()) - first;
    liveCandidates_ += en.candidateCount;
  }
}

void PhysicsWorld::findPairs() {
  nextPairs_.clear();
  cellItems_.clear();
  largeMoving_.clear();
  for (std::uint32_t e : moving_) {
    Entry& en = entries_[e];
    en.large = false;
    if (en.gone) continue;
    for (std::uint32_t i = en.firstCandidate, end = i + en.candidateCount; i != end; ++i) {
      const Candidate& c = candidates_[i];
      if ((en.trigger || c.trigger) && c.bounds.overlaps(en.bounds)) considerStatic(e, c, candidateShapes_[i]);
    }
    const StaticGrid::CellRange r = StaticGrid::rangeOf(en.bounds);
    if (r.count() > StaticGrid::kMaxCellsPerItem) {
      en.large = true;
      largeMoving_.push_back(e);
      continue;
    }
    for (int x = r.lo.x; x <= r.hi.x; ++x)
      for (int y = r.lo.y; y <= r.hi.y; ++y)
        for (int z = r.lo.z; z <= r.hi.z; ++z) cellItems_.push_back({StaticGrid::key(x, y, z), e});
  }

  sortByKey(cellItems_, cellScratch_);
  for (std::size_t i = 0; i < cellItems_.size();) {
    std::size_t j = i;
    while (j < cellItems_.size() && cellItems_[j].key == cellItems_[i].key) ++j;
    for (std::size_t p = i; p < j; ++p) {
      for (std::size_t q = p + 1; q < j; ++q) {
        const Entry& a = entries_[cellItems_[p].entry];
        const Entry& b = entries_[cellItems_[q].entry];
        if (!a.bounds.overlaps(b.bounds)) continue;
        // Entries sharing several cells meet in each: test them only in the cell of their overlap's corner.
        const glm::vec3 lo = glm::max(a.bounds.min, b.bounds.min);
        if (StaticGrid::key(StaticGrid::cellOf(lo.x), StaticGrid::cellOf(lo.y), StaticGrid::cellOf(lo.z)) !=
            cellItems_[i].key)
          continue;
        considerPair(cellItems_[p].entry, cellItems_[q].entry);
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

  std::sort(nextPairs_.begin(), nextPairs_.end());
  nextPairs_.erase(std::unique(nextPairs_.begin(), nextPairs_.end()), nextPairs_.end());
}

void PhysicsWorld::considerPair(std::uint32_t a, std::uint32_t b) {
  const Entry& A = entries_[a];
  const Entry& B = entries_[b];
  if (!A.bounds.overlaps(B.bounds)) return;  // first: it needs nothing outside the entries
  if (!A.collider->trigger && !B.collider->trigger) return;
  if (&A.collider->gameObject() == &B.collider->gameObject() || sameBody(A, B)) return;
  if (B.kind == Kind::Static ? gone(B.collider->gameObject()) : B.gone) return;
  // Always the earlier side first: shapes that just touch may read differently the other way round,
  // and the order the grid meets them in must not decide.
  if (A.serial < B.serial) {
    if (shapesOverlap(A.shape, B.shape)) nextPairs_.push_back({A.serial, B.serial, a, b});
  } else if (shapesOverlap(B.shape, A.shape)) {
    nextPairs_.push_back({B.serial, A.serial, b, a});
  }
}

void PhysicsWorld::considerStatic(std::uint32_t m, const Candidate& s, const WorldShape& shape) {
  // The rest of considerPair's tests (the caller checked bounds and triggers), cheapest first: a static
  // collider has no body, so it shares neither object nor body with a mover.
  const Entry& M = entries_[m];
  const bool moverFirst = M.serial < s.serial;
  if (!(moverFirst ? shapesOverlap(M.shape, shape) : shapesOverlap(shape, M.shape))) return;
  if (gone(entries_[s.entry].collider->gameObject())) return;
  if (moverFirst) nextPairs_.push_back({M.serial, s.serial, m, s.entry});
  else nextPairs_.push_back({s.serial, M.serial, s.entry, m});
}

bool PhysicsWorld::sameBody(const Entry& a, const Entry& b) const {
  return !a.body.id().isNone() && a.body.id() == b.body.id();
}

bool PhysicsWorld::gone(const GameObject& o) {
  for (const GameObject* p = &o; p; p = p->parent())
    if (p->pendingDestroy()) return true;
  return false;
}

bool PhysicsWorld::onLayer(const Collider& c, std::uint32_t mask) {
  const int l = c.gameObject().layer();
  return l >= 0 && l < 32 && ((mask >> l) & 1u) != 0;
}

// ---------------------------------------------------------------------------------------------------
// Trigger events

void PhysicsWorld::dispatch() {
  events_.clear();
  std::size_t i = 0, j = 0;
  while (i < pairs_.size() || j < nextPairs_.size()) {
    if (j == nextPairs_.size() || (i < pairs_.size() && pairs_[i] < nextPairs_[j])) {
      // Gone from the overlaps. A pair that ended because a side was disabled or destroyed ends silently.
      if (pairLive(pairs_[i])) events_.push_back({pairs_[i], Event::Exit});
      ++i;
    } else if (i == pairs_.size() || nextPairs_[j] < pairs_[i]) {
      events_.push_back({nextPairs_[j++], Event::Entry});
    } else {
      events_.push_back({nextPairs_[j++], Event::Stay});
      ++i;
    }
  }
  pairs_.swap(nextPairs_);
  // Leaving one volume is told before entering the next, so a station stops before another starts.
  for (Event kind : {Event::Exit, Event::Entry, Event::Stay})
    for (std::size_t k = 0; k < events_.size(); ++k)
      if (events_[k].second == kind) deliver(events_[k].first, kind);
}

bool PhysicsWorld::pairLive(const Pair& p) const {
  const Entry& a = entries_[p.a];
  const Entry& b = entries_[p.b];
  return a.serial == p.serialA && b.serial == p.serialB && !gone(a.collider->gameObject()) &&
         !gone(b.collider->gameObject());
}

void PhysicsWorld::deliver(const Pair& p, Event ev) {
  for (int side = 0; side < 2; ++side) {
    for (std::size_t i = 0;; ++i) {
      // Any hook may have ended the pair (disabled, deactivated, destroyed) or grown the tables.
      if (!pairLive(p)) return;
      GameObject& self = entries_[side == 0 ? p.a : p.b].collider->gameObject();
      Collider& other = *entries_[side == 0 ? p.b : p.a].collider;
      const auto& comps = self.components();
      if (i >= comps.size()) break;
      Component* c = comps[i].get();
      switch (ev) {
        case Event::Exit: c->triggerExit(other); break;
        case Event::Entry: c->triggerEntry(other); break;
        case Event::Stay: c->triggerStay(other); break;
      }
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
    if ((!includeTriggers && en.collider->trigger) || !onLayer(*en.collider, layerMask)) return;
    if (!shape.bounds().overlaps(area) || gone(en.collider->gameObject())) return;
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
  for (std::uint32_t m : moving_) consider(entries_[m], entries_[m].collider->worldShape());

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
    if ((!includeTriggers && en.collider->trigger) || !onLayer(*en.collider, layerMask)) return;
    if (!shape.bounds().overlaps(area) || gone(en.collider->gameObject())) return;
    if (shapesOverlap(probe, shape)) overlapScratch_.push_back(e);
  };
  grid_.query(area, [&](std::uint32_t s) { consider(s, entries_[s].shape); });
  for (std::uint32_t m : moving_) consider(m, entries_[m].collider->worldShape());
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
    return !gone(en.collider->gameObject());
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
