#pragma once
// The two quit confirmations: leaving the level (costs one life, then the level map) and
// leaving the app (an interstitial is asked for on the way out, then the process ends).
#include "screens/popup.h"

namespace jollop::progress {

class ExitGamePopup : public Popup {
 public:
  // Spends one life and runs the popup's scene change to the level map.
  void OnOkButtonPressed();
  void OnConcelButtonPressed();
};

class ExitPopup : public Popup {
 public:
  // Requests the interstitial of the game's end (fire and forget) and ends the app.
  void OnOkButtonPressed();
  void OnCancelButtonPressed();
};

}  // namespace jollop::progress
