/*
 * Moves a rope's loose end between the player's hand and its resting place by reparenting it.
 * Entering the volume sets the player's carrying flag and attaches the end; OutOfRange() detaches
 * it but leaves that flag to its caller.
 */
#include "production/RopeConnector.h"

#include "frame/TagManager.h"
#include "platform/core/GameObject.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "player/PlayerMovement.h"

namespace bg {

BG_COMPONENT(RopeConnector, f) {
  f.field("ropeHandle", &RopeConnector::ropeHandle);
  f.field("startPos", &RopeConnector::startPos);
  f.method("OutOfRange", &RopeConnector::OutOfRange);
}

void RopeConnector::triggerEntry(Collider& other) {
  if (!other.gameObject().compareTag(TagManager::PLAYER_TAG)) return;
  auto* player = other.gameObject().getInParent<PlayerMovement>();
  GameObject* end = ropeHandle.get();
  if (!player || !end) return;
  player->isHoldingRope = true;
  // A character without a hand still counts as carrying; the end stays where it is.
  if (GameObject* hand = player->leftHand.get()) {
    end->setParent(hand, true);
    end->setPosition(hand->position());
  }
}

void RopeConnector::OutOfRange() {
  GameObject* end = ropeHandle.get();
  if (!end) return;
  // Detached first, so the end no longer follows a hand or a plug; without a `startPos` it gets no
  // new position.
  end->setParent(nullptr, true);
  if (const GameObject* rest = startPos.get()) end->setPosition(rest->position());
}

}  // namespace bg
