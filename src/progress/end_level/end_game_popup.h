#pragma once
// The popups that end a level on the level screen. EndGamePopup carries the level and score
// texts and the replay button; WinPopup adds the stars and the coin reward, paid as a burst
// into the coin bar (doubled after a watched video), after which the player returns to the
// level map.
#include <array>
#include <string>

#include "board/rules/board_presenter.h"
#include "engine/anim/animation.h"
#include "engine/core/routine.h"
#include "engine/ui.h"
#include "progress/end_level/popup_parts.h"
#include "screens/popup.h"

namespace jollop::services { class ButtonAds; }

namespace jollop::progress {

class EndGamePopup : public Popup, public OverBoard {
 public:
  engine::Text* levelText = nullptr;
  engine::Text* scoreText = nullptr;

  // Replays the level on the level screen when a life is left (a replay after a win costs
  // none); with no lives, the buy-lives popup.
  void OnReplayButtonPressed();

 protected:
  // A replay is about to start this level again from this popup.
  virtual void OnLeavingForReplay() {}
};

class WinPopup : public EndGamePopup {
 public:
  static constexpr int kMilestones[3] = {20, 50, 100};
  // The celebration as the popup opens: the score counts up while the stars won pop in one
  // by one, each with a sound and its sparkles, then confetti.
  static constexpr float kScoreCountSeconds = 0.8f, kFirstStarSeconds = 0.35f, kStarIntervalSeconds = 0.3f;

  std::array<engine::Image*, 3> stars{};
  std::array<std::array<engine::ParticleEffect*, 2>, 3> starEffects{};  // coloured, white
  std::string disabledStarSprite = "UI/StarEmpty";
  engine::Text* coinText = nullptr;
  engine::ParticleEffect* confetti = nullptr;  // bursts once the last star is in
  services::ButtonAds* adsButton = nullptr;
  bool isButtonClick() const { return choice_.isButtonClick; }
  int coinCount = 0;
  // The win came through the pass-level offer (no interstitial when it is collected).
  bool passLevelWin = false;
  int earningLevel_ = 0;  // what the reward is for, as the server checks it
  int earningStars_ = 0;

  // The level screen's set-up, in order.
  void Setup(const board::WinPopupSetup& setup);
  void SetStars(int stars);
  void SetLevel(int level);
  void SetScore(int score);
  void SetCoin(int coins);
  // Submits the level to the leaderboard; levels 20, 50 and 100 are attribution milestones.
  void SetRankLevel(int level);

  // Collect: the plain reward (once, and not after the video button was pressed).
  void OnCollectButtonPressed();
  // The video was watched to the end: twice the coins.
  void OnAdsFinished();
  // The back key collects: the player is never left on a finished board.
  void OnBackKey() override { OnCollectButtonPressed(); }

 protected:
  void OnStart() override;
  void OnLeavingForReplay() override;

 private:
  // Pays through the coin bar's burst; once the coins have landed, asks for the interstitial
  // (when `interstitial`) and returns to the level map.
  void PayAndLeave(int coins, bool interstitial = false);
  engine::Routine Celebrate();
  RewardChoice choice_;
  bool prepaid_ = false;  // coinCount is stored
  bool shown_ = false;    // its burst has started
  int starsWon_ = 0;
  int score_ = 0;
};

// The end of the coin burst: back to the level map.
void ReturnToLevelMap();

}  // namespace jollop::progress
