// A button: clicked when a press is released over it, having gone down on it. The level design binds
// its click list (`onClick`) to methods of the game; code adds listeners at run time.
//
// A button that is not interactable still takes the press (it is drawn, so it must not let the touch
// through to what lies below) but does nothing with it. The hit area is that of the Image or Text on
// the button's object or its children.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/data/EventList.h"
#include "platform/ui/PointerHandler.h"

namespace bg {

class Image;

class Button : public Component, public PointerHandler {
 public:
  /// Whether a click does anything (level design; the game turns bought-out upgrades off).
  bool interactable = true;
  /// Called on each click while interactable: the level design's entries, then run-time listeners.
  EventList onClick;
  /// The image that shows the button's state (pressed, not interactable); defaults to the Image on the
  /// button's own object.
  Ref<Image> targetGraphic;

  void atLoad() override;
  void whenDisabled() override;

  void setInteractable(bool on);
  /// Held down by a finger right now (and interactable), for the pressed look.
  bool pressed() const { return pressed_; }

  unsigned pointerInterests() const override { return kDown | kUp | kClick; }
  void onPointerDown(const PointerEvent& e) override;
  void onPointerUp(const PointerEvent& e) override;
  void onPointerClick(const PointerEvent& e) override;

 private:
  bool pressed_ = false;
};

}  // namespace bg
