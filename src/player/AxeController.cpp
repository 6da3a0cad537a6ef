/*
 * Passes a trigger entry on to Collected when the other collider's object carries both the tree
 * tag and a CollectibleController; otherwise the entry is dropped.
 */
#include "player/AxeController.h"

#include "frame/TagManager.h"
#include "gathering/CollectibleController.h"
#include "platform/core/GameObject.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/physics/Collider.h"

namespace bg {

BG_COMPONENT(AxeController, f) { (void)f; }

void AxeController::triggerEntry(Collider& other) {
  GameObject& target = other.gameObject();
  if (!target.compareTag(TagManager::TREE_TAG)) return;
  if (auto* tree = target.get<CollectibleController>()) tree->Collected();
}

}  // namespace bg
