#include "progress/end_level/end_game_popup.h"

#include <algorithm>
#include <cmath>

#include "board/rules/board_controls.h"
#include "data/localisation/lt_localization.h"
#include "engine/anim/tween.h"
#include "engine/core/host.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "screens/base_scene.h"
#include "progress/game/puzzle_match_manager.h"
#include "progress/models/lives_system.h"
#include "screens/scene_transition.h"
#include "progress/scenes/game_screens.h"
#include "progress/shop/currency_bars.h"
#include "server/earnings_queue.h"
#include "services/ads/ads_position.h"
#include "services/ads/button_ads.h"
#include "services/kochava_attribute_handler.h"
#include "services/plugin_manager.h"

namespace jollop::progress {

void ReturnToLevelMap() { Transition::LoadLevel(kLevelScene, 1.0f, engine::Color::Black()); }

// --- EndGamePopup ---

void EndGamePopup::OnReplayButtonPressed() {
  if (!board) return;
  if (platform::Prefs().GetInt(LivesSystem::kNumLivesKey, 0) >= 1) {
    OnLeavingForReplay();
    board->ReplayLevel();
    Close();
  } else if (parentScene) {
    parentScene->OpenPopupByName("Popups/BuyLivesPopup", {});
  }
}

// --- WinPopup ---

void WinPopup::OnStart() {
  EndGamePopup::OnStart();
  StartRoutine(Celebrate());
  if (adsButton) {
    adsButton->Init([this] { OnAdsFinished(); });
    // Pressing the video button takes the choice until the video pays or its wait gives up.
    BindChoice(adsButton, choice_);
  }
}

void WinPopup::Setup(const board::WinPopupSetup& s) {
  passLevelWin = s.passLevel;
  earningLevel_ = s.level;
  earningStars_ = s.stars;
  SetStars(s.stars);
  SetLevel(s.level);
  SetScore(s.score);
  SetCoin(s.coins);
  SetRankLevel(s.rankLevel);
  // The shown coins are the player's from here on, however the popup is left (collect,
  // video, replay, quit or a killed game): stored now, shown by the burst later.
  if (!prepaid_ && coinCount > 0) {
    prepaid_ = true;
    if (passLevelWin) server::EarningsQueue::Instance().Expect("pass", earningLevel_);
    else server::EarningsQueue::Instance().Expect("level", earningLevel_, earningStars_);
    if (BuyCoinsBar* bar = BuyCoinsBar::instance) bar->Prepay(coinCount);
    else if (PuzzleMatchManager* m = PuzzleMatchManager::instance) m->coinsSystem.BuyCoins(coinCount);
    else prepaid_ = false;
  }
}

void WinPopup::OnLeavingForReplay() {
  // The stored coins fly into the bar as the board starts again.
  if (!prepaid_ || shown_) return;
  shown_ = true;
  if (BuyCoinsBar* bar = BuyCoinsBar::instance) bar->AddCoins(0, {}, coinCount);
}

engine::Routine WinPopup::Celebrate() {
  const int won = std::clamp(starsWon_, 0, 3);
  auto& tw = host().tweens();
  for (int i = 0; i < won; ++i)
    if (engine::Image* star = stars[static_cast<std::size_t>(i)]) star->node().set_localScale({0, 0, 1});
  if (scoreText && score_ > 0) {
    engine::Text* text = scoreText;
    text->text = "0";
    tw.Float(0, static_cast<float>(score_), kScoreCountSeconds,
             [text](float v) { text->text = std::to_string(static_cast<int>(std::lround(v))); })
        ->SetEase(engine::Ease::OutQuad)
        .SetTarget(&text->node());
  }
  co_await engine::Wait(kFirstStarSeconds);
  for (int i = 0; i < won; ++i) {
    engine::Image* star = stars[static_cast<std::size_t>(i)];
    if (!star) continue;
    tw.Scale(star->node(), 1.0f, 0.35f)->SetEase(engine::Ease::OutBack).SetTarget(&star->node());
    for (engine::ParticleEffect* fx : starEffects[static_cast<std::size_t>(i)])
      if (fx) fx->Play();
    PlayEffectSound("wheel_ding");
    co_await engine::Wait(kStarIntervalSeconds);
  }
  if (confetti) confetti->Play();
}

void WinPopup::SetStars(int n) {
  starsWon_ = n;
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
  score_ = score;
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
  Close();
  // The reward first: the interstitial is asked for once the coins have landed in the bar,
  // so that the player sees the burst and the count go up, not an advert over them.
  PayAndLeave(prepaid_ ? 0 : coinCount, /*interstitial=*/!passLevelWin);
}

void WinPopup::OnAdsFinished() {
  Close();
  // The video doubles the reward: with the plain coins already stored, only the extra.
  PayAndLeave(prepaid_ ? coinCount : 2 * coinCount);
}

void WinPopup::PayAndLeave(int coins, bool interstitial) {
  // The server checks the credit against the level's rules. Coins stored when the popup
  // opened were the win's own record; what a video adds on top of them is the video's.
  if (coins > 0) {
    if (prepaid_) server::EarningsQueue::Instance().Expect("video");
    else if (passLevelWin) server::EarningsQueue::Instance().Expect("pass", earningLevel_);
    else server::EarningsQueue::Instance().Expect("level", earningLevel_, earningStars_);
  }
  auto leave = [interstitial] {
    if (interstitial) services::PluginManager::Instance().RequestInterstitial(services::AdsPosition::GameMiddle);
    ReturnToLevelMap();
  };
  // The burst runs on the coin bar, which outlives this popup; the map follows the credit.
  const int shown = prepaid_ && !shown_ ? coinCount : 0;
  shown_ = true;
  if (BuyCoinsBar* bar = BuyCoinsBar::instance) {
    bar->AddCoins(coins, leave, shown);
  } else {
    // No bar to fly into: the coins are credited at once, never lost.
    platform::LogWarning("win reward: no coin bar on this screen; " + std::to_string(coins) + " coins credited directly");
    if (PuzzleMatchManager* m = PuzzleMatchManager::instance; m && coins > 0) m->coinsSystem.BuyCoins(coins);
    leave();
  }
}

}  // namespace jollop::progress
