#pragma once
// Haptic feedback and the device vibrator.
namespace jollop::platform {

class Haptics {
 public:
  virtual ~Haptics() = default;
  // The haptics package's light selection tick.
  virtual void SelectionFeedback() = 0;
  // The haptics package's default haptic.
  virtual void DefaultHaptic() = 0;
  // The device vibrator's default vibration.
  virtual void Vibrate() = 0;
};

}  // namespace jollop::platform
