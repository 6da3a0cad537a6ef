// A yard to walk crowds across, shared by the tests and the benchmarks: a floor the navigation mesh is
// baked from, rocks to walk round, and agents that turn back on arrival.
#pragma once

#include <vector>

#include "platform/core/Engine.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/physics/BoxCollider.h"

namespace bg::test {

/// A walkable floor `width` x `depth` (m) centred on the origin, its top at y = 0.
inline GameObject* navFloor(Engine& engine, float width, float depth) {
  GameObject* g = engine.create("Ground");
  g->add<NavMeshSurface>();
  auto* floor = g->add<BoxCollider>();
  floor->center = {0, -0.5f, 0};
  floor->size = {width, 1, depth};
  return g;
}

/// A 2 m rock centred at `at` (world, m).
inline GameObject* navRock(Engine& engine, glm::vec3 at) {
  GameObject* rock = engine.create("Rock");
  rock->setPosition(at);
  rock->add<BoxCollider>()->size = {2, 2, 2};
  return rock;
}

/// Sends each agent within half a metre of its destination to that point mirrored through the origin.
inline void turnBackArrived(const std::vector<NavMeshAgent*>& agents) {
  for (auto* a : agents)
    if (a->remainingDistance() < 0.5f) a->setDestination({-a->destination().x, 0, -a->destination().z});
}

}  // namespace bg::test
