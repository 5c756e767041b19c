/*
 * Builds the home screen's layout and runs its buttons. BuildHomeScene creates the HomeScene
 * component and stores in it pointers to the parts that change later; OnStart then hides what does
 * not apply and fills in the level text and the toggles. Leaderboard, sound and music presses go
 * first to a replacement from the shared actions, if one is installed, and otherwise to the game's
 * own services. After a toggle the crosses and the toast are read back from the stored
 * preferences, whichever path made the change.
 */
#include "progress/scenes/home_scene.h"

#include "data/localisation/lt_localization.h"
#include "engine/anim/animation.h"
#include "engine/core/host.h"
#include "engine/core/instances.h"
#include "engine/anim/tween.h"
#include "framework/audio/sound_manager.h"
#include "framework/views/ui_manager.h"
#include "framework/widgets/flow_light.h"
#include "framework/widgets/screen_fit.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "progress/game/cash_out_switch.h"
#include "progress/game/puzzle_match_manager.h"
#include "screens/popup.h"
#include "screens/scene_transition.h"
#include "progress/scenes/screen_notices.h"
#include "progress/scenes/screen_parts.h"
#include "screens/ui_kit.h"
#include "services/plugin_manager.h"

namespace jollop::progress {
namespace {

HomeScene* g_instance = nullptr;
HomeScene::Actions g_actions;
// The actions are static and outlast a HomeScene, whose OnDestroy clears just the instance
// pointer; this reset drops both.
engine::InstanceReset g_reset([] {
  g_instance = nullptr;
  g_actions = {};
});

// A key that was never stored reads as 1 (on), so the first flip writes 0. A stored value other
// than 1 counts as off and flips to 1.
void FlipSetting(const char* key) {
  platform::Preferences& prefs = platform::Prefs();
  prefs.SetInt(key, prefs.GetInt(key, 1) == 1 ? 0 : 1);
}

// A toggle button: an icon with a red cross "off" over it while the setting is off.
engine::Node& ToggleButton(engine::Node& parent, const std::string& name, const std::string& icon, engine::Vec2 pos) {
  AnimatedButton& b = ui::IconButton(parent, name, icon, pos, 170, "Purple");
  // RefreshToggles finds this child by the name "off", so the two must be changed together.
  engine::Node& off = ui::Image(b.node(), "off", "UI/Cross", {80, 80}, {55, -55});
  off.SetActive(false);
  return b.node();
}

}  // namespace

HomeScene* HomeScene::Instance() { return g_instance; }
HomeScene::Actions& HomeScene::actions() { return g_actions; }

void HomeScene::OnCreate() { g_instance = this; }

void HomeScene::OnDestroy() {
  // If a newer home screen has already registered itself, its pointer must survive the end of this
  // one.
  if (g_instance == this) g_instance = nullptr;
}

void HomeScene::OnStart() {
  // Read once, so the notice and the PayPal button follow the same answer. The notice opens as
  // long as its key is absent from the preferences; this method does not write the key.
  const bool cash = HaveCashOut();
  if (cash && !platform::Prefs().HasKey(kMoneyNoticeKey)) OpenPopup<Popup>("Popups/MoneyNoticePopup");
  if (!cash && paypalButton) paypalButton->SetActive(false);
  if (g_actions.popRateView) g_actions.popRateView();
  Refresh();
}

void HomeScene::Refresh() {
  // Without a game manager the text keeps what it had, which is empty after BuildHomeScene; the
  // toggles are refreshed either way.
  if (levelText && PuzzleMatchManager::instance)
    levelText->text = data::LTLocalization::GetText(data::text_key::kLevel,
                                                     {std::to_string(PuzzleMatchManager::instance->lastSelectedLevel())});
  RefreshToggles();
}

void HomeScene::OpenSettings() {
  // Settings change what this screen shows (sound, music, the level after a reset): it is
  // shown again as the popup closes.
  OpenPopup<Popup>("Popups/SettingsPopup", [this](Popup& settings) { settings.onClose.AddListener([this] { Refresh(); }); });
}
void HomeScene::OpenPaypal() { OpenPopup<Popup>("Popups/PaypalPopup"); }

void HomeScene::ShowLeaderboard() {
  if (g_actions.showLeaderboard) g_actions.showLeaderboard();
  else services::PluginManager::Instance().ShowLeaderBoard();
}

void HomeScene::ToggleSound() {
  // The first of three that exists does the work: the replacement, the live sound manager, or a
  // plain flip of the stored key. The steps after it read "sound_enabled" again, so a replacement
  // has to store the new value there before it returns, or the cross and the toast show the old
  // one.
  if (g_actions.toggleSound) g_actions.toggleSound();
  else if (auto* sounds = framework::SoundManager::Instance()) sounds->ToggleSound();
  else FlipSetting("sound_enabled");
  RefreshToggles();
  const bool on = platform::Prefs().GetInt("sound_enabled", 1) == 1;
  Toast(data::LTLocalization::GetText(on ? data::text_key::kToastSoundOn : data::text_key::kToastSoundOff));
}

void HomeScene::ToggleMusic() {
  // The same order as in ToggleSound, with "music_enabled" as the key that has to be up to date
  // afterwards.
  if (g_actions.toggleMusic) g_actions.toggleMusic();
  else if (auto* sounds = framework::SoundManager::Instance()) sounds->ToggleMusic();
  else FlipSetting("music_enabled");
  RefreshToggles();
  const bool on = platform::Prefs().GetInt("music_enabled", 1) == 1;
  Toast(data::LTLocalization::GetText(on ? data::text_key::kToastMusicOn : data::text_key::kToastMusicOff));
}

void HomeScene::OnBackKey() {
  // The exit confirmation is "Popups/ExitPopup"; a build without it asks through the view
  // layer's yes/no dialog instead, which the back key closes again.
  framework::ContextManager& views = framework::ContextManager::Instance();
  // Popups come first: a view window is popped here only while no popup is open.
  if (!HasPopup() && views.HaveActiveWindow()) {
    views.Pop();
    return;
  }
  // An open popup takes the base class's path even without an exit template, so the question below
  // is asked only when nothing is open.
  if (HasPopup() || host().resources().HasPrefab("Popups/ExitPopup")) {
    BaseScene::OnBackKey();
    return;
  }
  AskYesNo(data::LTLocalization::GetText(data::text_key::kExitAppMessage), [] {
    // Tested when the callback runs, not when the question is asked.
    if (platform::Current().host) platform::Host().Quit();
  });
}

void HomeScene::RefreshToggles() {
  auto show = [](engine::Node* button, const char* key) {
    // The default of 1 matches FlipSetting, so with nothing stored both crosses stay hidden.
    if (!button) return;
    if (engine::Node* off = button->Find("off")) off->SetActive(platform::Prefs().GetInt(key, 1) != 1);
  };
  show(soundButton, "sound_enabled");
  show(musicButton, "music_enabled");
}

void BuildHomeScene(engine::Scene& scene) {
  AddLoader(scene);
  engine::Node& canvas = ScreenCanvas(scene, "HomeCanvas");
  // The controller comes before the buttons because their handlers capture it by reference.
  auto& home = scene.CreateRoot("HomeScene").AddComponent<HomeScene>();
  home.overlay = &canvas;
  using data::text_key::kPlay;

  // Top: coins on the left, settings on the right.
  home.coinsText = &CoinBar(canvas, {0, 1}, {200, -110});
  AnimatedButton& settings = ui::IconButton(canvas, "SettingsButton", "UI/Icon_Settings", {0, 0}, 150, "Purple");
  ui::AnchorAt(settings.node(), {1, 1}, {-110, -110});
  settings.onClick.AddListener([&home] { home.OpenSettings(); });

  // The logo: the name over a fan of the board's blocks, sized by the screen's shape.
  engine::Node& logo = engine::CreateUINode(canvas, "Logo", {1000, 700});
  ui::AnchorAt(logo, {0.5f, 0.5f}, {0, 430});
  auto& scaler = logo.AddComponent<framework::AutoScaler>();
  scaler.thin = 0.9f;
  scaler.fat = 0.8f;
  for (int i = 0; i < 6; ++i) {
    // The six blocks stand 150 apart around the centre, from x = -375 to 375, on an arch that
    // drops by 0.001 * x * x. Block 3 (i = 2, x = -75) sits at about y = 164, block 2 (x = -225)
    // at about 119, and block 1 (x = -375) at about -11, as the two end blocks drop 40 more.
    const float x = static_cast<float>(i - 2.5f) * 150.0f;
    const float y = 170 - 0.02f * x * x * 0.05f - (i == 0 || i == 5 ? 40.0f : 0.0f);
    engine::Node& block = ui::Image(logo, "Block" + std::to_string(i + 1), "Game/Block" + std::to_string(i + 1),
                                    {150, 150}, {x, y});
    // The tilt follows the arch, from 17.5 for the first block to -17.5 for the last.
    block.set_localRotation(static_cast<float>(i - 2.5f) * -7.0f);
  }
  engine::Node& ribbon = ui::Image(logo, "Ribbon", "UI/Ribbon", {860, 290}, {0, -60});
  ui::Text(ribbon, "Title", {0, 30}, {760, 190}, 150, "JOLLOP", ui::kCaption);

  // Play leads to the level map through a fade.
  AnimatedButton& play = ui::Button(canvas, "PlayButton", data::LTLocalization::GetText(kPlay), {0, -180}, {600, 230});
  LocaliseLabel(play, kPlay);
  auto& toLevels = play.node().AddComponent<SceneTransition>();
  toLevels.scene = "LevelScene";
  play.onClick.AddListener([&toLevels] { toLevels.PerformTransition(); });
  auto& shine = play.node().AddComponent<framework::FlowLight>();
  shine.startOffset = -0.2f;
  shine.endOffset = 1.2f;
  shine.duration = 0.8f;
  shine.interval = 2.2f;
  shine.startDelay = 0.6f;
  home.levelText = &ui::Text(canvas, "LevelText", {0, -360}, {700, 100}, 60, "", ui::kCaption);

  // Bottom row: sound, music, leaderboard and (with the cash switch) PayPal.
  engine::Node& bottom = engine::CreateUINode(canvas, "BottomBar", {1000, 220});
  ui::AnchorAt(bottom, {0.5f, 0}, {0, 200});
  // The four buttons have fixed places 220 apart, from -330 to 330, so hiding the PayPal button
  // leaves the other three where they are.
  home.soundButton = &ToggleButton(bottom, "SoundButton", "UI/Icon_Sound", {-330, 0});
  home.musicButton = &ToggleButton(bottom, "MusicButton", "UI/Icon_Music", {-110, 0});
  home.soundButton->GetComponent<AnimatedButton>()->onClick.AddListener([&home] { home.ToggleSound(); });
  home.musicButton->GetComponent<AnimatedButton>()->onClick.AddListener([&home] { home.ToggleMusic(); });
  AnimatedButton& board = ui::IconButton(bottom, "LeaderboardButton", "UI/StarFilled", {110, 0}, 170, "Orange");
  board.onClick.AddListener([&home] { home.ShowLeaderboard(); });
  AnimatedButton& paypal = ui::IconButton(bottom, "PaypalButton", "UI/Dollar", {330, 0}, 170, "Green");
  paypal.onClick.AddListener([&home] { home.OpenPaypal(); });
  home.paypalButton = &paypal.node();
}

}  // namespace jollop::progress
