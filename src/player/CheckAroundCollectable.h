// The gathering probe on the character: at every physics step it sweeps a sphere of radius 1.25 from
// one metre above the character toward world +Z (the fixed axis, not the facing) over `maxDistance`,
// and what it finds first decides the tool in hand, the swing animation and which gathering begins.
//
//   nothing                 staff in hand, every tool away, "kazmaAnim" off
//   "TreeAnimStarter"       axe in hand; the axe's own trigger cuts the tree (AxeController)
//   "MushroomAnimStarter"   sickle in hand; the mushroom's run begins on this probe
//   "FlowerAnimStarter"     sickle in hand; the flower's run begins on this probe
//   "boneAnimStarter"       axe in hand; the pile's hit begins on this probe
// Any hit at all, tagged or not, turns "kazmaAnim" on. Only the first (nearest) hit counts.
//
// The runs belong to this component, so they go on when the character walks away and stop with the
// character. A run is begun at every step the plant or pile is the first hit; the resource's gate lets
// one work at a time, and a closed gate is checked here first so that standing beside a resource makes
// no garbage. The probe keeps no state between steps except the tools' visibility.
//
// Level design: the starters are colliders on `layerMask` (triggers are reported), and nothing else of
// the world should be on those layers, or the character swings at it.
#pragma once

#include <array>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/RaycastHit.h"

namespace bg {

class Animator;

class CheckAroundCollectable : public Component {
 public:
  /// Layers the sweep can hit (level design).
  LayerMask layerMask = LayerMask::none();
  /// Length of the sweep, m (level design).
  float maxDistance = 1.0f;
  /// The staff held while not gathering (level design).
  ObjRef stick;
  /// The axe, with AxeController and its trigger volume (level design).
  ObjRef axe;
  /// The sickle for mushrooms and flowers (level design).
  ObjRef sickle;
  /// The net for bees; shown by PlayerBeeCatcher, hidden here (level design).
  ObjRef butterflyCatcher;

  static constexpr float kRadius = 1.25f;  ///< m
  static constexpr int kMaxHits = 5;

  void physicsStep() override;

  /// One probe step.
  void CheckRayForTree2();

 private:
  Animator* findAnimator();
  static void show(const ObjRef& o, bool on);
  std::array<RaycastHit, kMaxHits> hits_{};
  Ref<Animator> animator_;  // the first animation controller on the character or below it
};

}  // namespace bg
