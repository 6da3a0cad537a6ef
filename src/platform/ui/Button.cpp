#include "platform/ui/Button.h"

#include "platform/audio/Sound.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/ui/Image.h"

namespace bg {

BG_COMPONENT(Button, f) {
  f.field("interactable", &Button::interactable);
  f.field("onClick", &Button::onClick);
  f.field("targetGraphic", &Button::targetGraphic);
  f.method("SetInteractable", &Button::setInteractable);
}

void Button::atLoad() {
  if (!targetGraphic) targetGraphic = Ref<Image>(gameObject().get<Image>());
}

void Button::whenDisabled() { pressed_ = false; }

void Button::setInteractable(bool on) {
  interactable = on;
  if (!on) pressed_ = false;
}

void Button::onPointerDown(const PointerEvent&) { pressed_ = interactable; }

void Button::onPointerUp(const PointerEvent&) { pressed_ = false; }

void Button::onPointerClick(const PointerEvent&) {
  if (!interactable) return;
  onClick.invoke();
  // After the click's work: the sound button that switches the sound on answers with its own click,
  // the one that switches it off stays silent.
  Sound::Play(clip::buttonClick);
}

}  // namespace bg
