// The ear of the scene, on the main camera. The game has no sounds of its own yet; the listener's
// enabled state is the sound setting that an audio back end would honour (muted while disabled).
#pragma once

#include "platform/core/Component.h"

namespace bg {

class AudioListener : public Component {
 public:
  /// The listener of the active scene (the last one loaded), or nullptr.
  static AudioListener* main();
  void atLoad() override;

 private:
  static Ref<AudioListener> main_;
  friend struct AudioListenerReset;
};

}  // namespace bg
