// A walker on the level's navigation mesh: the customers' legs.
//
// The agent is "on" while the component is enabled (setEnabled) on an active object: only then does it
// steer and move its object. Off, it keeps its destination but leaves the object alone, so a customer
// on its broom is carried by its own flight code. Switched on, it is put down at once on the nearest
// point of the mesh (the object moves there).
//
// The walking itself is done by NavigationSystem with DetourCrowd, in the per-frame phase of the frame
// order right after the components' everyFrame hooks (the crowd steps 15 times a second and agents
// move on smoothly between its steps): agents follow a path around obstacles, keep apart from each
// other, slow down on arrival and stop within `stoppingDistance` of the destination.
// The agent follows its object's world position: code that moves the object while the agent is on
// (or moves a parent) puts the agent where the object now stands.
//
// Limits: at most NavigationSystem::kMaxAgents agents walk at once; one switched on beyond that stands
// still (onMesh() false) until a place frees up. Without a navigation mesh (a scene without walkable
// ground) an agent stands still.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"
#include "platform/physics/MovingBody.h"

namespace bg {

class NavMeshAgent : public Component, public MovingBody {
 public:
  /// Top walking speed, m/s (level design).
  float speed = 3.5f;
  /// How fast the agent reaches its top speed, m/s² (level design).
  float acceleration = 8.0f;
  /// The agent's radius, m: how far it keeps from walls and other agents (level design).
  float radius = 0.5f;
  /// The agent's height, m (level design).
  float height = 2.0f;
  /// The agent stops this far from its destination, m (level design).
  float stoppingDistance = 0.0f;
  /// Turn the object to face where it walks (level design).
  bool updateRotation = true;
  /// How fast it turns to face where it walks, degrees/s (level design).
  float angularSpeed = 360.0f;

  /// Asks the agent to walk to `worldPoint` (the nearest reachable point of the mesh). Asking again for
  /// (nearly) the same point every frame costs nothing and keeps the path.
  void setDestination(const glm::vec3& worldPoint);
  /// The destination last asked for.
  const glm::vec3& destination() const { return destination_; }
  /// True once a destination has been asked for.
  bool hasDestination() const { return hasDestination_; }
  /// Distance left along the path to the destination, m (straight-line while off, or while a new path
  /// is being found).
  float remainingDistance() const;
  /// Current velocity, m/s (zero while off).
  const glm::vec3& velocity() const { return velocity_; }
  /// Walking on the mesh: on, placed, and holding one of the crowd's places.
  bool onMesh() const { return crowdIndex_ >= 0; }

  void whenEnabled() override;
  void whenDisabled() override;

 private:
  friend class NavigationSystem;
  glm::vec3 destination_{0.0f};
  glm::vec3 velocity_{0.0f};
  bool hasDestination_ = false;

  // Kept by NavigationSystem.
  int crowdIndex_ = -1;                  // place in the crowd, -1 while not walking
  std::uint32_t onSlot_ = UINT32_MAX;    // place in the system's list of agents that are on
  bool destinationChanged_ = false;      // to be handed to the crowd at the next frame step
  bool targetSet_ = false;               // the crowd holds a move target for `target_`
  bool arrived_ = false;                 // stopped at the target; the crowd's request was dropped
  glm::vec3 target_{0.0f};               // the destination as put on the mesh
  unsigned int targetPolygon_ = 0;       // the mesh polygon holding `target_`
  glm::vec3 placedAt_{0.0f};             // the object's world position as last written by the system
  glm::vec3 stepFrom_{0.0f};             // where the last crowd step (or placing) left the agent
  glm::vec3 drift_{0.0f};                // m/s the last step moved it by, carried on between steps
  bool facing_ = false;                  // turned to face `velocity_`, and left at `faced_` since
  glm::quat faced_{1.0f, 0.0f, 0.0f, 0.0f};  // the object's world rotation when it came to face it
  glm::vec3 wantFor_{0.0f};              // the velocity that `want_` faces (zero: none worked out yet)
  glm::quat want_{1.0f, 0.0f, 0.0f, 0.0f};   // the rotation facing `wantFor_`
  float remaining_ = 0.0f;               // path length left, as of the last crowd step
  float sentSpeed_ = -1.0f, sentAcceleration_ = -1.0f, sentRadius_ = -1.0f, sentHeight_ = -1.0f;
  bool sentAvoiding_ = false;            // the crowd samples avoidance for it (walking to a target)
};

}  // namespace bg
