/*
 * Holds a walker's request and reports the way left, while NavigationSystem does the walking.
 * setDestination only stores the point and raises a flag, which the system's frame step clears
 * when it takes the request up. Enabling and disabling put the agent on the system's list or take
 * it off.
 */
#include "platform/nav/NavMeshAgent.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/nav/NavigationSystem.h"

namespace bg {

BG_COMPONENT(NavMeshAgent, f) {
  f.field("speed", &NavMeshAgent::speed);
  f.field("acceleration", &NavMeshAgent::acceleration);
  f.field("radius", &NavMeshAgent::radius);
  f.field("height", &NavMeshAgent::height);
  f.field("stoppingDistance", &NavMeshAgent::stoppingDistance);
  f.field("updateRotation", &NavMeshAgent::updateRotation);
  f.field("angularSpeed", &NavMeshAgent::angularSpeed);
}

namespace {
// Customers ask for their buy place every frame: the same point again is no new request.
constexpr float kSameDestination = 1e-4f;
}  // namespace

void NavMeshAgent::setDestination(const glm::vec3& worldPoint) {
  // A NaN or infinite point is dropped whole, so the previous destination stays in force.
  if (!std::isfinite(worldPoint.x) || !std::isfinite(worldPoint.y) || !std::isfinite(worldPoint.z)) return;
  if (!hasDestination_ || glm::length(worldPoint - destination_) > kSameDestination) destinationChanged_ = true;
  destination_ = worldPoint;
  hasDestination_ = true;
}

float NavMeshAgent::remainingDistance() const {
  if (!hasDestination_) return 0.0f;
  // While a change is pending, remaining_ still measures the way to the old target.
  if (onMesh() && targetSet_ && !destinationChanged_) return remaining_;
  glm::vec3 d = destination_ - gameObject().position();
  d.y = 0.0f;
  return glm::length(d);
}

void NavMeshAgent::whenEnabled() {
  if (auto* nav = NavigationSystem::of(engine())) nav->switchOn(*this);
}

void NavMeshAgent::whenDisabled() {
  // Zeroed here because switchOff leaves the velocity as it was.
  velocity_ = glm::vec3(0.0f);
  if (auto* nav = NavigationSystem::of(engine())) nav->switchOff(*this);
}

}  // namespace bg
