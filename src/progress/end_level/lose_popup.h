#pragma once
// The popup of a lost level: a video continues the same board with extra moves (or extra
// time on a time level); replay spends a life and plays the level again; close spends a
// life and leaves for the level map. Every loss counts toward the pass-level offer.
#include "progress/end_level/popup_parts.h"
#include "screens/popup.h"

namespace jollop::board {
struct GameState;
struct Level;
}  // namespace jollop::board

namespace jollop::services { class ButtonAds; }

namespace jollop::progress {

class LosePopup : public Popup, public OverBoard {
 public:
  static constexpr int kPassLevelLosses = 3;

  engine::Node* moveItem = nullptr;  // the extra-moves offer
  engine::Node* timeItem = nullptr;  // the extra-time offer
  engine::Node* missingItem = nullptr;  // the first goal not reached: its icon and what is left
  engine::Image* missingIcon = nullptr;
  engine::Text* missingText = nullptr;
  engine::Text* titleText = nullptr;
  engine::Text* moveItemText = nullptr;
  engine::Text* timeItemText = nullptr;
  services::ButtonAds* adsButton = nullptr;
  int level = -1;
  bool isButtonClick() const { return choice_.isButtonClick; }

  // Shows the offer that fits the board's limit and what its level still wanted.
  void ShowBoard();
  // The video was watched to the end: the same board goes on; no life is spent.
  void OnAdsFinished();
  void OnReplayButtonPressed();
  void OnCloseButtonPressed();
  // The back key leaves the level as the close button does: a lost board has no play left.
  void OnBackKey() override { OnCloseButtonPressed(); }

 protected:
  void OnStart() override;

 private:
  void RecordLoss();
  // Spends the attempt's life and records its loss (once per popup).
  void Charge();
  bool charged_ = false;
  void ShowMissing(const board::Level& level, const board::GameState& state);
  RewardChoice choice_;
  bool leaving_ = false;
};

}  // namespace jollop::progress
