/*
 * Registers `scale` as the component's one field, without further behaviour.
 */
#include "platform/visual/UIParticleRenderer.h"

#include "platform/data/ComponentRegistry.h"

namespace bg {

BG_COMPONENT(UIParticleRenderer, f) { f.field("scale", &UIParticleRenderer::scale); }

}  // namespace bg
