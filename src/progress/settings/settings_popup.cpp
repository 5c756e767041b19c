#include "progress/settings/settings_popup.h"

#include "data/game_data.h"
#include "data/lt_localization.h"
#include "data/utility.h"
#include "engine/host.h"
#include "engine/node.h"
#include "engine/resources.h"
#include "framework/audio/audio_manager.h"
#include "framework/audio/sound_manager.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "progress/base_scene.h"
#include "progress/level_progress.h"
#include "progress/scene_transition.h"
#include "progress/screens/game_screens.h"
#include "progress/screens/screen_parts.h"
#include "progress/settings/exit_popups.h"
#include "progress/settings/rate_manager.h"
#include "progress/settings/rate_us_popup.h"
#include "progress/ui_kit.h"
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
  if (auto* audio = framework::AudioManager::Instance()) return audio->VibrateStatus();
  return platform::Prefs().GetInt("vibrate", 1) != 0;
}

}  // namespace

// --- SettingsPopup ---

void SettingsPopup::OnStart() {
  Popup::OnStart();
  auto& prefs = platform::Prefs();
  ShowOff(soundButton, prefs.GetInt(framework::SoundManager::kSoundKey, 0) == 0);
  ShowOff(musicButton, prefs.GetInt(framework::SoundManager::kMusicKey, 0) == 0);
  ShowOff(notificationsButton, prefs.GetInt(kNotificationsKey, 1) == 0);
  ShowOff(vibrationButton, !VibrationOn());
  if (versionText) versionText->text = data::LTLocalization::GetText(key::kSettingsVersion, {platform::Host().AppVersion()});
  ShowUserId();
  if (!RateManager::StoredAllowRate()) {
    for (const char* path : {"Img_Bg3/ReviewButton", "Img_Bg3/Img_Line1"})
      if (engine::Node* n = node().Find(std::string("Panel/") + path)) n->SetActive(false);
  }
}

void SettingsPopup::ShowUserId() {
  if (!uuidText) return;
  const auto& profiles = data::GameData::Instance().profileList;
  uuidText->text = !profiles.empty() && profiles.front() ? profiles.front()->UserId() : "";
}

