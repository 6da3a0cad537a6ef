/*
 * Hooks the visual registry into the engine and sorts components by type into two list policies.
 * Renderers and particle effects go through the slot-indexed helpers, cameras and lights through
 * the order-keeping ones, which scan the list. The camera list feeds mainCamera, whose pick tween
 * hands to the event system.
 */
#include "platform/visual/VisualRegistry.h"

#include <cassert>

#include "platform/ui/EventSystem.h"
#include "platform/core/GameObject.h"
#include "platform/visual/Camera.h"
#include "platform/visual/Light.h"
#include "platform/visual/LineRenderer.h"
#include "platform/visual/MeshRenderer.h"
#include "platform/visual/ParticleEffect.h"
#include "platform/visual/SpriteRenderer.h"

namespace bg {

namespace {
// Initializing this constant is what runs the registration; its value is not read.
const bool registered = [] {
  Engine::registerSystem(SystemSlot::Visuals, [](Engine& e) { return std::make_unique<VisualRegistry>(e); });
  return true;
}();
}  // namespace

VisualRegistry& VisualRegistry::of(Engine& engine) {
  // The slot registered above holds it: read straight, not searched for by type among the systems
  // (renderers ask whenever they come and go, the camera director every frame).
  auto* r = static_cast<VisualRegistry*>(engine.systemIn(SystemSlot::Visuals));
  // With NDEBUG defined this check disappears and the static_cast above is unchecked, so the slot
  // must hold a VisualRegistry.
  assert(r && r == engine.system<VisualRegistry>() && "the visual registry is created with every engine");
  return *r;
}

void VisualRegistry::add(MeshRenderer* c) { addTo(meshes_, c); }
void VisualRegistry::remove(MeshRenderer* c) { removeFrom(meshes_, c); }
void VisualRegistry::add(SpriteRenderer* c) { addTo(sprites_, c); }
void VisualRegistry::remove(SpriteRenderer* c) { removeFrom(sprites_, c); }
void VisualRegistry::add(LineRenderer* c) { addTo(lines_, c); }
void VisualRegistry::remove(LineRenderer* c) { removeFrom(lines_, c); }
void VisualRegistry::add(ParticleEffect* c) { addTo(particles_, c); }
void VisualRegistry::remove(ParticleEffect* c) { removeFrom(particles_, c); }
void VisualRegistry::add(Camera* c) { addOrdered(cameras_, c); }
void VisualRegistry::remove(Camera* c) { removeOrdered(cameras_, c); }
void VisualRegistry::add(Light* c) { addOrdered(lights_, c); }
void VisualRegistry::remove(Light* c) { removeOrdered(lights_, c); }

Camera* VisualRegistry::mainCamera() const {
  // With A, B and C live in that order and B and C tagged, B wins; with none tagged the fallback
  // is A.
  for (Camera* c : cameras_)
    if (c->gameObject().compareTag("MainCamera")) return c;
  return cameras_.empty() ? nullptr : cameras_.front();
}

void VisualRegistry::tween(float) {
  EventSystem* es = EventSystem::of(engine_);
  if (!es) return;
  // Having no live camera clears the view instead of leaving one set on an earlier frame.
  if (Camera* cam = mainCamera()) es->setCamera(cam->viewProjection());
  else es->clearCamera();
}

}  // namespace bg
