// A walker on the level's navigation mesh: the customers' legs.
//
// The agent is "on" while the component is enabled (setEnabled): only then does it steer and move its
// object. Off, it keeps its destination but leaves the object alone, so a customer on its broom is
// carried by its own flight code. Steering happens in the per-frame phase of the frame order.
//
// Interim: until the navigation mesh exists this agent walks straight at its destination at `speed`;
// the interface below is the one the navigation layer keeps.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace bg {

class NavMeshAgent : public Component {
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

  /// Asks the agent to walk to `worldPoint` (the nearest reachable point of the mesh).
  void setDestination(const glm::vec3& worldPoint);
  /// The destination last asked for.
  const glm::vec3& destination() const { return destination_; }
  /// True once a destination has been asked for.
  bool hasDestination() const { return hasDestination_; }
  /// Distance left along the path to the destination, m.
  float remainingDistance() const;
  /// Current velocity, m/s (zero while off).
  const glm::vec3& velocity() const { return velocity_; }

  void everyFrame() override;
  void whenDisabled() override;

 private:
  glm::vec3 destination_{0.0f};
  glm::vec3 velocity_{0.0f};
  bool hasDestination_ = false;
};

}  // namespace bg
