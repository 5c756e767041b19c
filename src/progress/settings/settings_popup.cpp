/*
 * Runs the full settings popup and the smaller one used in a level. Each switch shows its state
 * through a child mark; a sound, music or vibration press goes to the live manager if there is one
 * and otherwise straight to the preferences. The full popup flips the mark and applies the result,
 * while the in-level one changes the setting and redraws the marks from it. Follow-up popups open
 * through the parent scene, and the in-level popup also moves the level's settings button to a
 * surface of its own while it is open.
 */
#include "progress/settings/settings_popup.h"

#include <vector>

#include "data/tables/game_data.h"
#include "data/localisation/lt_localization.h"
#include "data/utility.h"
#include "engine/core/host.h"
#include "engine/core/node.h"
#include "framework/audio/audio_manager.h"
#include "framework/audio/sound_manager.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "screens/base_scene.h"
#include "progress/models/level_progress.h"
#include "progress/settings/rate_manager.h"
#include "server/server_controller.h"

namespace jollop::progress {
namespace {

namespace key = data::text_key;

bool OffShown(engine::Node* button) {
  engine::Node* off = button ? button->Find("off") : nullptr;
  return off && off->activeSelf();
}

void ShowOff(engine::Node* button, bool off) {
  if (engine::Node* o = button ? button->Find("off") : nullptr) o->SetActive(off);
}

// Flips the switch's "off" mark; true when the setting is now on.
bool FlipOff(engine::Node* button) {
  const bool nowOff = !OffShown(button);
  ShowOff(button, nowOff);
  return !nowOff;
}

framework::SoundManager* Sounds() {
  framework::SoundManager* sounds = framework::SoundManager::Instance();
  if (!sounds) platform::LogWarning("settings: no sound manager; only the stored setting changes");
  return sounds;
}

void StoreSwitch(const char* prefKey, bool on) { platform::Prefs().SetInt(prefKey, on ? 1 : 0); }

bool VibrationOn() {
  // The live audio manager decides; without one the stored value counts, and a missing key means
  // on.
  if (auto* audio = framework::AudioManager::Instance()) return audio->VibrateStatus();
  return platform::Prefs().GetInt("vibrate", 1) != 0;
}

}  // namespace

// --- SettingsPopup ---

void SettingsPopup::OnStart() {
  Popup::OnStart();
  auto& prefs = platform::Prefs();
  // The defaults differ: a missing sound or music key shows as off, a missing notifications key as
  // on.
  ShowOff(soundButton, prefs.GetInt(framework::SoundManager::kSoundKey, 0) == 0);
  ShowOff(musicButton, prefs.GetInt(framework::SoundManager::kMusicKey, 0) == 0);
  ShowOff(notificationsButton, prefs.GetInt(kNotificationsKey, 1) == 0);
  ShowOff(vibrationButton, !VibrationOn());
  if (versionText) versionText->text = data::LTLocalization::GetText(key::kSettingsVersion, {platform::Host().AppVersion()});
  ShowUserId();
  // Once the rating question has been answered, the review row and the line under it are hidden.
  if (!RateManager::StoredAllowRate()) {
    for (const char* path : {"Img_Bg3/ReviewButton", "Img_Bg3/Img_Line1"})
      if (engine::Node* n = node().Find(std::string("Panel/") + path)) n->SetActive(false);
    // The rows left close up round the list's middle: no gap where the review row was.
    if (engine::Node* list = node().Find("Panel/Img_Bg3")) {
      std::vector<engine::Node*> shown;
      // Collected after the hiding above, so the review row and its line take no slot.
      for (std::size_t i = 0; i < list->childCount(); ++i)
        if (list->child(i)->activeSelf()) shown.push_back(list->child(i));
      constexpr float kStep = 50;  // a row, then a line, then a row...
      // With five of the seven children left, top is 50 * 4 / 2 = 100 and the positions run 100,
      // 50, 0, -50, -100.
      const float top = kStep * static_cast<float>(shown.size() - 1) / 2;
      for (std::size_t i = 0; i < shown.size(); ++i) shown[i]->rect().anchoredPosition.y = top - kStep * static_cast<float>(i);
    }
  }
}

void SettingsPopup::ShowUserId() {
  if (!uuidText) return;
  const auto& profiles = data::GameData::Instance().profileList;
  uuidText->text = !profiles.empty() && profiles.front() ? profiles.front()->UserId() : "";
}

void SettingsPopup::OnSoundButton() {
  // The mark leads here: it is flipped first and the setting then follows it.
  const bool on = FlipOff(soundButton);
  if (auto* sounds = Sounds()) sounds->SetSoundEnabled(on);
  else StoreSwitch(framework::SoundManager::kSoundKey, on);
}

void SettingsPopup::OnMusicButton() {
  const bool on = FlipOff(musicButton);
  if (auto* sounds = Sounds()) sounds->SetMusicEnabled(on);
  else StoreSwitch(framework::SoundManager::kMusicKey, on);
}

void SettingsPopup::OnNotificationsButton() { StoreSwitch(kNotificationsKey, FlipOff(notificationsButton)); }

void SettingsPopup::OnVibrationButton() {
  const bool on = FlipOff(vibrationButton);
  if (auto* audio = framework::AudioManager::Instance()) audio->SetVibrateStatus(on);
  else StoreSwitch("vibrate", on);
}

void ResetProgressPopup::OnOkButtonPressed() {
  // Calls a local copy, so the callable stays alive even if the call replaces or clears
  // `onConfirm`.
  if (auto confirm = onConfirm) confirm();
  Close();
}

void SettingsPopup::OnResetProgress() {
  auto reset = [this] {
    LevelProgress::ResetProgress();
    if (resetProgressImage) resetProgressImage->sprite = resetProgressDisabledSprite;
    if (resetProgressButton) resetProgressButton->interactable = false;
  };
  if (!parentScene) {  // no screen to ask over
    reset();
    return;
  }
  // The settings stay open under the question, so `this` outlives its answer.
  parentScene->OpenPopup<ResetProgressPopup>(ResetProgressPopup::kPath,
                                             [reset](ResetProgressPopup& question) { question.onConfirm = reset; });
}

void SettingsPopup::OnUpdateButton() {
  // Blocked before the request goes out, so a second press cannot start another one meanwhile.
  if (updateButton) updateButton->interactable = false;
  server::ServerController* server = server::ServerController::Instance();
  if (!server) {
    platform::LogWarning("settings: no server controller; the profile is not synchronised");
    if (updateButton) updateButton->interactable = true;
    data::Utility::MakeToast(data::LTLocalization::GetText(key::kSettingsUpdateFailed));
    return;
  }
  // The popup may have closed while the server answered.
  engine::NodeHandle self = node();
  // Both callbacks show their toast in any case, but touch the popup's members only after the
  // handle reports it alive. After a success the button stays blocked; a failure frees it.
  server->SynchroUserData(
      [this, self] {
        data::Utility::MakeToast(data::LTLocalization::GetText(key::kSettingsUpdateDone));
        if (self.live()) ShowUserId();
      },
      [this, self](const std::string& code) {
        platform::LogWarning("settings: the profile was not synchronised (code " + code + ")");
        data::Utility::MakeToast(data::LTLocalization::GetText(key::kSettingsUpdateFailed));
        if (self.live() && updateButton) updateButton->interactable = true;  // the player may try again
      });
}

void SettingsPopup::OnReview() {
  // Read before Close, so that opening the next popup does not depend on this one still existing.
  BaseScene* scene = parentScene;
  Close();
  if (scene) scene->OpenPopup<Popup>(RateManager::kPopupPath);
}

void SettingsPopup::OnSupport() { data::Utility::SendEmail(); }
void SettingsPopup::OnPrivacy() { data::Utility::PrivacyPolicy(); }
void SettingsPopup::OnTerms() { data::Utility::TermOfUse(); }

// --- InGameSettingsPopup ---

void InGameSettingsPopup::OnStart() {
  Popup::OnStart();
  RefreshIcons();
  RaiseSettingsButton();
  // Closing, destruction and the exit button can each lower the button; only the first call that
  // finds it raised has an effect.
  onClose.AddListener([this] { LowerSettingsButton(); });
}

void InGameSettingsPopup::OnDestroy() { LowerSettingsButton(); }

void InGameSettingsPopup::RefreshIcons() {
  ShowOff(soundButton, !framework::SoundManager::SoundEnabled());
  ShowOff(musicButton, !framework::SoundManager::MusicEnabled());
}

void InGameSettingsPopup::OnSoundButton() {
  if (auto* sounds = Sounds()) sounds->ToggleSound();
  else StoreSwitch(framework::SoundManager::kSoundKey, !framework::SoundManager::SoundEnabled());
  RefreshIcons();
}

void InGameSettingsPopup::OnMusicButton() {
  if (auto* sounds = Sounds()) sounds->ToggleMusic();
  else StoreSwitch(framework::SoundManager::kMusicKey, !framework::SoundManager::MusicEnabled());
  RefreshIcons();
}

void InGameSettingsPopup::OnExitButton() {
  // Lowered right away, so the button is back in its place before the exit question opens.
  LowerSettingsButton();
  BaseScene* scene = parentScene;
  Close();
  if (scene) scene->OpenPopup<Popup>("Popups/ExitGamePopup");
}

void InGameSettingsPopup::RaiseSettingsButton() {
  engine::Node* button = host().Find(kSettingsButtonName);
  if (!button) return;
  engine::Node* top = host().Find(kTopSurfaceName);
  if (!top) {
    // A surface drawn above every popup's backdrop, made once per level screen.
    top = &host().CreateNode(kTopSurfaceName);
    top->AddComponent<engine::CanvasScaler>();
    top->AddComponent<engine::Canvas>().sortingOrder = 100;
  }
  // Remembered before the move, because afterwards the parent and index would be those on the top
  // surface.
  settingsButton_ = button;
  settingsParent_ = button->parent();
  settingsIndex_ = button->GetSiblingIndex();
  button->SetParent(top, true);
}

void InGameSettingsPopup::LowerSettingsButton() {
  engine::Node* button = settingsButton_.live();
  engine::Node* parent = settingsParent_.live();
  // Cleared before the checks, so a repeated call stops at the next line.
  settingsButton_.reset();
  if (!button || !parent) return;
  button->SetParent(parent, true);
  // The index counts among the parent's children, so it can only be restored once the button is
  // back under that parent.
  button->SetSiblingIndex(settingsIndex_);
}

}  // namespace jollop::progress
