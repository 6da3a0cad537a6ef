#include "player/CameraController.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/services/VirtualCamera.h"

namespace bg {

Ref<CameraController> CameraController::instance;

BG_COMPONENT(CameraController, f) {
  f.field("player", &CameraController::player);
  f.field("smoothing", &CameraController::smoothing);
  f.field("traning1Show", &CameraController::traning1Show);
  f.field("traning2Show", &CameraController::traning2Show);
  f.field("traning3Show", &CameraController::traning3Show);
  f.method("Traning1Kamera", &CameraController::Traning1Kamera);
  f.method("Traning2Kamera", &CameraController::Traning2Kamera);
  f.method("Traning3Kamera", &CameraController::Traning3Kamera);
}

BG_CLEAR_ON_TEARDOWN(CameraController::instance);

void CameraController::atLoad() { instance = Ref<CameraController>(this); }

void CameraController::everyFrame() {
  const GameObject* target = player.get();
  if (!target) return;
  GameObject& rig = gameObject();
  rig.setPosition(SmoothDamp(rig.position(), target->position(), velocity, smoothing, engine().time().deltaTime));
}

glm::vec3 CameraController::SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity,
                                       float smoothTime, float dt) {
  if (!(dt > 0.0f)) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * dt;
  // A cheap, accurate stand-in for exp(-x) over the range a frame can give.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const glm::vec3 change = current - target;
  const glm::vec3 temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  glm::vec3 out = target + (change + temp) * decay;
  // The closed form steps past the target when it comes in fast (a rig chasing a character that has
  // just stopped); the player must see it arrive, so it lands on the target and stops there. Being on
  // the target already counts too: in floats the rig can reach it with speed left over.
  if (glm::dot(target - current, out - target) >= 0.0f) {
    out = target;
    velocity = glm::vec3(0.0f);
  }
  return out;
}

void CameraController::Traning1Kamera() { begin(Traning1KameraGecis()); }
void CameraController::Traning2Kamera() { begin(Traning2KameraGecis()); }
void CameraController::Traning3Kamera() { begin(Traning3KameraGecis()); }

Routine CameraController::Traning1KameraGecis() { return show(traning1Show, 3.0); }
Routine CameraController::Traning2KameraGecis() { return show(traning2Show, 4.5); }
Routine CameraController::Traning3KameraGecis() { return show(traning3Show, 3.0); }

Routine CameraController::show(Ref<VirtualCamera> view, double duration) {
  if (VirtualCamera* v = view.get()) v->priority = kShowPriority;
  co_await seconds(duration);
  if (VirtualCamera* v = view.get()) v->priority = kRestPriority;
}

}  // namespace bg
