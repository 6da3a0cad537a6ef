// The flight of one item between the player and a machine, a table or a pile. It sits on the templates
// of every item that visibly travels (raw pieces thrown into grinders, ground ingredients, the cauldron's
// log, single-material pieces, table potions); the caller clones the template, takes this component and
// calls one of the three journeys:
//   MaterialGoestToMachine  an arc into a machine while spinning, then a short sink and shrink, gone
//   MaterialGoesOnTable     the same arc without spin; the item stays where it lands
//   MoneyStartGoingUp       from a pile: pop up with growth and tumble, pause, dive into the player
// Flights are only for the eye: they never touch an inventory, a machine count or money, and never call
// back. Whoever launches an item has already counted it.
//
// The arc turns around a centre one metre below the midpoint of start and end (see Helper), so it bulges
// upward. All durations are seconds of scaled frame time; each loop advances by the frame time and the
// step that reaches the duration lands exactly on the end value.
//
// The template is expected to carry a rigid body and a box collider (removed by the machine journey, so
// the item triggers nothing on its way) and, for the pile journey, a first child whose rotation is the
// visible tumble.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace bg {

class Engine;
class Template;

class MaterialDroppedMovement : public Component {
 public:
  /// Euler angles (degrees) the machine-bound spin turns toward; drawn at every machine-bound launch.
  glm::vec3 rotPos{0.0f};

  /// Arcs the item into a machine at `targetPos` (world, m) in 0.6 s with a spin, then sinks it 0.5 m
  /// and destroys it. Its rigid body and box collider go at once.
  void MaterialGoestToMachine(glm::vec3 targetPos);
  /// Arcs the item onto a table spot at `targetPos` (world, m) in 0.5 s; it stays there.
  void MaterialGoesOnTable(glm::vec3 targetPos);
  /// The pile-to-player journey (about 0.75 s in all), for the caller to begin on its own component.
  /// Ends early, leaving the item be, when the item or the player goes away.
  Routine MoneyStartGoingUp(ObjRef player);

  /// Clones `item` at `from` (world, m, identity rotation) and sends it into a machine at `to`. A clone
  /// without this component cannot fly and is removed at once. Returns the clone, or nullptr.
  static GameObject* LaunchIntoMachine(Engine& engine, const Template& item, glm::vec3 from, glm::vec3 to);

 private:
  Routine MovetoPointWithRising(ObjRef changePositionObject, glm::vec3 jumpPoint, float duration);
  Routine MovetoPointWithRisingGoToTable(ObjRef changePositionObject, glm::vec3 jumpPoint, float duration);
  /// The rising flight of `changePositionObject` to `jumpPoint` over `duration` s; sinks and destroys the
  /// item on arrival when `sinkOnArrival`. Ends early when the object goes away.
  Routine FlyOnArc(ObjRef changePositionObject, glm::vec3 jumpPoint, float duration, bool sinkOnArrival);
  Routine RotateObject(float duration);
  Routine MaterialGoDownAndDestroy();
};

}  // namespace bg
