#include "platform/nav/NavigationSystem.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include <glm/gtc/constants.hpp>

#include "platform/core/GameObject.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MovingBody.h"

namespace bg {

namespace {

const bool kRegistered = [] {
  Engine::registerSystem(SystemSlot::Navigation, [](Engine& e) { return std::make_unique<NavigationSystem>(e); });
  return true;
}();

// Search nodes of the system's own queries: enough for a path across a whole island.
constexpr int kQueryNodes = 2048;
// The first search box for a nearest point (half extents, m); it grows fourfold until it finds one.
constexpr float kNearSearchHalfWidth = 2.0f;
constexpr float kNearSearchHalfHeight = 4.0f;
// Below this speed (m/s) an agent keeps its facing: a standing agent must not spin on avoidance jitter.
constexpr float kTurnMinSpeed = 0.1f;
// Steering quality: one shared setting, the "medium" adaptive sampling of DetourCrowd (a quarter of the
// cost of the finest, and no visible difference at customer speeds).
constexpr unsigned char kAvoidanceSetting = 0;

struct WalkerEntry {
  const ComponentType* type;
  NavigationSystem::WalkerTemplates list;
};
std::vector<WalkerEntry>& walkerRegistry() {
  static std::vector<WalkerEntry> r;
  return r;
}

NavBox boxOf(const WorldShape& s) {
  NavBox b;
  b.center = s.center;
  if (s.kind == ShapeKind::Box) {
    b.axes = s.axes;
    b.half = s.half;
    return b;
  }
  const glm::vec3 core = s.p1 - s.p0;
  const float len = glm::length(core);
  b.half = glm::vec3(s.radius);
  if (len > 1e-6f) {
    const glm::vec3 a = core / len;
    const glm::vec3 hint = std::abs(a.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    const glm::vec3 u = glm::normalize(glm::cross(hint, a));
    b.axes = glm::mat3(a, glm::cross(a, u), u);
    b.half.x += len * 0.5f;
  }
  return b;
}

float clampFinite(float v, float lo, float hi, float fallback) {
  return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

// `avoiding`: whether the agent samples its own velocity around its neighbours. Only one walking to a
// target does: standing (no target, or arrived) it wants no velocity at all, and sampling would only
// pick the least bad way of standing still; others keep off it by their own avoidance, and the crowd's
// overlap pass still pushes it aside.
dtCrowdAgentParams crowdParams(const NavMeshAgent& a, bool avoiding) {
  dtCrowdAgentParams p{};
  p.radius = clampFinite(a.radius, NavMesh::kMinAgentRadius, NavMesh::kMaxAgentRadius, 0.5f);
  p.height = clampFinite(a.height, NavMesh::kMinAgentHeight, NavMesh::kMaxAgentHeight, 2.0f);
  p.maxSpeed = clampFinite(a.speed, 0.0f, 1000.0f, 0.0f);
  p.maxAcceleration = clampFinite(a.acceleration, 0.0f, 10000.0f, 0.0f);
  p.collisionQueryRange = p.radius * NavigationSystem::kAvoidanceRangeRadii;
  p.pathOptimizationRange = p.radius * 30.0f;
  p.separationWeight = NavigationSystem::kSeparationWeight;
  // No visibility shortcuts (DT_CROWD_OPTIMIZE_VIS): they cost a ray cast along the mesh for every
  // agent at every step, and on these levels' few, large polygons they never found a shorter way (the
  // player bot's runs through the three levels came out the same without them). The topology pass
  // still mends a path that a detour around others has left crooked.
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;
  if (avoiding) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
  p.obstacleAvoidanceType = kAvoidanceSetting;
  p.queryFilterType = 0;
  return p;
}

glm::vec3 toVec(const float* v) { return {v[0], v[1], v[2]}; }

// To the bit: a zero's sign still reaches a rotation worked out from it.
bool sameBits(const glm::vec3& a, const glm::vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// glm::slerp(x, y, t), step for step, for a turn whose dot(x, y) and half angle acos(min(1, |dot|))
// the caller has already worked out: the arc cosine is not taken twice. Where glm takes it, the
// cosine it takes it of is |dot| <= 1, so the two agree to the bit.
glm::quat slerpOver(const glm::quat& x, const glm::quat& y, float t, float dot, float half) {
  glm::quat z = y;
  float cosTheta = dot;
  if (cosTheta < 0.0f) {
    z = -y;
    cosTheta = -cosTheta;
  }
  if (cosTheta > 1.0f - glm::epsilon<float>())
    return glm::quat(glm::mix(x.w, z.w, t), glm::mix(x.x, z.x, t), glm::mix(x.y, z.y, t), glm::mix(x.z, z.z, t));
  return (std::sin((1.0f - t) * half) * x + std::sin(t * half) * z) / std::sin(half);
}

// DetourCrowd makes the cells of its neighbour grid three times the agent radius it is given, and each
// agent's neighbour search spans its whole range (kAvoidanceRangeRadii): at the mesh's radius that is
// five cells by five, most of them empty. Given a third of the range instead, a search spans three by
// three and finds the same neighbours. The crowd uses the radius only otherwise to put agents down on
// the mesh, and ours are put down on it already (place()).
float neighbourGridRadius(float agentRadius) { return agentRadius * NavigationSystem::kAvoidanceRangeRadii / 3.0f; }

// Detour's init of a crowd and of a query allocates and fills their own buffers and only keeps the
// mesh's address: `nav` need not hold its tile yet. False when memory runs out.
bool setUpCrowd(dtNavMesh* nav, float agentRadius, dtNavMeshQuery*& query, dtCrowd*& crowd) {
  query = dtAllocNavMeshQuery();
  crowd = dtAllocCrowd();
  if (!query || dtStatusFailed(query->init(nav, kQueryNodes)) || !crowd ||
      !crowd->init(NavigationSystem::kMaxAgents, neighbourGridRadius(agentRadius), nav))
    return false;
  dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(kAvoidanceSetting);
  avoid.adaptiveDivs = 5;
  avoid.adaptiveRings = 2;
  avoid.adaptiveDepth = 1;
  crowd->setObstacleAvoidanceParams(kAvoidanceSetting, &avoid);
  return true;
}

}  // namespace

void NavigationSystem::registerWalkerTemplates(const ComponentType& type, WalkerTemplates list) {
  walkerRegistry().push_back({&type, std::move(list)});
}

NavigationSystem::NavigationSystem(Engine& engine) : engine_(engine) {
  on_.reserve(kMaxAgents);
  byCrowdIndex_.assign(kMaxAgents, nullptr);
}

NavigationSystem::~NavigationSystem() {
  // The crowd and the query point into the mesh: they go first. Agents are not touched, the engine
  // may already have let them go.
  dtFreeCrowd(crowd_);
  dtFreeNavMeshQuery(query_);
}

NavigationSystem* NavigationSystem::of(Engine& engine) { return engine.system<NavigationSystem>(); }

// ---------------------------------------------------------------------------------------------------
// The mesh

NavMeshInput NavigationSystem::gather(const std::vector<GameObject*>& roots, bool& hasAgents) {
  NavMeshInput in;
  float radius = 0.0f, height = 0.0f;
  hasAgents = false;
  auto sizeBy = [&](const NavMeshAgent& a) {
    hasAgents = true;
    radius = std::max(radius, a.radius);
    height = std::max(height, a.height);
  };
  std::vector<const Template*> seen;
  auto visit = [&](const Template& t) {
    if (std::find(seen.begin(), seen.end(), &t) != seen.end()) return;
    seen.push_back(&t);
    GameObject* clone = t.build(engine_);  // staged: no hook runs
    if (!clone) return;
    std::function<void(GameObject&)> look = [&](GameObject& o) {
      if (auto* a = o.get<NavMeshAgent>()) sizeBy(*a);
      for (auto* ch : o.children()) look(*ch);
    };
    look(*clone);
    engine_.destroyImmediate(clone);
  };
  std::function<void(GameObject&, bool)> walk = [&](GameObject& o, bool moving) {
    if (o.pendingDestroy()) return;
    moving = moving || o.get<MovingBody>() != nullptr;
    const bool ground = o.get<NavMeshSurface>() != nullptr;
    for (const auto& c : o.components()) {
      if (auto* a = dynamic_cast<const NavMeshAgent*>(c.get())) sizeBy(*a);
      if (auto* col = dynamic_cast<const Collider*>(c.get()); col && !col->trigger && !moving)
        (ground ? in.ground : in.obstacles).push_back(boxOf(col->worldShape()));
      for (const auto& w : walkerRegistry())
        if (c->type() == w.type) w.list(*c, visit);
    }
    for (auto* ch : o.children()) walk(*ch, moving);
  };
  for (auto* r : roots) walk(*r, false);
  const NavMeshAgent defaults;
  in.agentRadius = hasAgents ? radius : defaults.radius;
  in.agentHeight = hasAgents ? height : defaults.height;
  return in;
}

void NavigationSystem::sceneBuilt(const std::vector<GameObject*>& roots) {
  everBuilt_ = true;
  bool hasAgents = false;
  const NavMeshInput in = gather(roots, hasAgents);
  if (in.ground.empty() && !hasAgents) {
    install(nullptr);
    return;
  }
  if (engine_.checkOnly) {
    // No agent walks here: the crowd (a few megabytes to set up) is left out, and with it the queries;
    // the mesh stays for sceneAccepted to keep.
    NavMesh::Result r = NavMesh::build(in);
    install(nullptr);
    mesh_ = std::move(r.mesh);
    if (!mesh_) throw SceneRefused(r.error);
    return;
  }
  const std::string error = buildAndInstall(in);
  if (!mesh_) throw SceneRefused(error);
}

// Only a scene that every system has taken leaves its mesh in the cache: a refused one is not built
// again from it.
void NavigationSystem::sceneAccepted(const std::vector<GameObject*>& /*roots*/) {
  if (mesh_) mesh_->keep();
}

std::string NavigationSystem::rebuild() {
  everBuilt_ = true;
  bool hasAgents = false;
  const std::string error = buildAndInstall(gather(engine_.roots(), hasAgents));
  if (mesh_) mesh_->keep();  // no scene check stands between this build and play
  return error;
}

// Setting up the crowd is mostly touching fresh memory, every place's corridor, which takes a good
// part of what a cached mesh takes to load and is on the way to the first frame; it needs only the
// mesh's address, so it is done on a thread while the mesh is built or read into that address.
std::string NavigationSystem::buildAndInstall(const NavMeshInput& in) {
  struct Pending {  // what is not handed over yet; the crowd and the query go before the mesh
    dtNavMesh* nav = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    ~Pending() {
      dtFreeCrowd(crowd);
      dtFreeNavMeshQuery(query);
      dtFreeNavMesh(nav);
    }
  } p;
  p.nav = dtAllocNavMesh();
  if (!p.nav) throw std::bad_alloc();
  bool ready = false;
  NavMesh::Result r;
  {
    const float radius = in.agentRadius;
    auto setUp = [&p, &ready, radius] { ready = setUpCrowd(p.nav, radius, p.query, p.crowd); };
    std::jthread helper;  // joined on the way out of this block, whatever the build does
    try {
      helper = std::jthread(setUp);
    } catch (const std::system_error&) {
      setUp();  // no thread to spare
    }
    r = NavMesh::build(in, p.nav);
  }
  if (!r.mesh) {
    install(nullptr);
    return r.error;
  }
  p.nav = nullptr;  // the mesh's now
  if (!ready) {
    dtFreeCrowd(std::exchange(p.crowd, nullptr));
    dtFreeNavMeshQuery(std::exchange(p.query, nullptr));
    throw std::bad_alloc();
  }
  install(std::move(r.mesh), std::exchange(p.query, nullptr), std::exchange(p.crowd, nullptr));
  return {};
}

void NavigationSystem::install(std::unique_ptr<NavMesh> mesh, dtNavMeshQuery* query, dtCrowd* crowd) {
  for (auto* a : on_) {
    a->crowdIndex_ = -1;
    a->targetSet_ = false;
    a->arrived_ = false;
    a->destinationChanged_ = a->hasDestination_;
  }
  std::fill(byCrowdIndex_.begin(), byCrowdIndex_.end(), nullptr);
  walking_ = 0;
  sinceStep_ = 0.0f;
  dtFreeCrowd(crowd_);
  crowd_ = nullptr;
  dtFreeNavMeshQuery(query_);
  query_ = nullptr;
  mesh_ = std::move(mesh);
  query_ = query;
  crowd_ = crowd;
}

bool NavigationSystem::nearest(const glm::vec3& p, unsigned int& ref, glm::vec3& out) const {
  if (!query_ || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  const dtQueryFilter filter;
  // Grow the search box until it finds a polygon; the last one reaches every corner of the mesh.
  const glm::vec3 reach = glm::max(glm::abs(p - mesh_->boundsMin()), glm::abs(p - mesh_->boundsMax())) + 1.0f;
  glm::vec3 ext(kNearSearchHalfWidth, kNearSearchHalfHeight, kNearSearchHalfWidth);
  for (;;) {
    const bool last = glm::all(glm::greaterThanEqual(ext, reach));
    ext = glm::min(ext, reach);
    dtPolyRef found = 0;
    float pt[3];
    if (dtStatusSucceed(query_->findNearestPoly(&p.x, &ext.x, &filter, &found, pt)) && found) {
      ref = found;
      out = toVec(pt);
      return true;
    }
    if (last) return false;
    ext *= 4.0f;
  }
}

bool NavigationSystem::findPath(const glm::vec3& from, const glm::vec3& to, std::vector<glm::vec3>& out) const {
  out.clear();
  dtPolyRef startRef = 0, endRef = 0;
  glm::vec3 start, end;
  if (!nearest(from, startRef, start) || !nearest(to, endRef, end)) return false;
  const dtQueryFilter filter;
  dtPolyRef polys[kMaxPathPolygons];
  int polyCount = 0;
  if (dtStatusFailed(query_->findPath(startRef, endRef, &start.x, &end.x, &filter, polys, &polyCount,
                                      kMaxPathPolygons)) ||
      polyCount == 0)
    return false;
  // A partial path ends in the last polygon reached: aim at the point of it nearest the goal.
  if (polys[polyCount - 1] != endRef)
    query_->closestPointOnPoly(polys[polyCount - 1], &end.x, &end.x, nullptr);
  float corners[kMaxPathPolygons * 3];
  int cornerCount = 0;
  if (dtStatusFailed(query_->findStraightPath(&start.x, &end.x, polys, polyCount, corners, nullptr, nullptr,
                                              &cornerCount, kMaxPathPolygons)))
    return false;
  for (int i = 0; i < cornerCount; ++i) out.push_back(toVec(corners + 3 * i));
  return !out.empty();
}

bool NavigationSystem::nearestPoint(const glm::vec3& p, glm::vec3& out) const {
  unsigned int ref = 0;
  return nearest(p, ref, out);
}

// ---------------------------------------------------------------------------------------------------
// Agents

void NavigationSystem::switchOn(NavMeshAgent& a) {
  if (a.onSlot_ != UINT32_MAX) return;
  a.onSlot_ = static_cast<std::uint32_t>(on_.size());
  on_.push_back(&a);
  a.destinationChanged_ = a.hasDestination_;
  if (mesh_) place(a);
}

void NavigationSystem::switchOff(NavMeshAgent& a) {
  if (a.onSlot_ == UINT32_MAX) return;
  leaveCrowd(a);
  const std::uint32_t slot = a.onSlot_;
  on_[slot] = on_.back();
  on_[slot]->onSlot_ = slot;
  on_.pop_back();
  a.onSlot_ = UINT32_MAX;
}

bool NavigationSystem::place(NavMeshAgent& a) {
  if (!crowd_ || walking_ >= kMaxAgents) return false;
  GameObject& o = a.gameObject();
  unsigned int ref = 0;
  glm::vec3 at;
  if (!nearest(o.position(), ref, at)) return false;
  const dtCrowdAgentParams p = crowdParams(a, false);
  const int idx = crowd_->addAgent(&at.x, &p);
  if (idx < 0) return false;
  a.crowdIndex_ = idx;
  byCrowdIndex_[static_cast<std::size_t>(idx)] = &a;
  ++walking_;
  a.sentSpeed_ = a.speed;
  a.sentAcceleration_ = a.acceleration;
  a.sentRadius_ = a.radius;
  a.sentHeight_ = a.height;
  a.sentAvoiding_ = false;
  o.setPosition(at);
  a.placedAt_ = o.position();
  a.stepFrom_ = at;
  a.drift_ = glm::vec3(0.0f);
  a.targetSet_ = false;
  a.arrived_ = false;
  a.destinationChanged_ = a.hasDestination_;
  a.velocity_ = glm::vec3(0.0f);
  a.facing_ = false;
  return true;
}

void NavigationSystem::leaveCrowd(NavMeshAgent& a) {
  if (a.crowdIndex_ >= 0 && crowd_) {
    crowd_->removeAgent(a.crowdIndex_);
    byCrowdIndex_[static_cast<std::size_t>(a.crowdIndex_)] = nullptr;
    --walking_;
  }
  a.crowdIndex_ = -1;
  a.targetSet_ = false;
  a.arrived_ = false;
  a.destinationChanged_ = a.hasDestination_;
}

void NavigationSystem::steer(NavMeshAgent& a) {
  if (a.crowdIndex_ < 0) {
    if (!place(a)) return;
  } else if (glm::length(a.gameObject().position() - a.placedAt_) > kMovedTolerance) {
    // Moved by code (or with a parent): walk on from where the object now stands.
    leaveCrowd(a);
    if (!place(a)) return;
  }
  const int idx = a.crowdIndex_;
  bool request = false;
  if (a.destinationChanged_) {
    a.destinationChanged_ = false;
    unsigned int ref = 0;
    glm::vec3 t;
    if (nearest(a.destination_, ref, t) && (!a.targetSet_ || glm::length(t - a.target_) > kRetargetDistance)) {
      a.target_ = t;
      a.targetPolygon_ = ref;
      request = true;
    }
  } else if (a.arrived_) {
    // Pushed off its spot by the others: go back to it.
    const dtCrowdAgent* ag = crowd_->getAgent(idx);
    glm::vec3 off = a.target_ - toVec(ag->npos);
    off.y = 0.0f;
    request = glm::length(off) > std::max(a.stoppingDistance, 0.0f) + ag->params.radius;
  }
  if (request) {
    crowd_->requestMoveTarget(idx, a.targetPolygon_, &a.target_.x);
    a.targetSet_ = true;
    a.arrived_ = false;
    // Until the crowd's next step has a path for it, the way left is the straight line.
    a.remaining_ = glm::length(a.target_ - a.gameObject().position());
  }
  const bool avoiding = a.targetSet_ && !a.arrived_;
  if (a.speed != a.sentSpeed_ || a.acceleration != a.sentAcceleration_ || a.radius != a.sentRadius_ ||
      a.height != a.sentHeight_ || avoiding != a.sentAvoiding_) {
    const dtCrowdAgentParams p = crowdParams(a, avoiding);
    crowd_->updateAgentParameters(idx, &p);
    a.sentSpeed_ = a.speed;
    a.sentAcceleration_ = a.acceleration;
    a.sentRadius_ = a.radius;
    a.sentHeight_ = a.height;
    a.sentAvoiding_ = avoiding;
  }
}

void NavigationSystem::follow(NavMeshAgent& a, float stepDt) {
  const dtCrowdAgent* ag = crowd_->getAgent(a.crowdIndex_);
  GameObject& o = a.gameObject();
  const glm::vec3 pos = toVec(ag->npos);
  o.setPosition(pos);
  a.placedAt_ = o.position();
  if (const glm::vec3 v = toVec(ag->vel); v != a.velocity_) {
    a.velocity_ = v;
    a.facing_ = false;
  }
  a.drift_ = (pos - a.stepFrom_) / stepDt;
  a.stepFrom_ = pos;

  // Path length left: along the corners the crowd steers by, then straight on when they do not yet
  // reach the end of the path.
  if (!a.targetSet_) {
    a.remaining_ = 0.0f;
  } else if (a.arrived_ || ag->targetState != DT_CROWDAGENT_TARGET_VALID || ag->ncorners == 0) {
    a.remaining_ = glm::length(a.target_ - pos);
  } else {
    float d = 0.0f;
    glm::vec3 prev = pos;
    for (int i = 0; i < ag->ncorners; ++i) {
      const glm::vec3 c = toVec(&ag->cornerVerts[i * 3]);
      d += glm::length(c - prev);
      prev = c;
    }
    if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) d += glm::length(a.target_ - prev);
    a.remaining_ = d;
  }
  if (a.targetSet_ && !a.arrived_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
      a.remaining_ <= std::max(a.stoppingDistance, kArrivalTolerance)) {
    crowd_->resetMoveTarget(a.crowdIndex_);
    a.arrived_ = true;
  }
  // Arrived, it stands: coasting on would carry it past its spot until the next step.
  if (a.arrived_) a.drift_ = glm::vec3(0.0f);
}

void NavigationSystem::coast(NavMeshAgent& a, float dt) {
  if (a.drift_ == glm::vec3(0.0f)) return;
  GameObject& o = a.gameObject();
  o.setPosition(a.placedAt_ + a.drift_ * dt);
  a.placedAt_ = o.position();
}

void NavigationSystem::turn(NavMeshAgent& a, float dt) {
  if (!a.updateRotation) return;
  GameObject& o = a.gameObject();
  const glm::quat now = o.rotation();
  // Already facing the way it walks, and neither that way nor the object turned since: the sums below
  // would come out the same as when it got there (a frame between two steps, mostly).
  if (a.facing_ && now == a.faced_) return;
  const glm::vec3 flat(a.velocity_.x, 0.0f, a.velocity_.z);
  const float speed = glm::length(flat);
  if (speed <= kTurnMinSpeed) return;
  // The way it walks changes only at a crowd step, but turning there takes several frames.
  if (!sameBits(a.velocity_, a.wantFor_)) {
    a.want_ = lookRotation(flat / speed);
    a.wantFor_ = a.velocity_;
  }
  const glm::quat want = a.want_;
  const float cosine = glm::dot(now, want);
  const float half = std::acos(std::min(1.0f, std::abs(cosine)));
  const float angle = 2.0f * half;
  const float step = glm::radians(clampFinite(a.angularSpeed, 0.0f, 1e6f, 0.0f)) * dt;
  if (angle > 1e-5f) o.setRotation(angle <= step ? want : slerpOver(now, want, step / angle, cosine, half));
  a.facing_ = angle <= step;
  a.faced_ = o.rotation();
}

void NavigationSystem::everyFrame(float dt) {
  if (on_.empty()) return;
  if (!everBuilt_) rebuild();
  if (!crowd_) return;
  for (std::size_t i = 0; i < on_.size(); ++i) steer(*on_[i]);
  if (!(dt > 0.0f)) return;
  sinceStep_ += dt;
  // Within a microsecond counts as there: sixty frames of 1/60 s make fifteen steps, not fourteen.
  const bool step = sinceStep_ + 1e-6f >= kCrowdStep;
  if (step) crowd_->update(sinceStep_, nullptr);
  for (std::size_t i = 0; i < on_.size(); ++i) {
    NavMeshAgent& a = *on_[i];
    if (a.crowdIndex_ < 0) continue;
    if (step) {
      follow(a, sinceStep_);
    } else {
      coast(a, dt);
    }
    turn(a, dt);
  }
  if (step) sinceStep_ = 0.0f;
}

}  // namespace bg
