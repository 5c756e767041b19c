#pragma once
// The loading spinner: the first one of a run turns at a steady speed until start-up stops
// it; any later one hides and stops at once, so only one is ever seen.
#include "engine/core/component.h"

namespace jollop::progress {

class CountAnim : public engine::CloneableComponent<CountAnim> {
 public:
  static bool _IsFirst;  // no spinner has run yet in this run

  bool _IsStop = false;
  float _Speed = 360;  // degrees per second

  // Stops the spinner and removes its object.
  void Stop();

 protected:
  void OnCreate() override;
  void OnUpdate() override;
};

}  // namespace jollop::progress
