// A bone pile, worked hit by hit while the player stays next to it.
//
// The probe begins CollectedBone on itself at every physics step in which the pile is its first hit;
// the gate `oneTime` lets one hit run at a time. A hit shakes the pile, 0.25 s later spawns its pieces
// at the player (they pop around the player and fly in like every raw piece) with a dust effect at
// `boneCreateTransform`, and takes one hit point; 0.2 s later the gate opens again for the next hit,
// unless the pile is down to one point or less. Then the pile is used up: its box goes off, its bones
// are hidden, and after 6 s it is back with 7 points. A pile of H points gives H - 1 hits (at least
// one), one every 0.45 s plus up to one physics step.
//
// Scene setup: this object has the box collider tagged "boneAnimStarter" that the probe finds.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/data/FieldTable.h"

namespace bg {

class BoneCollectibleController : public Component {
 public:
  /// The raw-material piece, a MaterialCollectedController (level design).
  TemplateRef instantiateMaterial;
  /// One piece per entry and hit; the entries' positions play no part (level design).
  std::vector<ObjRef> woodenLogTransforms;
  /// True while the pile accepts the next hit.
  bool oneTime = true;
  /// The floating "+" sign spawned with each piece (level design).
  TemplateRef UI_plus_sprite;
  /// Hit points (level design for the first pile; 7 after each regrowth).
  int health = 7;
  /// The visible bones of the pile (level design).
  std::vector<ObjRef> bonesLeft;
  /// The dust effect spawned once per hit (level design).
  TemplateRef particleTemplates;
  /// Where the dust effect appears (level design).
  ObjRef boneCreateTransform;

  /// One hit, for the caller to begin on its own component.
  Routine CollectedBone();
  /// The pieces and the dust of one hit.
  void InstantiateMushroom();
  /// The regrowth, begun on the pile.
  Routine RespawnBone();

 private:
  void showBones(bool on);
};

}  // namespace bg
