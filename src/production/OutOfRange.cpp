/*
 * Looks up the rope's connector once, then turns the player's exit into a dropped rope: it clears
 * the carrying flag and has the connector take the end back.
 */
#include "production/OutOfRange.h"

#include "frame/TagManager.h"
#include "platform/core/GameObject.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "player/PlayerMovement.h"
#include "production/RopeConnector.h"

namespace bg {

BG_COMPONENT(OutOfRange, f) { (void)f; }

void OutOfRange::atFirstFrame() { ropeConnector = Ref<RopeConnector>(gameObject().getInParent<RopeConnector>()); }

void OutOfRange::triggerExit(Collider& other) {
  if (!other.gameObject().compareTag(TagManager::PLAYER_TAG)) return;
  if (auto* player = other.gameObject().getInParent<PlayerMovement>()) player->isHoldingRope = false;
  // Runs even when no PlayerMovement was found above the collider.
  if (RopeConnector* connector = ropeConnector.get()) connector->OutOfRange();
}

}  // namespace bg
