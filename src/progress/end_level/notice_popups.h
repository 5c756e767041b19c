#pragma once
// Short notices during play: the bonus that turns the moves left into boosters, and the
// board being regenerated for lack of moves. Both close themselves.
#include "engine/core/routine.h"
#include "engine/ui.h"
#include "screens/popup.h"

namespace jollop::progress {

class BoosterAwardPopup : public Popup {
 public:
  static constexpr float kShowSeconds = 1.5f;

 protected:
  void OnStart() override;

 private:
  engine::Routine CloseLater();
};

class RegenLevelPopup : public Popup {
 public:
  static constexpr float kStepSeconds = 0.4f;
  static constexpr int kMaxCycles = 100;
  static constexpr float kShowSeconds = 3.0f;
  engine::Text* text = nullptr;

 protected:
  void OnStart() override;

 private:
  engine::Routine CycleText();
  engine::Routine CloseLater();
};

}  // namespace jollop::progress
