// The mark of a component that moves its object by itself: a rigid body, a capsule mover, a navigation
// agent. Colliders on such an object, or under it, are tracked by the physics world every step; all
// other colliders are static: inserted into the broad phase once and never tested against each other.
//
// It is a plain mix-in so that a class can be a collider and a moving body at once (the capsule mover):
//
//   class NavigationAgent : public Component, public MovingBody { ... };
//
// Presence decides, not the enabled flag: a switched-off agent may still be moved by code. The world
// sees a body that arrives with its colliders or before them; a body added later to an object whose
// colliders are already in the world should be announced with PhysicsWorld::refresh(object).
#pragma once

namespace bg {

class MovingBody {
 protected:
  MovingBody() = default;
  ~MovingBody() = default;  // never deleted through this base: the component is
  MovingBody(const MovingBody&) = default;
  MovingBody& operator=(const MovingBody&) = default;
};

}  // namespace bg
