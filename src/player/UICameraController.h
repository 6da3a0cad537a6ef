// The confetti of a won level: shown when the level is completed, hidden when play moves on. It only
// listens while enabled, so a disabled controller shows nothing.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

namespace bg {

class UICameraController : public Component {
 public:
  /// The confetti effect (level design).
  ObjRef _particleConfetiEffect;

  void whenEnabled() override;
  void whenDisabled() override;

  void EnableConfetties();
  void DisableConfetties();

 private:
  Event<>::Token completedToken_ = 0;
  Event<>::Token stopToken_ = 0;
};

}  // namespace bg
