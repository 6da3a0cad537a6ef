// The regrowth of a gathered tree, mushroom or flower, on the same object as its CollectibleController.
// The controller begins the routine on this component when the resource is used up; `respawnTime`
// seconds later the regrowth undoes exactly what the gathering switched off and plays a scale shake.
// The regrowth stops if this object is deactivated, and the resource then stays used up until the
// routine is begun again (RespawnForTree and RespawnStartForMushroomTpye are there for scene events).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace bg {

class CollectibleController;
class SkinnedMesh;

class CollectibleRespawn : public Component {
 public:
  /// s from the moment the resource is used up until it is back (level design).
  float respawnTime = 10.0f;
  /// Found at the first frame on this object.
  Ref<CollectibleController> collectibleController;
  /// The first skinned mesh on this object or below it, found at the first frame (trees).
  Ref<SkinnedMesh> skinnedMeshRenderer;

  void atFirstFrame() override;

  /// Tree regrowth: body and trunk on, cut stages cleared, a shake.
  Routine RespawnStartedForTree();
  /// Mushroom and flower regrowth: plant shown, a shake, gate and starter open.
  Routine RespawnStartedForMushroom();
  /// Begin the corresponding regrowth on this component.
  void RespawnForTree();
  void RespawnStartForMushroomTpye();
};

}  // namespace bg
