#include "frame/GameManager.h"

#include "platform/core/Engine.h"
#include "platform/data/ComponentRegistry.h"

namespace bg {

Ref<GameManager> GameManager::Instance;

BG_COMPONENT(GameManager, f) { (void)f; }

BG_CLEAR_ON_TEARDOWN(GameManager::Instance);

void GameManager::atLoad() {
  engine().vSync = false;
  engine().targetFrameRate = 60;
  if (Instance) {
    // The rest still runs for the duplicate: applying the same settings again is harmless.
    engine().destroy(&gameObject());
  } else {
    Instance = Ref<GameManager>(this);
    engine().markSurvive(&gameObject());
  }
  engine().loggingEnabled = false;
}

}  // namespace bg
