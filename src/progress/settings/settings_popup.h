#pragma once
// The home screen's settings: sound, music, notification and vibration switches that take
// effect and are stored at once, the progress reset, the server update of the profile, the
// rating entry, the support mail and the policy pages, the user id and the version.
#include <functional>
#include <string>

#include "engine/ui.h"
#include "screens/popup.h"

namespace jollop::engine { class Resources; }

namespace jollop::progress {

// The question before the progress reset: OK runs `onConfirm`, then both close it.
class ResetProgressPopup : public Popup {
 public:
  static constexpr const char* kPath = "Popups/ResetProgressPopup";
  std::function<void()> onConfirm;
  void OnOkButtonPressed();
  void OnCancelButtonPressed() { Close(); }
};

class SettingsPopup : public Popup {
 public:
  static constexpr const char* kNotificationsKey = "notifications_enabled";

  // Each switch has a child "off" that is visible while the setting is off.
  engine::Node* soundButton = nullptr;
  engine::Node* musicButton = nullptr;
  engine::Node* notificationsButton = nullptr;
  engine::Node* vibrationButton = nullptr;
  AnimatedButton* resetProgressButton = nullptr;
  engine::Image* resetProgressImage = nullptr;
  std::string resetProgressDisabledSprite = "UI/Button_Grey";
  AnimatedButton* updateButton = nullptr;
  engine::Text* uuidText = nullptr;
  engine::Text* versionText = nullptr;

  void OnSoundButton();
  void OnMusicButton();
  void OnNotificationsButton();
  void OnVibrationButton();
  // Asks first ("Popups/ResetProgressPopup" over the settings); OK resets the level progress
  // (coins, dollars and best scores stay), once per opening.
  void OnResetProgress();
  // The update button: synchronises the profile with the game server; the id is shown again
  // when it is done. (Not named OnUpdate: that is the engine's per-frame step, which would
  // then synchronise on every frame.)
  void OnUpdateButton();
  void OnReview();
  void OnSupport();
  void OnPrivacy();
  void OnTerms();

 protected:
  void OnStart() override;

 private:
  void ShowUserId();
};

// The in-level settings: sound and music switches and the way out of the level. While it
// is open the level's settings button is drawn above its backdrop, so that pressing it
// again closes it; closing puts the button back where it was.
class InGameSettingsPopup : public Popup {
 public:
  static constexpr const char* kSettingsButtonName = "SettingsButton";
  static constexpr const char* kTopSurfaceName = "TopCanvas";

  engine::Node* soundButton = nullptr;
  engine::Node* musicButton = nullptr;

  void OnSoundButton();
  void OnMusicButton();
  // Closes this popup and asks whether to leave the level.
  void OnExitButton();

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  void RefreshIcons();
  void RaiseSettingsButton();
  void LowerSettingsButton();
  engine::NodeHandle settingsButton_;
  engine::NodeHandle settingsParent_;
  int settingsIndex_ = 0;
};

// Registers "Popups/SettingsPopup", "Popups/InGameSettingsPopup", "Popups/ExitPopup",
// "Popups/ExitGamePopup" and "Popups/RateUsPopup" (once per host).
void RegisterSettingsPopups(engine::Resources& resources);
// "Popups/ExitGamePopup" alone, for the level screen on its own.
void RegisterExitGamePopup(engine::Resources& resources);

}  // namespace jollop::progress
