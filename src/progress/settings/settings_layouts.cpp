// The layouts of the settings popups, the rating prompt and the two quit confirmations.
#include "progress/settings/settings_popup.h"

#include <functional>
#include <string>
#include <string_view>

#include "data/localisation/lt_localization.h"
#include "engine/anim/animation.h"
#include "engine/core/node.h"
#include "engine/core/resources.h"
#include "screens/scene_transition.h"
#include "progress/scenes/game_screens.h"
#include "progress/scenes/screen_parts.h"
#include "progress/settings/exit_popups.h"
#include "progress/settings/rate_manager.h"
#include "progress/settings/rate_us_popup.h"
#include "screens/ui_kit.h"

namespace jollop::progress {
namespace {

namespace key = data::text_key;

// A switch row: its caption on the left, on the right a green button with a tick that the
// "off" cross covers while the setting is off. Returns the button.
engine::Node& Switch(engine::Node& parent, const std::string& name, std::string_view captionKey, float y,
                     std::function<void()> onClick) {
  engine::Text& caption = LocalText(parent, name + "Label", captionKey, {-55, y}, {430, 80}, 38, ui::kPanelInk);
  caption.alignment = 3;  // middle left
  caption.bestFit = true;  // long captions (German "Benachrichtigungen") shrink instead of breaking
  AnimatedButton& b = ui::IconButton(parent, name, "UI/Tick", {235, y}, 100, "Green");
  // The name "off" is a contract: the switch helpers of the settings popups find this child by it
  // to read and change the shown state.
  engine::Node& off = ui::Image(b.node(), "off", "UI/Button_Grey", {100, 100});
  ui::Image(off, "Cross", "UI/Cross", {66, 66});
  // Hidden here only as a starting point; SettingsPopup::OnStart sets the real state of each
  // switch.
  off.SetActive(false);
  b.onClick.AddListener(std::move(onClick));
  return b.node();
}

// A round icon switch for the in-level popup.
engine::Node& IconSwitch(engine::Node& parent, const std::string& name, const std::string& icon, engine::Vec2 pos,
                         std::function<void()> onClick) {
  AnimatedButton& b = ui::IconButton(parent, name, icon, pos, 190, "Purple");
  // The cross sits towards the icon's lower right corner and has the same child name as in the
  // switch rows, so the same helpers work on both kinds.
  engine::Node& off = ui::Image(b.node(), "off", "UI/Cross", {90, 90}, {62, -62});
  off.SetActive(false);
  b.onClick.AddListener(std::move(onClick));
  return b.node();
}

// A text row of the links list, pressed anywhere on its width.
void LinkRow(engine::Node& list, const std::string& name, std::string_view captionKey, float y,
             std::function<void()> onClick) {
  // Rows are 96 high at a spacing of 100, which leaves exactly the 4 units a divider takes: the
  // row at 150 ends at 102 and the line at 100 covers 98 to 102.
  engine::Node& row = ui::Image(list, name, "", {620, 96}, {0, y}, /*takesTouches=*/true);
  // The image stays because it takes the touches; zero alpha only makes it invisible.
  row.GetComponent<engine::Image>()->color = {1, 1, 1, 0};
  LocalText(row, "Label", captionKey, {0, 0}, {620, 90}, 36, ui::kPanelInk);
  row.AddComponent<AnimatedButton>().onClick.AddListener(std::move(onClick));
}

void Line(engine::Node& list, const std::string& name, float y) {
  ui::Image(list, name, "", {580, 4}, {0, y}).GetComponent<engine::Image>()->color = {0.36f, 0.2f, 0.52f, 0.25f};
}

// A confirmation: title, message, OK and cancel.
template <typename T>
T& Confirmation(engine::Node& root, std::string_view titleKey, std::string_view messageKey, AnimatedButton*& ok,
                AnimatedButton*& cancel) {
  // Builds the shared frame but attaches no handlers, since the popup types name theirs
  // differently; the caller wires the buttons through `ok` and `cancel`, which are both set on
  // return.
  const engine::Vec2 size{900, 760};
  engine::Node& panel = ui::PopupFrame(root, size, "");
  // The frame gets an empty title and the keyed text is put on its title node afterwards, so this
  // path has to match the nodes PopupFrame builds.
  Localise(*root.Find("Panel/Ribbon/Title")->GetComponent<engine::Text>(), titleKey);
  T& popup = root.AddComponent<T>();
  LocalText(panel, "Message", messageKey, {0, 60}, {640, 240}, 50, ui::kPanelInk);  // inside the card
  ok = &ui::Button(panel, "OkButton", "", {-180, -190}, {320, 140}, "Green");
  LocaliseLabel(*ok, key::kOk);
  cancel = &ui::Button(panel, "CancelButton", "", {180, -190}, {320, 140}, "Grey");
  LocaliseLabel(*cancel, key::kCancel);
  return popup;
}

// Lays out the settings and hands the popup pointers to the controls it changes later. The click
// lambdas hold a reference to the popup component, which sits on the root above the buttons and so
// shares their lifetime.
void BuildSettingsPopup(engine::Node& root) {
  const engine::Vec2 size{960, 1660};
  engine::Node& panel = ui::PopupFrame(root, size, "");
  Localise(*root.Find("Panel/Ribbon/Title")->GetComponent<engine::Text>(), key::kSettingsTitle);
  auto& p = root.AddComponent<SettingsPopup>();
  p.soundButton = &Switch(panel, "SoundButton", key::kSettingsSound, 560, [&p] { p.OnSoundButton(); });
  p.musicButton = &Switch(panel, "MusicButton", key::kSettingsMusic, 450, [&p] { p.OnMusicButton(); });
  p.notificationsButton =
      &Switch(panel, "NotificationsButton", key::kSettingsNotifications, 340, [&p] { p.OnNotificationsButton(); });
  p.vibrationButton =
      &Switch(panel, "VibrationButton", key::kSettingsVibration, 230, [&p] { p.OnVibrationButton(); });

  // SettingsPopup::OnStart looks up this list, its review row and its first line by name, and
  // respaces the visible children in their order here. A renamed or reordered child, or a step
  // other than 50 between neighbours, has to be matched there.
  engine::Node& list = ui::Image(panel, "Img_Bg3", "UI/PanelInner", {660, 420}, {0, -60});
  LinkRow(list, "ReviewButton", key::kSettingsReview, 150, [&p] { p.OnReview(); });
  Line(list, "Img_Line1", 100);
  LinkRow(list, "SupportButton", key::kSettingsSupport, 50, [&p] { p.OnSupport(); });
  Line(list, "Img_Line2", 0);
  LinkRow(list, "PrivacyButton", key::kSettingsPrivacy, -50, [&p] { p.OnPrivacy(); });
  Line(list, "Img_Line3", -100);
  LinkRow(list, "TermsButton", key::kSettingsTerms, -150, [&p] { p.OnTerms(); });

  AnimatedButton& reset = ui::Button(panel, "ResetProgressButton", "", {-162, -360}, {310, 130}, "Orange");
  LocaliseLabel(reset, key::kSettingsResetProgress);
  if (auto* label = reset.node().Find("Label")) {
    auto& text = *label->GetComponent<engine::Text>();
    text.fontSize = 32;
    text.bestFit = true;
  }
  reset.onClick.AddListener([&p] { p.OnResetProgress(); });
  // The popup needs both: the button to block further presses and its image to swap in the
  // disabled sprite after a reset.
  p.resetProgressButton = &reset;
  p.resetProgressImage = reset.node().GetComponent<engine::Image>();
  AnimatedButton& update = ui::Button(panel, "UpdateButton", "", {162, -360}, {310, 130}, "Blue");
  LocaliseLabel(update, key::kSettingsUpdate);
  if (auto* label = update.node().Find("Label")) label->GetComponent<engine::Text>()->fontSize = 32;
  update.onClick.AddListener([&p] { p.OnUpdateButton(); });
  p.updateButton = &update;

  LocalText(panel, "UserIdTitle", key::kSettingsUserId, {-150, -470}, {300, 70}, 40, ui::kPanelInk);
  p.uuidText = &ui::Text(panel, "UserIdText", {150, -470}, {320, 70}, 40);
  p.versionText = &ui::Text(panel, "VersionText", {0, -535}, {600, 60}, 34);

  AnimatedButton& save = ui::Button(panel, "SaveButton", "", {0, -660}, {440, 150}, "Green");
  LocaliseLabel(save, key::kSettingsSave);
  // Saving is only closing, because each switch acts the moment it is pressed.
  save.onClick.AddListener([&p] { p.Close(); });
  ui::CloseBadge(panel, size).onClick.AddListener([&p] { p.Close(); });
}

// Only sound and music can be switched here; the popup reads their state back after each press to
// redraw the crosses.
void BuildInGameSettingsPopup(engine::Node& root) {
  const engine::Vec2 size{860, 820};
  engine::Node& panel = ui::PopupFrame(root, size, "");
  Localise(*root.Find("Panel/Ribbon/Title")->GetComponent<engine::Text>(), key::kSettingsTitle);
  auto& p = root.AddComponent<InGameSettingsPopup>();
  p.soundButton = &IconSwitch(panel, "SoundButton", "UI/Icon_Sound", {-150, 140}, [&p] { p.OnSoundButton(); });
  p.musicButton = &IconSwitch(panel, "MusicButton", "UI/Icon_Music", {150, 140}, [&p] { p.OnMusicButton(); });
  AnimatedButton& exit = ui::Button(panel, "ExitButton", "", {0, -200}, {480, 160}, "Red");
  LocaliseLabel(exit, key::kSettingsExitLevel);
  // Leads to the question about leaving the level; this press alone spends no life.
  exit.onClick.AddListener([&p] { p.OnExitButton(); });
  ui::CloseBadge(panel, size).onClick.AddListener([&p] { p.Close(); });
}

void BuildRateUsPopup(engine::Node& root) {
  const engine::Vec2 size{900, 900};
  engine::Node& panel = ui::PopupFrame(root, size, "");
  engine::Text& title = *root.Find("Panel/Ribbon/Title")->GetComponent<engine::Text>();
  Localise(title, key::kRateTitle);
  title.fontSize = 52;
  // Added before the loop because the stars take their first sprite from it and are entered in its
  // list.
  auto& p = root.AddComponent<RateUsPopup>();
  LocalText(panel, "Message", key::kRateMessage, {0, 190}, {700, 120}, 46, ui::kPanelInk);
  for (int k = 1; k <= 5; ++k) {
    // Centres run from -270 for star 1 through 0 for star 3 to 270 for star 5; at 120 wide,
    // neighbours are 15 apart.
    engine::Node& star =
        ui::Image(panel, "Star" + std::to_string(k), p.grayStar, {120, 120}, {static_cast<float>((k - 3) * 135), 10}, true);
    star.AddComponent<engine::Animator>();
    // The order matters: star k lands at index k - 1, which OnStarClick relies on when it fills
    // the row.
    p.stars.push_back(star.GetComponent<engine::Image>());
    // `k` is copied so that each button keeps its own number after the loop variable is gone.
    star.AddComponent<AnimatedButton>().onClick.AddListener([&p, k] { p.OnStarClick(k); });
  }
  AnimatedButton& submit = ui::Button(panel, "SubmitButton", "", {0, -250}, {440, 160}, "Green");
  LocaliseLabel(submit, key::kRateSubmit);
  submit.onClick.AddListener([&p] { p.OnSubmit(); });
  ui::CloseBadge(panel, size).onClick.AddListener([&p] { p.Close(); });
}

}  // namespace

void RegisterSettingsPopups(engine::Resources& res) {
  // One name stands for the whole set: if this popup is registered, the rest is taken to be
  // registered too.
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
  res.RegisterPrefab(ResetProgressPopup::kPath, [](engine::Node& root) {
    AnimatedButton *ok = nullptr, *cancel = nullptr;
    auto& p = Confirmation<ResetProgressPopup>(root, key::kSettingsResetTitle, key::kSettingsResetMessage, ok, cancel);
    ok->onClick.AddListener([&p] { p.OnOkButtonPressed(); });
    cancel->onClick.AddListener([&p] { p.OnCancelButtonPressed(); });
  });
  RegisterExitGamePopup(res);
}

// Kept apart from the set above, so it can be registered without the other popups; unlike that
// function it does not check for an earlier registration.
void RegisterExitGamePopup(engine::Resources& res) {
  res.RegisterPrefab("Popups/ExitGamePopup", [](engine::Node& root) {
    AnimatedButton *ok = nullptr, *cancel = nullptr;
    auto& p = Confirmation<ExitGamePopup>(root, key::kExitLevelTitle, key::kExitLevelMessage, ok, cancel);
    // The layout's scene change back to the level map.
    ok->node().AddComponent<SceneTransition>().scene = kLevelScene;
    // The handler finds the scene change just added to this button by searching the popup's
    // children, so it may sit anywhere below the root.
    ok->onClick.AddListener([&p] { p.OnOkButtonPressed(); });
    cancel->onClick.AddListener([&p] { p.OnConcelButtonPressed(); });
  });
}

}  // namespace jollop::progress
