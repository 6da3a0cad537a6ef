// Shows pooled particle effects on the HUD when SpawnVFXForUIEvent is raised (the splash where a coin
// reaches the money label), and arranges for each effect to switch its object off when it has finished,
// which hands it back to its pool.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace bg {

class GameObject;

class VfxManager : public Component {
 public:
  void whenEnabled() override;
  void whenDisabled() override;

  /// Takes an object under `tag` from the pool (parent: UIManager's object), places it at `position`
  /// with no rotation, and plays it through its UI particle renderer at `scaleOfVFX` canvas units per
  /// metre; nothing is shown when the pool has nothing to give.
  void SpawnVFXForUI(std::string tag, glm::vec3 position, float scaleOfVFX);

  /// Makes the object's own effect, and those of its direct children up to the first child without
  /// one, disable their objects when they stop.
  static void DisableAfterPlay(GameObject& o);

 private:
  Event<std::string, glm::vec3, float>::Token token_ = 0;
};

}  // namespace bg
