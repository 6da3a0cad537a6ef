/*
 * Turns a tap on the debug button into a menu of level buttons, and a tap on one of those into a
 * scene load. Pointer down records where the button stands and dragging moves it; Clicked compares
 * the two positions to tell a tap from a drag. On a tap it builds one button per scene, lists each
 * with the DebugController found at first frame, and then has the controller open the menu.
 */
#include "frame/DebugSceneManagement.h"

#include <string>

#include "frame/DebugController.h"
#include "frame/UIManager.h"
#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"

namespace bg {

BG_COMPONENT(DebugSceneManagement, f) {
  f.field("buttonTemplate", &DebugSceneManagement::buttonTemplate);
  f.field("contentObject", &DebugSceneManagement::contentObject);
  f.method("Clicked", &DebugSceneManagement::Clicked);
  f.method("ItemLoadScene", &DebugSceneManagement::ItemLoadScene);
}

void DebugSceneManagement::atFirstFrame() {
  debugController = Ref<DebugController>(gameObject().getInParent<DebugController>());
  // A click that comes without a press (a keyboard, a script) counts as a tap.
  startPos = endPos = buttonPosition();
}

glm::vec2 DebugSceneManagement::buttonPosition() const {
  const glm::vec3 p = gameObject().position();
  if (const Canvas* c = gameObject().getInParent<Canvas>()) return c->worldToCanvas(p);
  return {p.x, p.y};
}

void DebugSceneManagement::onPointerDown(const PointerEvent& e) {
  startPos = buttonPosition();
  if (Button* b = gameObject().get<Button>()) b->onPointerDown(e);
}

void DebugSceneManagement::onDrag(const PointerEvent& e) {
  // The button follows the finger, so a player can move it off whatever it covers.
  GameObject& o = gameObject();
  // The delta comes in canvas units but positions are in world space, hence the conversion.
  // Outside a canvas the button stays where it is.
  if (const Canvas* c = o.getInParent<Canvas>()) o.setPosition(o.position() + c->canvasToWorldVector(e.canvasDelta));
  endPos = buttonPosition();
}

void DebugSceneManagement::Clicked() {
  endPos = buttonPosition();
  // A move from (0, 0) to (9, 12) is exactly 15 units and already counts as a drag.
  if (glm::distance(startPos, endPos) >= kDragDistance) return;
  DebugController* controller = debugController.get();
  GameObject* content = contentObject.get();
  const Template* t = buttonTemplate.get();
  if (content && t) {
    const int n = engine().sceneCount();
    for (int i = 0; i < n; ++i) {
      GameObject* item = engine().instantiate(*t, content);
      if (!item) continue;
      // Rows go down from where the template puts the first one; the names let scripts pick a level.
      item->setName("LevelButton" + std::to_string(i + 1));
      const UIRect* rect = item->get<UIRect>();
      // A rect 100 high at scale 0.5 gives rows of 50 + 20 = 70, so the third button (i = 2) sits
      // 140 below the first.
      const float row = (rect ? rect->size.y * item->localScale().y : 0.0f) + kRowGap;
      item->setLocalPosition(item->localPosition() - glm::vec3(0.0f, row * static_cast<float>(i), 0.0f));
      if (Button* b = item->getInChildren<Button>(true)) {
        // The listener holds a checked reference, so a click after this component is gone does
        // nothing. The index is copied: "Level 1" loads build index 0.
        b->onClick.addListener([self = Ref<DebugSceneManagement>(this), i] {
          if (DebugSceneManagement* s = self.get()) s->ItemLoadScene(i);
        });
      }
      if (Text* label = item->getInChildren<Text>(true)) label->text = "Level " + std::to_string(i + 1);
      if (controller) controller->AddList(*item);
    }
  }
  if (controller) controller->OpenDebug();
}

void DebugSceneManagement::ItemLoadScene(int a) {
  if (a < 0 || a >= engine().sceneCount()) return;
  engine().loadScene(a);
  if (UIManager* ui = UIManager::Instance.get()) ui->currentLevel = a;
}

}  // namespace bg
