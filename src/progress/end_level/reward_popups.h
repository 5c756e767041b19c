#pragma once
// The popups that offer a reward for a rewarded video: the level's one-time cash reward,
// a coin reward (doubled by the video) and the pass-level offer for a player stuck on a
// level.
#include "progress/end_level/popup_parts.h"
#include "screens/popup.h"

namespace jollop::services { class ButtonAds; }

namespace jollop::progress {

class DollarPopup : public Popup, public OverBoard {
 public:
  engine::Text* dollarText = nullptr;
  services::ButtonAds* adsButton = nullptr;
  float addDollar = 0;
  bool isButtonClick() const { return choice_.isButtonClick; }

  void SetDollarCount(float dollars);
  // No thanks: on to the win popup; the offer stays for the next win of this level.
  void OnDeclineButtonPressed();
  // Watched: the level's dollar reward is marked taken, the dollars fly into the bar, and
  // the win popup follows the credit.
  void OnAdsFinished();
  void OnBackKey() override { OnDeclineButtonPressed(); }

 protected:
  void OnStart() override;

 private:
  RewardChoice choice_;
};

class CoinPopup : public Popup {
 public:
  engine::Text* coinText = nullptr;
  services::ButtonAds* adsButton = nullptr;
  int addCoin = 0;
  bool isButtonClick() const { return choice_.isButtonClick; }

  // The amount, shown with two decimals (50 as 50.00).
  void SetCoinCount(int coins);
  // Stores the plain amount now (a claim whose coins must survive the game ending while the
  // popup is open); decline then only shows them, and the video adds the other half.
  void Prepay();
  bool prepaid = false;
  void OnDeclineButtonPressed();
  void OnAdsFinished();
  void OnBackKey() override { OnDeclineButtonPressed(); }

 protected:
  void OnStart() override;

 private:
  RewardChoice choice_;
};

class PassLevelPopup : public Popup, public OverBoard {
 public:
  services::ButtonAds* adsButton = nullptr;
  // Watched: the loss count starts again and the level counts as won with three stars.
  void OnAdsFinished();

 protected:
  void OnStart() override;
};

}  // namespace jollop::progress
