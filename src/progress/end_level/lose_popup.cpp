/*
 * Offers three ways on from a lost level and settles what each costs. The video path continues the
 * same board without a charge, while replay and close go through Charge, which takes a life and
 * records the loss. charged_ keeps that to once per popup, even when replay is pressed again.
 * choice_ is shared with the video button, so a pressed video holds back the first replay;
 * leaving_ makes replay and close do nothing once close was pressed.
 */
#include "progress/end_level/lose_popup.h"

#include "board/rules/board_controls.h"
#include "data/localisation/lt_localization.h"
#include "engine/core/host.h"
#include "framework/widgets/orra_text.h"
#include "platform/platform.h"
#include "progress/end_level/end_game_popup.h"
#include "progress/game/puzzle_match_manager.h"
#include "progress/models/level_progress.h"
#include "progress/models/lives_system.h"
#include "screens/base_scene.h"
#include "services/ads/ads_position.h"
#include "services/ads/button_ads.h"
#include "services/plugin_manager.h"

namespace jollop::progress {
namespace {

// Without a manager or its lives component the stored count is lowered directly. It stops at zero:
// 1 becomes 0, and 0 or an absent key stays 0.
void RemoveLife() {
  if (PuzzleMatchManager* m = PuzzleMatchManager::instance; m && m->livesSystem) {
    m->livesSystem->RemoveLife();
  } else {
    auto& prefs = platform::Prefs();
    prefs.SetInt(LivesSystem::kNumLivesKey, std::max(0, prefs.GetInt(LivesSystem::kNumLivesKey, 0) - 1));
    prefs.DeleteKey(LivesSystem::kLevelInPlayKey);
  }
}

}  // namespace

void LosePopup::OnStart() {
  Popup::OnStart();
  if (adsButton) {
    adsButton->Init([this] { OnAdsFinished(); });
    // The binding keeps a reference to choice_, so a video wait that gives up makes the first
    // replay possible again.
    BindChoice(adsButton, choice_);
  }
}

void LosePopup::ShowBoard() {
  if (!board) return;
  const board::Level& l = board->PlayedLevel();
  level = l.id;
  // The limit type decides which of the two offers and which title show; both offer texts are
  // filled either way.
  const bool timed = l.limitType == board::LimitType::Time;
  if (moveItem) moveItem->SetActive(!timed);
  if (timeItem) timeItem->SetActive(timed);
  const board::GameConfiguration& config = board->Configuration();
  if (moveItemText)
    moveItemText->text = data::LTLocalization::GetText(data::text_key::kLoseExtraMoves, {std::to_string(config.numExtraMoves)});
  if (timeItemText)
    timeItemText->text = data::LTLocalization::GetText(data::text_key::kLoseExtraTime, {std::to_string(config.numExtraTime)});
  ShowMissing(l, board->State());
  if (titleText) {
    const std::string_view key = timed ? data::text_key::kLoseOutOfTime : data::text_key::kLoseOutOfMoves;
    titleText->text = data::LTLocalization::GetText(key);
    // The title's localised label re-reads its key when it starts: it must be this one.
    if (auto* label = titleText->node().GetComponent<framework::OrraText>()) label->textKey = std::string(key);
  }
}

// Looks for the first unfinished goal of a kind it can picture and shows only that one; null,
// completed and unknown goals are passed over.
void LosePopup::ShowMissing(const board::Level& l, const board::GameState& state) {
  if (!missingItem) return;
  std::string sprite;
  int left = 0;
  for (const auto& goal : l.goals) {
    if (!goal || goal->IsComplete(state)) continue;
    if (auto* b = dynamic_cast<const board::CollectBlockGoal*>(goal.get())) {
      sprite = "Game/" + std::string(board::NameOf(b->blockType));
      // For example, a goal of 20 blocks with 14 collected leaves 6.
      left = b->amount - state.Blocks(b->blockType);
    } else if (auto* c = dynamic_cast<const board::CollectBlockerGoal*>(goal.get())) {
      sprite = "Game/" + std::string(board::NameOf(c->blockerType));
      left = c->amount - state.Blockers(c->blockerType);
    } else if (auto* s = dynamic_cast<const board::ReachScoreGoal*>(goal.get())) {
      sprite = "UI/StarFilled";
      left = s->score - state.score;
    } else {
      continue;
    }
    break;
  }
  // With no goal found, left is still 0 and the whole item is hidden.
  missingItem->SetActive(left > 0);
  if (left <= 0) return;
  if (missingIcon) missingIcon->sprite = sprite;
  if (missingText) missingText->text = data::LTLocalization::GetText(data::text_key::kLoseGoalLeft, {std::to_string(left)});
}

void LosePopup::OnAdsFinished() {
  Close();
  if (board) {
    board->ContinuePlay();
    ShowBoard();
  }
}

void LosePopup::OnReplayButtonPressed() {
  if (leaving_) return;
  // The failed attempt is charged once: the first replay spends the life and records the
  // loss; a replay after the buy-lives popup refilled the stock only starts the level.
  if (!charged_) {
    // Fails while the video button holds the choice, so nothing is charged during a video wait.
    if (!choice_.TakeDecline()) return;
    DisableAdsButton(adsButton);
    services::PluginManager::Instance().RequestInterstitial(services::AdsPosition::GameMiddle);
    Charge();
  }
  if (board) {
    // Checked after the charge, so spending the last life leads to the buy-lives popup. This popup
    // stays open then, and the next press comes straight here.
    if (platform::Prefs().GetInt(LivesSystem::kNumLivesKey, 0) > 0) {
      board->ReplayLevel();
      Close();
    } else if (parentScene) {
      parentScene->OpenPopupByName("Popups/BuyLivesPopup", {});
    }
  }
}

void LosePopup::OnCloseButtonPressed() {
  if (leaving_) return;
  // Set directly instead of asking the choice first: close works even while the video button holds
  // it.
  leaving_ = true;
  // On the way out nothing else may be taken: no replay, no video.
  choice_.isButtonClick = true;
  DisableAdsButton(adsButton);
  services::PluginManager::Instance().RequestInterstitial(services::AdsPosition::GameMiddle);
  // A replay that ended at the buy-lives popup has already paid for this attempt.
  if (!charged_) Charge();
  ReturnToLevelMap();
}

void LosePopup::Charge() {
  charged_ = true;
  RemoveLife();
  RecordLoss();
}

void LosePopup::RecordLoss() {
  int count = LevelProgress::LoseLevelCount() + 1;
  if (PuzzleMatchManager* m = PuzzleMatchManager::instance) {
    m->set_loseLevelCount(count);
    // Read back through the manager, so the test below uses the count as stored.
    count = m->loseLevelCount();
  } else {
    LevelProgress::SetLoseLevelCount(count);
  }
  // With 2 losses stored, this one makes 3 and the button shows; it shows on later losses too
  // until the count is reset.
  if (count >= kPassLevelLosses)
    if (board) board->ShowPassLevelButton();
}

}  // namespace jollop::progress
