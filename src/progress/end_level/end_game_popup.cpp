#include "progress/end_level/end_game_popup.h"

#include "board/scene/game_scene.h"
#include "data/localisation/lt_localization.h"
#include "engine/core/host.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "screens/base_scene.h"
#include "progress/game/puzzle_match_manager.h"
#include "progress/models/lives_system.h"
#include "screens/scene_transition.h"
#include "progress/scenes/game_screens.h"
#include "progress/shop/currency_bars.h"
#include "services/ads/ads_position.h"
#include "services/ads/button_ads.h"
#include "services/kochava_attribute_handler.h"
#include "services/plugin_manager.h"

namespace jollop::progress {

void ReturnToLevelMap() { Transition::LoadLevel(kLevelScene, 1.0f, engine::Color::Black()); }

// --- EndGamePopup ---

void EndGamePopup::OnReplayButtonPressed() {
  board::GameScene* board = LevelController(parentScene);
  if (!board) return;
  if (platform::Prefs().GetInt(LivesSystem::kNumLivesKey, 0) >= 1) {
    board->flow().ResetLevelData();
    Close();
  } else {
    board->OpenPopupByName("Popups/BuyLivesPopup", {});
  }
}

// --- WinPopup ---

void WinPopup::OnStart() {
  EndGamePopup::OnStart();
  if (adsButton) {
    adsButton->Init([this] { OnAdsFinished(); });
    // Pressing the video button takes the choice: the plain reward is gone from then on.
    if (auto* b = adsButton->node().GetComponent<engine::Button>())
      b->onClick.AddListener([this] { choice_.isButtonClick = true; });
  }
}

void WinPopup::Setup(const board::WinPopupSetup& s) {
  passLevelWin = s.passLevel;
  SetStars(s.stars);
  SetLevel(s.level);
  SetScore(s.score);
  SetCoin(s.coins);
  SetRankLevel(s.rankLevel);
}

void WinPopup::SetStars(int n) {
  int from = 3;  // n = 3 or any other value darkens nothing
  if (n == 2) from = 2;
  else if (n == 1) from = 1;
  else if (n == 0) from = 0;
  for (int i = from; i < 3; ++i) {
    if (stars[static_cast<std::size_t>(i)]) stars[static_cast<std::size_t>(i)]->sprite = disabledStarSprite;
    for (engine::ParticleEffect* fx : starEffects[static_cast<std::size_t>(i)])
      if (fx) fx->node().SetActive(false);
  }
}

void WinPopup::SetLevel(int level) {
  if (levelText) levelText->text = data::LTLocalization::GetText(data::text_key::kLevel, {std::to_string(level)});
}

void WinPopup::SetScore(int score) {
  if (scoreText) scoreText->text = std::to_string(score);
}

void WinPopup::SetCoin(int coins) {
  coinCount = coins;
  if (coinText) coinText->text = std::to_string(coins);
}

void WinPopup::SetRankLevel(int level) {
  services::PluginManager::Instance().SubmitScore(level);
  services::KochavaAttributeHandler* attribution = services::KochavaAttributeHandler::Instance();
  if (!attribution) return;
  if (level == 20) attribution->TrackingLevelCompleteEvent5(level);
  else if (level == 50) attribution->TrackingLevelCompleteEvent10(level);
  else if (level == 100) attribution->TrackingLevelCompleteEvent15(level);
}

void WinPopup::OnCollectButtonPressed() {
  if (!choice_.TakeDecline()) return;
  DisableAdsButton(adsButton);
  if (!passLevelWin) services::PluginManager::Instance().RequestInterstitial(services::AdsPosition::GameMiddle);
  Close();
  PayAndLeave(coinCount);
}

void WinPopup::OnAdsFinished() {
  Close();
  PayAndLeave(2 * coinCount);
}

void WinPopup::PayAndLeave(int coins) {
  // The burst runs on the coin bar, which outlives this popup; the map follows the credit.
  if (BuyCoinsBar* bar = BuyCoinsBar::instance) {
    bar->AddCoins(coins, [] { ReturnToLevelMap(); });
  } else {
    // No bar to fly into: the coins are credited at once, never lost.
    platform::LogWarning("win reward: no coin bar on this screen; " + std::to_string(coins) + " coins credited directly");
    if (PuzzleMatchManager* m = PuzzleMatchManager::instance) m->coinsSystem.BuyCoins(coins);
    ReturnToLevelMap();
  }
}

}  // namespace jollop::progress
