#pragma once
// The home screen: the logo, the play button that leads to the level map, the coin balance,
// the settings, sound, music and leaderboard buttons, and the PayPal button while the cash
// switch is on.
#include <functional>

#include "engine/core/scene.h"
#include "engine/ui.h"
#include "screens/base_scene.h"

namespace jollop::progress {

class HomeScene : public BaseScene {
 public:
  static constexpr const char* kMoneyNoticeKey = "money_notice_key";

  // The live home screen (set on creation, cleared on destruction).
  static HomeScene* Instance();

  // Replacements for what the buttons and the start reach in other parts of the game (the
  // rating prompt installs popRateView); empty ones use the plugin manager's leaderboard
  // and the sound manager's toggles.
  struct Actions {
    std::function<void()> showLeaderboard;
    std::function<void()> popRateView;
    std::function<void()> toggleSound;
    std::function<void()> toggleMusic;
  };
  static Actions& actions();

  engine::Node* paypalButton = nullptr;
  engine::Node* soundButton = nullptr;  // each has a child "off" shown while the setting is off
  engine::Node* musicButton = nullptr;
  engine::Text* coinsText = nullptr;
  engine::Text* levelText = nullptr;

  void OpenSettings();
  void OpenPaypal();
  void ShowLeaderboard();
  void ToggleSound();
  void ToggleMusic();

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;
  void OnBackKey() override;

 private:
  void RefreshToggles();
  // The level under Play and the sound and music switches, as stored now.
  void Refresh();
};

// The home screen's layout and controller ("HomeScene").
void BuildHomeScene(engine::Scene& scene);

}  // namespace jollop::progress
