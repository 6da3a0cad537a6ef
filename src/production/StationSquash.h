// A soft squash of a station's body as it takes an item: the listed parts flatten a little about the
// station's foot, spring back past their shape and settle within `duration`. Each part keeps its
// place and size from load as its rest, so items taken one after another never let it creep.
//
// The parts are visual objects only (never a collider's object), so the squash leaves physics and the
// navigation mesh alone; they are scaled about the origin of their parent, which stands on the ground.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/data/FieldTable.h"

namespace bg {

class GameObject;

class StationSquash : public Component {
 public:
  /// The parts that squash together (level design).
  std::vector<ObjRef> parts;
  /// Fraction of height lost at the deepest point (level design, 0..0.5).
  float amount = 0.1f;
  /// s from the take to rest (level design).
  float duration = 0.3f;

  void atLoad() override;
  void everyFrame() override;

  /// Starts (or restarts) the squash.
  void Squash();
  /// Squashes the station `station` belongs to: the squash on it or under it, when it has one.
  static void Poke(GameObject& station);
  /// Whether a squash is running.
  bool squashing() const { return left_ > 0.0f; }

 private:
  void apply(float squash);

  std::vector<glm::vec3> restPosition_, restScale_;
  float left_ = 0.0f;
};

}  // namespace bg
