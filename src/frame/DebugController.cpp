/*
 * Switches between the debug button and the menu panel, and removes the level buttons when the
 * menu closes. DebugSceneManagement passes each new button to AddList and then calls OpenDebug,
 * while CloseDebug finds the buttons by their place under the panel, not through the list.
 * References are resolved at each use, so a missing object skips only its own step.
 */
#include "frame/DebugController.h"

#include "frame/DebugMenu.h"
#include "frame/DebugSceneManagement.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"

namespace bg {

BG_COMPONENT(DebugController, f) {
  f.field("debugScene", &DebugController::debugScene);
  f.field("debugMenu", &DebugController::debugMenu);
  f.method("OpenDebug", &DebugController::OpenDebug);
  f.method("CloseDebug", &DebugController::CloseDebug);
  f.method("ClearList", &DebugController::ClearList);
}

void DebugController::atFirstFrame() { items.clear(); }

GameObject* DebugController::buttonContainer() const {
  DebugMenu* menu = debugMenu.get();
  if (!menu) return nullptr;
  GameObject* second = menu->gameObject().child(1);
  return second ? second->child(0) : nullptr;
}

void DebugController::OpenDebug() {
  if (DebugMenu* menu = debugMenu.get()) menu->gameObject().setActive(true);
  if (DebugSceneManagement* button = debugScene.get()) button->gameObject().setActive(false);
}

void DebugController::CloseDebug() {
  if (DebugSceneManagement* button = debugScene.get()) button->gameObject().setActive(true);
  if (DebugMenu* menu = debugMenu.get()) menu->gameObject().setActive(false);
  if (GameObject* container = buttonContainer()) {
    for (GameObject* child : container->children()) engine().destroy(child);
  }
}

void DebugController::AddList(GameObject& item) { items.push_back(ObjRef(&item)); }

void DebugController::ClearList() {
  // Entries stay after their objects are destroyed, so a reference that no longer resolves is
  // passed over.
  for (const ObjRef& r : items) {
    if (GameObject* o = r.get()) engine().destroy(o);
  }
}

}  // namespace bg
