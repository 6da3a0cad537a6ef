// A switch the level design binds to its events (a purchase's tutorial event, a tutorial trigger, a
// button): it shows or hides one scene object. Event lists can only call registered methods, and a
// guide that one step shows and another hides needs something to call.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bg {

class ObjectSwitch : public Component {
 public:
  /// The object shown or hidden (level design); nothing happens while it is unset or gone.
  ObjRef target;

  /// Shows `target` (invokable).
  void Show();
  /// Hides `target` (invokable).
  void Hide();
};

}  // namespace bg
