/*
 * Keeps a light listed in its engine's VisualRegistry while it is enabled; sun() reads that list
 * back.
 */
#include "platform/visual/Light.h"

#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/visual/VisualRegistry.h"

namespace bg {

BG_COMPONENT(Light, f) {
  f.field("color", &Light::color);
  f.field("intensity", &Light::intensity);
  f.field("ambientColor", &Light::ambientColor);
  f.field("shadows", &Light::shadows);
  f.field("shadowStrength", &Light::shadowStrength);
}

void Light::whenEnabled() { VisualRegistry::of(engine()).add(this); }
void Light::whenDisabled() { VisualRegistry::of(engine()).remove(this); }

Light* Light::sun() {
  Engine* e = Engine::currentOrNull();
  if (!e) return nullptr;
  // List order alone decides: the front light wins, whatever its intensity, and the next call may
  // find another there.
  const auto& lights = VisualRegistry::of(*e).lights();
  return lights.empty() ? nullptr : lights.front();
}

glm::vec3 Light::direction() const { return glm::normalize(gameObject().forward()); }

}  // namespace bg
