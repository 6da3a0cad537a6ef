// Every vibration the game asks for goes through here, so the player's setting is honoured in one place.
#pragma once

namespace bg {

struct DeviceVibration {
  /// Vibrates for `milliseconds` unless the vibration setting is off or no UIManager exists.
  static void Vibrate(int milliseconds);
};

}  // namespace bg
