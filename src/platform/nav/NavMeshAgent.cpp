#include "platform/nav/NavMeshAgent.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/ComponentRegistry.h"

namespace bg {

BG_COMPONENT(NavMeshAgent, f) {
  f.field("speed", &NavMeshAgent::speed);
  f.field("acceleration", &NavMeshAgent::acceleration);
  f.field("radius", &NavMeshAgent::radius);
  f.field("height", &NavMeshAgent::height);
  f.field("stoppingDistance", &NavMeshAgent::stoppingDistance);
}

void NavMeshAgent::setDestination(const glm::vec3& worldPoint) {
  destination_ = worldPoint;
  hasDestination_ = true;
}

float NavMeshAgent::remainingDistance() const {
  if (!hasDestination_) return 0.0f;
  glm::vec3 d = destination_ - gameObject().position();
  d.y = 0.0f;
  return glm::length(d);
}

void NavMeshAgent::everyFrame() {
  velocity_ = glm::vec3(0.0f);
  if (!hasDestination_) return;
  const float dt = engine().time().deltaTime;
  glm::vec3 pos = gameObject().position();
  glm::vec3 to = destination_ - pos;
  to.y = 0.0f;
  const float dist = glm::length(to);
  if (dist <= std::max(stoppingDistance, 1e-4f) || dt <= 0.0f) return;
  const float step = std::min(speed * dt, dist - stoppingDistance);
  if (step <= 0.0f) return;
  velocity_ = to / dist * (step / dt);
  gameObject().setPosition(pos + to / dist * step);
}

void NavMeshAgent::whenDisabled() { velocity_ = glm::vec3(0.0f); }

}  // namespace bg
