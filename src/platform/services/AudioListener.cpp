/*
 * Holds a single shared reference to the listener that loaded last, overwritten on each load; a
 * teardown hook registered during static initialization empties it again.
 */
#include "platform/services/AudioListener.h"

#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"

namespace bg {

Ref<AudioListener> AudioListener::main_;

BG_COMPONENT(AudioListener, f) { (void)f; }

struct AudioListenerReset {
  static void reset() { AudioListener::main_ = nullptr; }
};

namespace {
const bool kTeardown = [] {
  Engine::registerTeardown(&AudioListenerReset::reset);
  return true;
}();
}  // namespace

AudioListener* AudioListener::main() { return main_.get(); }

void AudioListener::atLoad() { main_ = Ref<AudioListener>(this); }

}  // namespace bg
