/*
 * Turns a carried rope into a plugged one on the player's entry: the end moves under the plug, the
 * station colliders go on and the pick-up place is hidden. The carrying flag must be set
 * beforehand and is cleared here.
 */
#include "production/RopeConnectorDropper.h"

#include "frame/TagManager.h"
#include "platform/core/GameObject.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "player/PlayerMovement.h"

namespace bg {

BG_COMPONENT(RopeConnectorDropper, f) {
  f.field("ropeHandle", &RopeConnectorDropper::ropeHandle);
  f.field("ropeDropPosition", &RopeConnectorDropper::ropeDropPosition);
  f.field("ropeTakerPlace", &RopeConnectorDropper::ropeTakerPlace);
  f.field("ogutucuCollider", &RopeConnectorDropper::ogutucuCollider);
  f.field("kazanCollider", &RopeConnectorDropper::kazanCollider);
}

void RopeConnectorDropper::triggerEntry(Collider& other) {
  if (!other.gameObject().compareTag(TagManager::PLAYER_TAG)) return;
  auto* player = other.gameObject().getInParent<PlayerMovement>();
  if (!player || !player->isHoldingRope) return;
  if (GameObject* end = ropeHandle.get()) {
    GameObject* plug = ropeDropPosition.get();
    end->setParent(plug, true);
    // A missing plug leaves the end with no parent and no new position; the stations are switched
    // on all the same.
    if (plug) end->setPosition(plug->position());
  }
  if (Collider* c = ogutucuCollider.get()) c->setEnabled(true);
  if (Collider* c = kazanCollider.get()) c->setEnabled(true);
  player->isHoldingRope = false;
  if (GameObject* marker = ropeTakerPlace.get()) marker->setActive(false);
}

}  // namespace bg
