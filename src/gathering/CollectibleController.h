// A tree, mushroom or flower that gives raw-material pieces when gathered. It never touches the
// inventory: each spawned piece counts itself when it reaches the player, so a gathering yields as many
// units as `woodenLogTransforms` has entries, of the material set in the piece template.
//
// Tree. The axe calls Collected once per swing through the trunk. A hit switches the trunk's "Tree" box
// off (so one swing counts once), spawns the logs, fires "Shake" and applies the next cut stage (blend
// shape 0, then 1, at weight 100). The first hit turns the trunk back on after 0.5 s; the second fells
// the tree: body and trunk colliders stay off and the regrowth of CollectibleRespawn begins.
// Scene setup: this object has the trunk box tagged "Tree"; this object or a parent has the tree's body
// capsule (never tagged "Tree", or a swing into it would count as a hit); a CollectibleRespawn and a
// skinned mesh with two blend shapes sit on this object or below it.
//
// Mushroom and flower. The probe begins CollectedMushroom / CollectedFlower on itself at every physics
// step in which the plant's starter is its first hit; the once-only gate `oneTime` lets one run work
// and ends the others at once. The run shakes the plant, spawns its pieces after 0.25 s, hides the plant
// and 0.1 s later switches the starter off and begins the regrowth.
// Scene setup: this object has the plant's mesh renderer and a CollectibleRespawn; its parent has the
// starter box tagged "MushroomAnimStarter" or "FlowerAnimStarter".
//
// Every piece appears at one point with a floating "+" sign that rises to a fixed world height and goes
// after 0.6 s; the pieces then scatter on their own.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/data/FieldTable.h"

namespace bg {

class Animator;
class SkinnedMesh;

class CollectibleController : public Component {
 public:
  /// The first skinned mesh on the resource or below it, found at the first frame (trees: cut stages).
  Ref<SkinnedMesh> skinnedMeshRenderer;
  /// The first animation controller on the resource or below it, found at the first frame.
  Ref<Animator> animator;
  /// Weight (0..100) written to the cut stage; a tree hit sets it to 100.
  float current = 0.0f;
  /// The number the trigger parameter "Shake" is known by.
  static const int Shake;
  /// Tree only: the blend shape the next hit sets.
  int blendShapeIndex = 0;
  /// The raw-material piece to spawn, a MaterialCollectedController (level design).
  TemplateRef instantiateMaterial;
  /// One piece is spawned per entry; the entries' positions play no part (level design).
  std::vector<ObjRef> woodenLogTransforms;
  /// Once-only gate of the mushroom and flower runs; opened again by the regrowth.
  bool oneTime = true;
  /// The floating "+" sign spawned with each piece (level design).
  TemplateRef UI_plus_sprite;

  void atFirstFrame() override;

  /// A tree hit: begins CollectedAnimation on this controller. No gate: each call is a hit.
  void Collected();
  /// The mushroom run, for the caller to begin on its own component.
  Routine CollectedMushroom();
  /// The flower run, for the caller to begin on its own component.
  Routine CollectedFlower();

  /// The pieces of one gathering, with their signs.
  void InstantiateWoodenLog();
  void InstantiateMushroom();
  void InstantiateFlower();

 private:
  Routine CollectedAnimation();
  /// The shared mushroom and flower run; `flower` picks the spawn.
  Routine CollectedPlant(bool flower);
  void spawnPieces(float pieceLift, float signLift, float signHeight);
};

}  // namespace bg
