/*
 * Registers the sprite's editable fields and keeps it listed in its engine's VisualRegistry from
 * whenEnabled until whenDisabled takes it out again.
 */
#include "platform/visual/SpriteRenderer.h"

#include "platform/data/ComponentRegistry.h"

namespace bg {

BG_COMPONENT(SpriteRenderer, f) {
  f.field("sprite", &SpriteRenderer::sprite);
  f.field("color", &SpriteRenderer::color);
  f.field("size", &SpriteRenderer::size);
}

void SpriteRenderer::whenEnabled() { VisualRegistry::of(engine()).add(this); }
void SpriteRenderer::whenDisabled() { VisualRegistry::of(engine()).remove(this); }

}  // namespace bg
