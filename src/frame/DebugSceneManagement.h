// The debug button: a tap opens the debug menu with one button per level scene of the build, and a
// level button loads its scene at once. The button can be dragged out of the way; a press that ends
// 15 canvas units or more from where it started is a drag and opens nothing.
//
// Put this component before the Button on the debug button's object: the pointer-down notification
// goes to the first handler that takes it, and this one hands it on to the Button for its pressed look.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/data/FieldTable.h"
#include "platform/ui/PointerHandler.h"

namespace bg {

class DebugController;

class DebugSceneManagement : public Component, public PointerHandler {
 public:
  /// Moves of the button at or beyond this distance (canvas units) make a press a drag.
  static constexpr float kDragDistance = 15.0f;
  /// Canvas units between two level buttons of the list.
  static constexpr float kRowGap = 20.0f;

  /// One level button: a button with a text label among its children (level design).
  TemplateRef buttonTemplate;
  /// Where the level buttons are created (level design).
  ObjRef contentObject;
  /// Found among the button's parents at first frame.
  Ref<DebugController> debugController;
  /// The button's position (canvas units) at pointer down, and at the last drag or click.
  glm::vec2 startPos{0.0f};
  glm::vec2 endPos{0.0f};

  void atFirstFrame() override;

  /// Bound to the debug button's click: unless the press was a drag, builds the level buttons (named
  /// "LevelButton1" and on, in a column) and opens the menu.
  void Clicked();
  /// Loads build index `a` and sets the level counter to it; the saved "Level" and the caption stay.
  /// An index outside the build does nothing.
  void ItemLoadScene(int a);

  unsigned pointerInterests() const override { return kDown | kDrag; }
  void onPointerDown(const PointerEvent& e) override;
  void onDrag(const PointerEvent& e) override;

  /// The button's position in its canvas's space (world x and y outside a canvas).
  glm::vec2 buttonPosition() const;
};

}  // namespace bg
