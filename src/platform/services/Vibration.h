// Device vibration. The game asks for a vibration of some milliseconds; the device does it if it can.
// The window build installs an SDL haptic implementation (src/render); headless runs and tests record
// the requests. Every request is kept in `requests()` for the state dump.
#pragma once

#include <vector>

namespace bg {

class Vibration {
 public:
  virtual ~Vibration() = default;
  /// Vibrates for `milliseconds` where the device can; always recorded.
  void vibrate(int milliseconds);
  /// Every duration requested in this run, in order (ms).
  const std::vector<int>& requests() const { return requests_; }

 protected:
  virtual void play(int milliseconds) = 0;

 private:
  std::vector<int> requests_;
};

/// Headless default and test stand-in: records, does nothing else.
class RecordingVibration final : public Vibration {
 protected:
  void play(int) override {}
};

}  // namespace bg