void SettingsPopup::OnSoundButton() {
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

void SettingsPopup::OnResetProgress() {
  LevelProgress::ResetProgress();
  if (resetProgressImage) resetProgressImage->sprite = resetProgressDisabledSprite;
  if (resetProgressButton) resetProgressButton->interactable = false;
}

void SettingsPopup::OnUpdate() {
  if (updateButton) updateButton->interactable = false;
  server::ServerController* server = server::ServerController::Instance();
  if (!server) {
    platform::LogWarning("settings: no server controller; the profile is not synchronised");
    if (updateButton) updateButton->interactable = true;
    return;
  }
  engine::Node* self = &node();
  server->SynchroUserData([this, self] {
    // The popup may have closed while the server answered.
    if (engine::Host::HasCurrent() && engine::Host::Current().IsAlive(self) && !self->destroyRequested()) ShowUserId();
  });
}

void SettingsPopup::OnReview() {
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
  settingsButton_ = button;
  settingsParent_ = button->parent();
  settingsIndex_ = button->GetSiblingIndex();
  button->SetParent(top, true);
}

void InGameSettingsPopup::LowerSettingsButton() {
  engine::Node* button = settingsButton_;
  settingsButton_ = nullptr;
  if (!button || !settingsParent_ || !host().IsAlive(button) || !host().IsAlive(settingsParent_)) return;
  if (button->destroyRequested() || settingsParent_->destroyRequested()) return;
  button->SetParent(settingsParent_, true);
  button->SetSiblingIndex(settingsIndex_);
}

// --- layouts ---

namespace {

// A switch: a blue button with its caption and the "off" cross in its corner.
engine::Node& Switch(engine::Node& parent, const std::string& name, std::string_view captionKey, engine::Vec2 pos,
                     std::function<void()> onClick) {
  AnimatedButton& b = ui::Button(parent, name, "", pos, {310, 130}, "Blue");
  LocaliseLabel(b, captionKey);
  if (auto* label = b.node().Find("Label")) label->GetComponent<engine::Text>()->fontSize = 36;
  engine::Node& off = ui::Image(b.node(), "off", "UI/Cross", {70, 70}, {135, 42});
  off.SetActive(false);
  b.onClick.AddListener(std::move(onClick));
  return b.node();
}

// A round icon switch for the in-level popup.
engine::Node& IconSwitch(engine::Node& parent, const std::string& name, const std::string& icon, engine::Vec2 pos,
                         std::function<void()> onClick) {
  AnimatedButton& b = ui::IconButton(parent, name, icon, pos, 190, "Purple");
  engine::Node& off = ui::Image(b.node(), "off", "UI/Cross", {90, 90}, {62, -62});
  off.SetActive(false);
  b.onClick.AddListener(std::move(onClick));
  return b.node();
}

// A text row of the links list, pressed anywhere on its width.
void LinkRow(engine::Node& list, const std::string& name, std::string_view captionKey, float y,
             std::function<void()> onClick) {
  engine::Node& row = ui::Image(list, name, "", {620, 100}, {0, y}, /*takesTouches=*/true);
  row.GetComponent<engine::Image>()->color = {1, 1, 1, 0};
  LocalText(row, "Label", captionKey, {0, 0}, {600, 90}, 46, ui::kPanelInk);
  row.AddComponent<AnimatedButton>().onClick.AddListener(std::move(onClick));
}

void Line(engine::Node& list, const std::string& name, float y) {
  ui::Image(list, name, "", {580, 4}, {0, y}).GetComponent<engine::Image>()->color = {0.36f, 0.2f, 0.52f, 0.25f};
}

// A confirmation: title, message, OK and cancel.
template <typename T>
T& Confirmation(engine::Node& root, std::string_view titleKey, std::string_view messageKey, AnimatedButton*& ok,
                AnimatedButton*& cancel) {
  const engine::Vec2 size{900, 760};
  engine::Node& panel = ui::PopupFrame(root, size, "");
  Localise(*root.Find("Panel/Ribbon/Title")->GetComponent<engine::Text>(), titleKey);
  T& popup = root.AddComponent<T>();
  LocalText(panel, "Message", messageKey, {0, 60}, {720, 240}, 50, ui::kPanelInk);
  ok = &ui::Button(panel, "OkButton", "", {-180, -190}, {320, 140}, "Green");
  LocaliseLabel(*ok, key::kOk);
  cancel = &ui::Button(panel, "CancelButton", "", {180, -190}, {320, 140}, "Grey");
  LocaliseLabel(*cancel, key::kCancel);
  return popup;
}

void BuildSettingsPopup(engine::Node& root) {
  const engine::Vec2 size{960, 1660};
  engine::Node& panel = ui::PopupFrame(root, size, "");
  Localise(*root.Find("Panel/Ribbon/Title")->GetComponent<engine::Text>(), key::kSettingsTitle);
  auto& p = root.AddComponent<SettingsPopup>();
  p.soundButton = &Switch(panel, "SoundButton", key::kSettingsSound, {-162, 500}, [&p] { p.OnSoundButton(); });
  p.musicButton = &Switch(panel, "MusicButton", key::kSettingsMusic, {162, 500}, [&p] { p.OnMusicButton(); });
  p.notificationsButton =
      &Switch(panel, "NotificationsButton", key::kSettingsNotifications, {-162, 350}, [&p] { p.OnNotificationsButton(); });
  p.vibrationButton =
      &Switch(panel, "VibrationButton", key::kSettingsVibration, {162, 350}, [&p] { p.OnVibrationButton(); });

  engine::Node& list = ui::Image(panel, "Img_Bg3", "UI/PanelInner", {660, 480}, {0, -15});
  LinkRow(list, "ReviewButton", key::kSettingsReview, 180, [&p] { p.OnReview(); });
  Line(list, "Img_Line1", 120);
  LinkRow(list, "SupportButton", key::kSettingsSupport, 60, [&p] { p.OnSupport(); });
  Line(list, "Img_Line2", 0);
  LinkRow(list, "PrivacyButton", key::kSettingsPrivacy, -60, [&p] { p.OnPrivacy(); });
  Line(list, "Img_Line3", -120);
  LinkRow(list, "TermsButton", key::kSettingsTerms, -180, [&p] { p.OnTerms(); });

  AnimatedButton& reset = ui::Button(panel, "ResetProgressButton", "", {-162, -345}, {310, 130}, "Orange");
  LocaliseLabel(reset, key::kSettingsResetProgress);
  if (auto* label = reset.node().Find("Label")) label->GetComponent<engine::Text>()->fontSize = 36;
  reset.onClick.AddListener([&p] { p.OnResetProgress(); });
  p.resetProgressButton = &reset;
  p.resetProgressImage = reset.node().GetComponent<engine::Image>();
  AnimatedButton& update = ui::Button(panel, "UpdateButton", "", {162, -345}, {310, 130}, "Blue");
  LocaliseLabel(update, key::kSettingsUpdate);
  update.onClick.AddListener([&p] { p.OnUpdate(); });
  p.updateButton = &update;

  LocalText(panel, "UserIdTitle", key::kSettingsUserId, {-150, -470}, {300, 70}, 40, ui::kPanelInk);
  p.uuidText = &ui::Text(panel, "UserIdText", {150, -470}, {320, 70}, 40);
  p.versionText = &ui::Text(panel, "VersionText", {0, -535}, {600, 60}, 34);

  AnimatedButton& save = ui::Button(panel, "SaveButton", "", {0, -660}, {440, 150}, "Green");
  LocaliseLabel(save, key::kSettingsSave);
  save.onClick.AddListener([&p] { p.Close(); });
  ui::CloseBadge(panel, size).onClick.AddListener([&p] { p.Close(); });
}

void BuildInGameSettingsPopup(engine::Node& root) {
  const engine::Vec2 size{860, 820};
  engine::Node& panel = ui::PopupFrame(root, size, "");
  Localise(*root.Find("Panel/Ribbon/Title")->GetComponent<engine::Text>(), key::kSettingsTitle);
  auto& p = root.AddComponent<InGameSettingsPopup>();
  p.soundButton = &IconSwitch(panel, "SoundButton", "UI/Icon_Sound", {-150, 140}, [&p] { p.OnSoundButton(); });
  p.musicButton = &IconSwitch(panel, "MusicButton", "UI/Icon_Music", {150, 140}, [&p] { p.OnMusicButton(); });
  AnimatedButton& exit = ui::Button(panel, "ExitButton", "", {0, -200}, {480, 160}, "Red");
  LocaliseLabel(exit, key::kSettingsExitLevel);
  exit.onClick.AddListener([&p] { p.OnExitButton(); });
  ui::CloseBadge(panel, size).onClick.AddListener([&p] { p.Close(); });
}

void BuildRateUsPopup(engine::Node& root) {
  const engine::Vec2 size{900, 900};
  engine::Node& panel = ui::PopupFrame(root, size, "");
  engine::Text& title = *root.Find("Panel/Ribbon/Title")->GetComponent<engine::Text>();
  Localise(title, key::kRateTitle);
  title.fontSize = 52;
  auto& p = root.AddComponent<RateUsPopup>();
  LocalText(panel, "Message", key::kRateMessage, {0, 190}, {700, 120}, 46, ui::kPanelInk);
  for (int k = 1; k <= 5; ++k) {
    engine::Node& star =
        ui::Image(panel, "Star" + std::to_string(k), p.grayStar, {120, 120}, {static_cast<float>((k - 3) * 135), 10}, true);
    star.AddComponent<engine::Animator>();
    p.stars.push_back(star.GetComponent<engine::Image>());
    star.AddComponent<AnimatedButton>().onClick.AddListener([&p, k] { p.OnStarClick(k); });
  }
  AnimatedButton& submit = ui::Button(panel, "SubmitButton", "", {0, -250}, {440, 160}, "Green");
  LocaliseLabel(submit, key::kRateSubmit);
  submit.onClick.AddListener([&p] { p.OnSubmit(); });
  ui::CloseBadge(panel, size).onClick.AddListener([&p] { p.Close(); });
}

}  // namespace

void RegisterSettingsPopups(engine::Resources& res) {
  if (res.HasPrefab("Popups/SettingsPopup")) return;
  res.RegisterPrefab("Popups/SettingsPopup", BuildSettingsPopup);
  res.RegisterPrefab("Popups/InGameSettingsPopup", BuildInGameSettingsPopup);
  res.RegisterPrefab(RateManager::kPopupPath, BuildRateUsPopup);
  res.RegisterPrefab("Popups/ExitPopup", [](engine::Node& root) {
    AnimatedButton *ok = nullptr, *cancel = nullptr;
    auto& p = Confirmation<ExitPopup>(root, key::kExitAppTitle, key::kExitAppMessage, ok, cancel);
    ok->onClick.AddListener([&p] { p.OnOkButtonPressed(); });
    cancel->onClick.AddListener([&p] { p.OnCancelButtonPressed(); });
  });
  RegisterExitGamePopup(res);
}

void RegisterExitGamePopup(engine::Resources& res) {
  res.RegisterPrefab("Popups/ExitGamePopup", [](engine::Node& root) {
    AnimatedButton *ok = nullptr, *cancel = nullptr;
    auto& p = Confirmation<ExitGamePopup>(root, key::kExitLevelTitle, key::kExitLevelMessage, ok, cancel);
    // The layout's scene change back to the level map.
    ok->node().AddComponent<SceneTransition>().scene = kLevelScene;
    ok->onClick.AddListener([&p] { p.OnOkButtonPressed(); });
    cancel->onClick.AddListener([&p] { p.OnConcelButtonPressed(); });
  });
}

}  // namespace jollop::progress
