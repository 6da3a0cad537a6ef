#include "player/PlayerMovement.h"

#include <algorithm>

#include "frame/SavedKeys.h"
#include "frame/TagManager.h"
#include "platform/audio/Sound.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/CharacterMover.h"
#include "platform/services/PreferenceStore.h"
#include "platform/ui/Joystick.h"
#include "player/CameraController.h"

namespace bg {

BG_COMPONENT(PlayerMovement, f) {
  f.field("gravity", &PlayerMovement::gravity);
  f.field("speed", &PlayerMovement::speed);
  f.field("_rotationFactorPerFrame", &PlayerMovement::_rotationFactorPerFrame);
  f.field("collectedMaterialTargetTransform", &PlayerMovement::collectedMaterialTargetTransform);
  f.field("leftHand", &PlayerMovement::leftHand);
  f.method("SpeedUpdated", &PlayerMovement::SpeedUpdated);
}

void PlayerMovement::atLoad() {
  // One look over the scene at load; the stick does not come and go during a level.
  Joystick* stick = nullptr;
  engine().forEachObject([&stick](GameObject& o) {
    if (!stick) stick = o.get<Joystick>();
  });
  _joystick = Ref<Joystick>(stick);
  anim = Ref<Animator>(gameObject().getInChildren<Animator>(true));
  _characterController = Ref<CharacterMover>(gameObject().get<CharacterMover>());

  if (PreferenceStore* prefs = engine().prefs()) {
    if (!prefs->hasKey(SavedKeys::UpgradeSpeed)) {
      prefs->setFloat(SavedKeys::UpgradeSpeed, 0.0f);
      upgrade_speed = 0.0f;
    } else {
      upgrade_speed = prefs->getFloat(SavedKeys::UpgradeSpeed);
    }
  }
}

void PlayerMovement::atFirstFrame() {
  if (CameraController* rig = CameraController::instance.get()) rig->player = ObjRef(&gameObject());
}

void PlayerMovement::everyFrame() { PlayerMovementHandler(); }

void PlayerMovement::PlayerMovementHandler() {
  const float dt = engine().time().deltaTime;
  const glm::vec2 axes = engine().input().axes();
  const float h = axes.x;
  const float v = axes.y;
  _direction = glm::vec3(0.0f, 0.0f, 1.0f) * v + glm::vec3(1.0f, 0.0f, 0.0f) * h;

  if (glm::dot(_direction, _direction) < kZeroSqr) {
    setWalking(false);
  } else {
    setWalking(true);
    HandleRotation(_direction);
    pace(glm::length(_direction) * (speed + upgrade_speed) * dt);
  }

  _direction.y = _direction.y - gravity * dt;
  if (CharacterMover* mover = _characterController.get()) mover->move(_direction * ((speed + upgrade_speed) * dt));
}

void PlayerMovement::SpeedUpdated() {
  if (PreferenceStore* prefs = engine().prefs()) upgrade_speed = prefs->getFloat(SavedKeys::UpgradeSpeed);
}

void PlayerMovement::HandleRotation(glm::vec3 currentMovement) {
  const glm::vec3 flat(currentMovement.x, 0.0f, currentMovement.z);
  if (glm::dot(flat, flat) < kZeroSqr) return;  // straight up or down has no heading to turn to
  GameObject& o = gameObject();
  const glm::quat target = lookRotation(flat);
  const float t = std::clamp(_rotationFactorPerFrame * engine().time().deltaTime, 0.0f, 1.0f);
  o.setRotation(glm::slerp(o.rotation(), target, t));
}

void PlayerMovement::ShootingRotationHandler(glm::vec3 target) {
  GameObject& o = gameObject();
  const glm::vec3 d = target - o.position();
  if (glm::dot(d, d) < kZeroSqr) return;
  const glm::vec3 flat(d.x, 0.0f, d.z);
  if (glm::dot(flat, flat) < kZeroSqr) return;  // right above or below: no heading
  const float t = std::clamp(engine().time().deltaTime * kShootingTurnRate, 0.0f, 1.0f);
  o.setRotation(glm::slerp(o.rotation(), lookRotation(flat), t));
}

void PlayerMovement::pace(float metres) {
  // Paced by ground covered, not by time: a faster (upgraded) character steps faster, a light push
  // of the stick steps slowly.
  sinceStep_ += metres;
  if (sinceStep_ < kPace) return;
  sinceStep_ -= kPace;
  Sound::Play(clip::footstep);
}

void PlayerMovement::setWalking(bool on) {
  // The first step of a walk comes after half a pace, as the foot that leaves comes down.
  if (on && !walking_) sinceStep_ = kPace * 0.5f;
  walking_ = on;
  static const int walkingId = Animator::stringToHash(TagManager::WALKING_BOOL_ANIM);
  if (Animator* a = anim.get()) a->setBool(walkingId, on);
}

}  // namespace bg
