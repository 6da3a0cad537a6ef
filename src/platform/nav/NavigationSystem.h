// Navigation: the scene's navigation mesh and the crowd of agents walking on it.
//
// What it must do. When a scene has been built, and before any of its hooks run, make the mesh from the
// scene's walkable ground and its solid colliders, refusing a scene whose ground yields none; then, in
// frame phase 4 (after the components' everyFrame hooks), steer every agent that is on toward its
// destination with DetourCrowd and move its object there.
//
// What the mesh is made of (see docs/ENGINE.md). Walkable ground: the solid colliders on objects that
// carry a NavMeshSurface. Obstacles: every other solid collider, except those that move (a moving body
// on the object or a parent: the character, agents, rigid bodies). Inactive objects and disabled
// colliders count too: the mesh is made once per scene, so it already leaves room for everything the
// level can show later (the stations of areas not bought yet). Round colliders count as their boxes.
// The mesh is eroded by the largest agent the scene can hold: the NavMeshAgents placed in it and those
// of the templates that its components list as walkers (BG_WALKER_TEMPLATES, such as the customer
// templates of GM), or the agent defaults when there are none.
//
// Which scenes need a mesh. A scene with walkable ground, or with agents to size it for, gets one and
// is refused (SceneRefused, reported by the scene source with the file's name) when none comes out. A
// scene with neither has no mesh; an agent switched on there stands still. Scenes made in code (tests)
// get their mesh built from the objects as they stand at the first frame step that finds an agent on,
// or when rebuild() is called.
//
// Steps. The crowd steps at a fixed rate, kCrowdStep, not every frame: a step is most of the cost of
// navigation (finding each agent's next corners, the neighbour search, avoidance), and walkers at a few
// metres a second need no more than fifteen of them a second (a step carries a customer less than half
// its radius, too little to coast into another before the next step keeps them apart). Fifteen is also
// what a game at 30 frames a second has always got from the crowd, one step every other frame; at 60 it
// is every fourth frame. On the frames between, each agent coasts on at the rate it moved through the
// last step, which follows the mesh because the step did, so it moves smoothly every frame; the next
// step puts it back exactly where the crowd has it. Destinations are handed to the crowd, agents
// switched on are put down and objects moved by code are followed on every frame, steps or not.
//
// Data. Agents that are on sit in a list in the order they were switched on (removal swaps the last one
// in); each holds its crowd index, and the crowd index leads back to the agent. The crowd and its
// buffers are made once per mesh, so a frame step allocates nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Engine.h"
#include "platform/data/FieldTable.h"
#include "platform/nav/NavMesh.h"

class dtCrowd;
class dtNavMeshQuery;

namespace bg {

class NavMeshAgent;

class NavigationSystem : public EngineSystem {
 public:
  /// Agents that can walk at once (the crowd's places). Agents switched on beyond it stand still until
  /// a place frees up.
  static constexpr int kMaxAgents = 1024;
  /// The crowd looks this far (in agent radii) for neighbours to avoid and walls to keep off; it is also
  /// how far apart its agents push each other (DetourCrowd's separation), which sets how readily
  /// customers close in on a busy table, so the levels' pace depends on it (and on kSeparationWeight).
  static constexpr float kAvoidanceRangeRadii = 6.0f;
  /// How hard agents within that range push each other apart (DetourCrowd's separation weight). This
  /// range with this push keeps walking customers as far apart as twice the range with a push of 2 did,
  /// for three quarters of the cost of a step: a step's neighbours, walls and avoidance grow with range.
  static constexpr float kSeparationWeight = 3.0f;
  /// Game time between two steps of the crowd, s (see Steps above).
  static constexpr float kCrowdStep = 1.0f / 15.0f;
  /// An object found this far (m) from where the system last put it has been moved by code: the agent
  /// follows it.
  static constexpr float kMovedTolerance = 1e-3f;
  /// A new destination closer than this (m) to the current one keeps the current path.
  static constexpr float kRetargetDistance = 0.05f;
  /// Nearer than this (m) to its target, an agent with no stopping distance has arrived.
  static constexpr float kArrivalTolerance = 0.05f;

  explicit NavigationSystem(Engine& engine);
  ~NavigationSystem() override;
  NavigationSystem(const NavigationSystem&) = delete;
  NavigationSystem& operator=(const NavigationSystem&) = delete;

  /// The system of `engine` (nullptr only if navigation is not linked in).
  static NavigationSystem* of(Engine& engine);

  /// Calls `visit` for each template a component lists as walkers (see BG_WALKER_TEMPLATES).
  using TemplateVisitor = std::function<void(const Template&)>;
  using WalkerTemplates = std::function<void(const Component&, const TemplateVisitor&)>;
  /// Registers a component class whose templates carry agents that the mesh must fit. Call from a
  /// static registrar.
  static void registerWalkerTemplates(const ComponentType& type, WalkerTemplates list);

