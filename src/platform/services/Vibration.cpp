/*
 * Records each request before handing it to the device-specific play.
 */
#include "platform/services/Vibration.h"

namespace bg {

void Vibration::vibrate(int milliseconds) {
  requests_.push_back(milliseconds);
  play(milliseconds);
}

}  // namespace bg
