#include "frame/VfxManager.h"

#include "frame/Events.h"
#include "frame/PoolSystem.h"
#include "frame/UIManager.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/visual/ParticleEffect.h"
#include "platform/visual/UIParticleRenderer.h"

namespace bg {

BG_COMPONENT(VfxManager, f) { (void)f; }

namespace {
// Playing the UI renderer plays every effect it draws: the object's own and those below it.
void playAll(GameObject& o) {
  if (!o.activeInHierarchy()) return;
  if (auto* fx = o.get<ParticleEffect>()) fx->play();
  for (GameObject* c : o.children()) playAll(*c);
}
}  // namespace

void VfxManager::whenEnabled() {
  token_ = Events::SpawnVFXForUIEvent.subscribe(
      [this](std::string tag, glm::vec3 position, float scale) { SpawnVFXForUI(std::move(tag), position, scale); });
}

void VfxManager::whenDisabled() {
  Events::SpawnVFXForUIEvent.unsubscribe(token_);
  token_ = 0;
}

void VfxManager::SpawnVFXForUI(std::string tag, glm::vec3 position, float scaleOfVFX) {
  PoolSystem* pool = PoolSystem::instance.get();
  if (!pool) return;
  UIManager* ui = UIManager::Instance.get();
  GameObject* o = pool->SpawnFromPool(tag, ui ? &ui->gameObject() : nullptr);
  if (!o) return;
  o->setPosition(position);
  o->setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  UIParticleRenderer* renderer = o->get<UIParticleRenderer>();
  if (!renderer) renderer = o->add<UIParticleRenderer>();
  DisableAfterPlay(*o);
  renderer->scale = scaleOfVFX;
  // A child effect that finished first switched its own object off, and activating the pooled root
  // does not bring it back: without this a reused splash would show less than the first time.
  for (GameObject* child : o->children()) {
    if (!child->get<ParticleEffect>()) break;
    child->setActive(true);
  }
  playAll(*o);
}

void VfxManager::DisableAfterPlay(GameObject& o) {
  if (auto* fx = o.get<ParticleEffect>()) fx->stopAction = ParticleStopAction::Disable;
  for (GameObject* child : o.children()) {
    auto* fx = child->get<ParticleEffect>();
    if (!fx) break;
    fx->stopAction = ParticleStopAction::Disable;
  }
}

}  // namespace bg