  /// Builds the mesh again from the scene's objects as they stand (scenes made in code). Returns why
  /// there is no mesh, or "" when there is one.
  std::string rebuild();
  /// What the mesh of the trees under `roots` is built from: their boxes and their agents' size.
  NavMeshInput meshInput(const std::vector<GameObject*>& roots) {
    bool hasAgents = false;
    return gather(roots, hasAgents);
  }
  /// The current mesh, or nullptr.
  const NavMesh* mesh() const { return mesh_.get(); }
  /// The point of the mesh nearest to `p` (m, world); false without a mesh.
  bool nearestPoint(const glm::vec3& p, glm::vec3& out) const;
  /// Longest path findPath returns, in polygons crossed and in corners.
  static constexpr int kMaxPathPolygons = 512;
  /// The corners of the shortest walkable way from `from` to the mesh point nearest `to` (m, world),
  /// the last corner being that point; `out` is cleared first and keeps its capacity, so a caller that
  /// reserved kMaxPathPolygons corners never allocates. False without a mesh or when no way is found
  /// (a partial way to the nearest reachable point still counts as found).
  bool findPath(const glm::vec3& from, const glm::vec3& to, std::vector<glm::vec3>& out) const;
  /// Agents that are on (walking, or waiting for a place in the crowd).
  std::size_t agentsOn() const { return on_.size(); }
  /// Agents holding a place in the crowd.
  int agentsWalking() const { return walking_; }

  void sceneBuilt(const std::vector<GameObject*>& roots) override;
  /// Keeps the mesh just built in the cache folder (NavMesh::keep).
  void sceneAccepted(const std::vector<GameObject*>& roots) override;
  void everyFrame(float dt) override;

 private:
  friend class NavMeshAgent;
  void switchOn(NavMeshAgent& a);
  void switchOff(NavMeshAgent& a);
  /// Gathers the boxes and agent sizes of the trees under `roots`; `hasAgents` tells whether any agent
  /// sized them.
  NavMeshInput gather(const std::vector<GameObject*>& roots, bool& hasAgents);
  /// Builds the mesh of `in` and makes it current with a fresh crowd (install); returns why there is
  /// none, or "" when there is one.
  std::string buildAndInstall(const NavMeshInput& in);
  /// Makes `mesh` current with `query` and `crowd` (made for it, or none without a mesh); every agent
  /// that is on is put down again.
  void install(std::unique_ptr<NavMesh> mesh, dtNavMeshQuery* query = nullptr, dtCrowd* crowd = nullptr);
  bool nearest(const glm::vec3& p, unsigned int& ref, glm::vec3& out) const;
  bool place(NavMeshAgent& a);
  void leaveCrowd(NavMeshAgent& a);
  void steer(NavMeshAgent& a);
  /// After a crowd step of `stepDt` s: moves the object to where the crowd put the agent.
  void follow(NavMeshAgent& a, float stepDt);
  /// Between steps: moves the object on at the rate of the last step.
  void coast(NavMeshAgent& a, float dt);
  void turn(NavMeshAgent& a, float dt);

  Engine& engine_;
  std::unique_ptr<NavMesh> mesh_;
  dtNavMeshQuery* query_ = nullptr;
  dtCrowd* crowd_ = nullptr;
  bool everBuilt_ = false;
  float sinceStep_ = 0.0f;  // s of game time since the crowd last stepped
  std::vector<NavMeshAgent*> on_;
  std::vector<NavMeshAgent*> byCrowdIndex_;
  int walking_ = 0;
};

namespace detail {
inline void visitTemplates(const TemplateRef& t, const NavigationSystem::TemplateVisitor& v) {
  if (t.get()) v(*t.get());
}
inline void visitTemplates(const std::vector<TemplateRef>& ts, const NavigationSystem::TemplateVisitor& v) {
  for (const auto& t : ts) visitTemplates(t, v);
}
template <class T, class M>
struct WalkerTemplatesRegistrar {
  explicit WalkerTemplatesRegistrar(M T::*member) {
    NavigationSystem::registerWalkerTemplates(
        componentType<T>(), [member](const Component& c, const NavigationSystem::TemplateVisitor& v) {
          visitTemplates(static_cast<const T&>(c).*member, v);
        });
  }
};
}  // namespace detail

#define BG_WALKER_CAT2(a, b) a##b
#define BG_WALKER_CAT(a, b) BG_WALKER_CAT2(a, b)
/// Declares that the templates in field `member` (a TemplateRef or a vector of them) of component class
/// T carry navigation agents the scene's mesh must fit; at namespace scope in T's source file:
/// `BG_WALKER_TEMPLATES(GM, customers);`
#define BG_WALKER_TEMPLATES(T, member)                                                     \
  static const ::bg::detail::WalkerTemplatesRegistrar<T, decltype(T::member)> BG_WALKER_CAT( \
      bgWalkers_, __LINE__){&T::member}

}  // namespace bg
