/*
 * Forwards a request to the engine's vibration service, reached through the UIManager instance;
 * without a service nothing happens.
 */
#include "frame/DeviceVibration.h"

#include "frame/UIManager.h"
#include "platform/core/Engine.h"
#include "platform/services/Vibration.h"

namespace bg {

void DeviceVibration::Vibrate(int milliseconds) {
  UIManager* ui = UIManager::Instance.get();
  if (!ui || !ui->isVibrationEnabled) return;
  if (Vibration* v = ui->engine().vibration()) v->vibrate(milliseconds);
}

}  // namespace bg
