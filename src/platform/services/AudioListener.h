// The ear of the scene, on the main camera. The audio layer (platform/audio/AudioSystem) plays nothing
// while there is none or it is off: switching it is how the sound setting mutes the game.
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
