/*
 * Carries a capsule through nearby solids by adding up an offset from its starting shape. A move
 * gathers the solids once, pushes the capsule out of overlaps, then slides it, trying a step at
 * side contacts; each stage tests against that one gathered list. The object's position is written
 * once, at the end, so the stages must pass the offset along instead of reading the transform.
 * Flags and hits are reset first and filled as contacts are met.
 */
#include "platform/physics/CharacterMover.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/data/ComponentRegistry.h"

namespace bg {

BG_COMPONENT(CharacterMover, f) {
  f.field<glm::vec3>("center", &CharacterMover::center);
  f.field("radius", &CharacterMover::radius);
  f.field("height", &CharacterMover::height);
  f.field("stepOffset", &CharacterMover::stepOffset);
  f.field("skinWidth", &CharacterMover::skinWidth);
  f.field("slopeLimit", &CharacterMover::slopeLimit);
  f.field("collisionMask", &CharacterMover::collisionMask);
}

namespace {

// Four slides end any corner a level is made of (floor, wall, second wall, crease); more never changes
// where the character ends up by a visible amount.
constexpr int kSlideIterations = 4;
// Leaving one solid can press the capsule into another, so passes repeat until one pushes nothing,
// or this many have run.
constexpr int kPushOutIterations = 4;

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

WorldShape CharacterMover::worldShape() const { return capsuleShape(pose(), radius, height); }

void CharacterMover::whenEnabled() {
  // Must come first: it registers the collider, and until then world() is null.
  Collider::whenEnabled();
  // Colliders already enabled under this object were static until now.
  if (PhysicsWorld* w = world()) w->refresh(gameObject());
}

// Ground tilted by an angle has a unit normal whose y is that angle's cosine: a limit of 45
// degrees gives about 0.707.
float CharacterMover::walkableNormalY() const {
  return std::cos(glm::radians(std::clamp(slopeLimit, 0.0f, 90.0f)));
}

void CharacterMover::note(const Contact& c, Collider* collider) {
  const float walk = walkableNormalY();
  // At a limit of 90 degrees the cosine is about 0, so without the 1e-3 floor a vertical wall
  // would count as ground.
  if (c.normal.y > 1e-3f && c.normal.y >= walk) flags_ |= Below;
  else if (c.normal.y < -1e-3f && -c.normal.y >= walk) flags_ |= Above;
  else flags_ |= Sides;
  if (hitCount_ < kMaxHits) hits_[hitCount_++] = {collider, c.pointOnB, c.normal};
}

unsigned CharacterMover::move(const glm::vec3& displacement) {
  flags_ = None;
  hitCount_ = 0;
  PhysicsWorld* w = world();
  if (!w || !isActiveAndEnabled()) return None;
  // A NaN would poison the character's position for good: refuse the whole move.
  if (!finite(displacement)) return None;

  const WorldShape start = worldShape();
  // Skin and step lift take the sweeps outside the box the displacement spans; solids missed here
  // would not block them.
  const float reach = std::max(skinWidth, 0.0f) + std::max(stepOffset, 0.0f) + kSweepTolerance;
  const Bounds startBounds = start.bounds();
  w->gatherSolids(startBounds.merged(startBounds.translated(displacement)).expanded(reach), *this, collisionMask,
                  solids_);

  glm::vec3 offset(0.0f);
  depenetrate(start, offset);
  slide(start, displacement, offset);
  if (offset != glm::vec3(0.0f)) {
    GameObject& o = gameObject();
    o.setPosition(o.position() + offset);
  }
  return flags_;
}

void CharacterMover::depenetrate(const WorldShape& start, glm::vec3& offset) {
  for (int pass = 0; pass < kPushOutIterations; ++pass) {
    bool pushed = false;
    for (const auto& s : solids_) {
      // Tested at the offset so far, so each push sees those before it. A separation of -0.1 moves
      // the capsule 0.1 along the normal.
      const Contact c = shapeContact(start.translated(offset), s.shape);
      if (c.separation >= 0.0f) continue;
      offset += c.normal * -c.separation;
      note(c, s.collider);
      pushed = true;
    }
    if (!pushed) break;
  }
}

void CharacterMover::slide(const WorldShape& start, glm::vec3 remaining, glm::vec3& offset) {
  const float skin = std::max(skinWidth, 0.0f);
  const float walk = walkableNormalY();
  const bool goesUp = remaining.y > 0.0f;
  glm::vec3 lastNormal(0.0f);
  for (int i = 0; i < kSlideIterations; ++i) {
    if (glm::dot(remaining, remaining) < 1e-12f) break;
    // Sweeping the capsule grown by the skin keeps that gap to whatever it stops at.
    float t = 0.0f;
    Contact c;
    Collider* hit = nullptr;
    if (!sweep(start.translated(offset).inflated(skin), remaining, t, c, hit)) {
      offset += remaining;
      break;
    }
    // Stopped at t = 0.25 of 4 m, the capsule advances 1 m and keeps 3 m to redirect.
    offset += remaining * t;
    remaining *= 1.0f - t;
    note(c, hit);
    const bool side = !(std::abs(c.normal.y) > 1e-3f && std::abs(c.normal.y) >= walk);
    if (side && stepUp(start, remaining, c, offset)) break;

    // On a floor with normal (0, 1, 0), a rest of (1, -1, 0) becomes (1, 0, 0).
    remaining -= c.normal * glm::dot(remaining, c.normal);
    if (i > 0 && glm::dot(remaining, lastNormal) < 0.0f) {
      // Wedged between this surface and the last one: only their crease is left to follow.
      const glm::vec3 crease = glm::cross(lastNormal, c.normal);
      const float len2 = glm::dot(crease, crease);
      // Nearly parallel normals have no usable crease, so the motion ends instead of dividing by
      // almost zero.
      remaining = len2 > 1e-12f ? crease * (glm::dot(remaining, crease) / len2) : glm::vec3(0.0f);
    }
    lastNormal = c.normal;
    if (side && !goesUp && remaining.y > 0.0f) remaining.y = 0.0f;
  }
}

// Tries up, across and down on a trial offset; the caller's offset changes only after a walkable
// landing, so a failed step leaves the slide untouched.
bool CharacterMover::stepUp(const WorldShape& start, const glm::vec3& blocked, const Contact& contact,
                            glm::vec3& offset) {
  if (!(stepOffset > 0.0f)) return false;
  const float skin = std::max(skinWidth, 0.0f);
  const WorldShape here = start.translated(offset);
  const float foot = std::min(here.p0.y, here.p1.y) - here.radius;
  const float rise = contact.pointOnB.y - foot;
  // With the foot at 0 and a step offset of 0.3, a contact at 0.2 may be stepped on, one at 0.4
  // not.
  if (rise <= kSweepTolerance || rise > stepOffset) return false;
  const glm::vec3 across(blocked.x, 0.0f, blocked.z);
  if (glm::dot(across, across) < 1e-12f) return false;

  float t = 0.0f;
  Contact c;
  Collider* hit = nullptr;
  glm::vec3 trial = offset;
  float lift = stepOffset;
  // A low ceiling shortens the lift, and the sweep down uses the same shortened length, so a step
  // never ends below its start.
  if (sweep(start.translated(trial).inflated(skin), {0.0f, lift, 0.0f}, t, c, hit)) lift *= t;
  trial.y += lift;
  glm::vec3 go = across;
  if (sweep(start.translated(trial).inflated(skin), across, t, c, hit)) go *= t;
  if (glm::dot(go, go) < 1e-8f) return false;  // the ledge is a wall after all
  trial += go;
  // Land on the ledge: nothing within the lift below means there was no ledge, only a gap.
  if (!sweep(start.translated(trial).inflated(skin), {0.0f, -lift, 0.0f}, t, c, hit)) return false;
  if (!(c.normal.y > 1e-3f && c.normal.y >= walkableNormalY())) return false;
  trial.y -= lift * t;
  offset = trial;
  note(c, hit);
  return true;
}

bool CharacterMover::sweep(const WorldShape& shape, const glm::vec3& motion, float& t, Contact& c,
                           Collider*& hit) const {
  bool any = false;
  // Starts above 1, the whole motion, so a first hit is taken; on equal times the solid gathered
  // earlier wins.
  t = 2.0f;
  for (const auto& s : solids_) {
    float ts = 0.0f;
    Contact cs;
    if (sweepShape(shape, motion, s.shape, ts, cs) && ts < t) {
      t = ts;
      c = cs;
      hit = s.collider;
      any = true;
    }
  }
  return any;
}

}  // namespace bg
