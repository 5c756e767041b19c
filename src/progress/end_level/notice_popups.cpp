/*
 * Runs two timed notices whose routines start with the popup and close it without any input.
 */
#include "progress/end_level/notice_popups.h"

#include "data/localisation/lt_localization.h"

namespace jollop::progress {

void BoosterAwardPopup::OnStart() {
  Popup::OnStart();
  StartRoutine(CloseLater());
}

engine::Routine BoosterAwardPopup::CloseLater() {
  co_await engine::Wait(kShowSeconds);
  Close();
}

void RegenLevelPopup::OnStart() {
  Popup::OnStart();
  StartRoutine(CycleText());
  StartRoutine(CloseLater());
}

engine::Routine RegenLevelPopup::CycleText() {
  const std::string_view keys[] = {data::text_key::kRegenLevel1, data::text_key::kRegenLevel2, data::text_key::kRegenLevel3};
  // The bound only keeps the loop finite: 100 cycles of three texts at 0.4 seconds make 120
  // seconds, far past the 3 seconds after which CloseLater closes the popup.
  for (int cycle = 0; cycle < kMaxCycles; ++cycle)
    for (std::string_view key : keys) {
      if (text) text->text = data::LTLocalization::GetText(key);
      co_await engine::Wait(kStepSeconds);
    }
}

engine::Routine RegenLevelPopup::CloseLater() {
  co_await engine::Wait(kShowSeconds);
  Close();
}

}  // namespace jollop::progress
