/*
 * Collects haptic requests in one list instead of playing them, without merging repeats, so a
 * caller can check which were made and in what order, and call Clear before the next stretch.
 */
#pragma once
// Haptics that record each call, in order.
#include <vector>

#include "platform/haptics.h"

namespace jollop::platform::sim {

enum class HapticCall { Selection, Default, Vibrate };

class RecordingHaptics final : public Haptics {
 public:
  void SelectionFeedback() override { calls_.push_back(HapticCall::Selection); }
  void DefaultHaptic() override { calls_.push_back(HapticCall::Default); }
  void Vibrate() override { calls_.push_back(HapticCall::Vibrate); }

  const std::vector<HapticCall>& Calls() const { return calls_; }
  void Clear() { calls_.clear(); }

 private:
  std::vector<HapticCall> calls_;
};

}  // namespace jollop::platform::sim
