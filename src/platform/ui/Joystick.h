// The floating on-screen stick that steers the character.
//
// A press in the play area (anywhere on screen that is not a UI pointer target: the event system hands
// such presses to the joystick) places the stick's base under the finger and shows it; dragging moves
// the knob with the finger, up to `radius` from the base. The axes are the knob's offset divided by
// the radius, so each lies in -1..1 and together they stay within the unit circle; they go to the
// engine's input as the Joystick source. Lifting the finger (or disabling the stick) hides it and
// sets the axes back to 0. Only the finger that placed the stick moves it; other fingers are free to
// press buttons.
//
// If the joystick's object itself carries a raycast Image, presses on that image reach it through
// the normal hit order instead (a stick confined to a region of the screen).
#pragma once

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/PointerHandler.h"

namespace bg {

class Canvas;

class Joystick : public Component, public PointerHandler {
 public:
  /// How far the knob may move from the base, canvas units (level design).
  float radius = 150.0f;
  /// The stick's base and knob, shown while pressed and hidden otherwise (level design).
  ObjRef base;
  ObjRef knob;

  void whenEnabled() override;
  void atFirstFrame() override;
  void whenDisabled() override;

  /// Current axes, each in -1..1, within the unit circle.
  glm::vec2 axes() const { return axes_; }
  bool pressed() const { return pressed_; }

  unsigned pointerInterests() const override { return kDown | kDrag | kDragAtOnce | kUp; }
  void onPointerDown(const PointerEvent& e) override;
  void onDrag(const PointerEvent& e) override;
  void onPointerUp(const PointerEvent& e) override;

 private:
  void release();
  void show(bool on);
  void place(const ObjRef& o, glm::vec2 canvasPoint);
  void setAxes(glm::vec2 a);
  bool pressed_ = false;
  int pointerId_ = 0;
  glm::vec2 origin_{0.0f};  // canvas space
  glm::vec2 axes_{0.0f};
};

}  // namespace bg
