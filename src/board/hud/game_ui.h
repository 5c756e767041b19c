#pragma once
// The level screen's HUD: the limit (moves or time), the level number, the score with its
// three-star bar, the goal row with its headline (or the target of a score goal), the
// in-level booster bar with the overlay shown while a booster is armed, and the settings
// and pass-level buttons.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "board/rules/board_types.h"
#include "board/hud/buy_booster_button.h"
#include "board/hud/goal_ui.h"
#include "board/hud/progress_bar.h"
#include "board/level/level.h"
#include "engine/core/component.h"
#include "engine/ui.h"

namespace jollop::progress { class AnimatedButton; }

namespace jollop::board {

class GameUi : public engine::Component {
 public:
  engine::Text* limitTitleText = nullptr;
  engine::Text* limitText = nullptr;
  engine::Text* scoreText = nullptr;
  engine::Text* levelText = nullptr;
  ProgressBar* progressBar = nullptr;
  GoalUi* goalUi = nullptr;
  engine::Node* goalHeadline = nullptr;
  engine::Node* scoreGoalHeadline = nullptr;
  engine::Text* scoreGoalTitleText = nullptr;
  engine::Text* scoreGoalAmountText = nullptr;
  engine::Node* passLevelButton = nullptr;
  engine::Node* settingsButton = nullptr;
  std::array<BuyBoosterButton*, kNumBoosterTypes> boosterButtons{};
  engine::Image* boosterOverlay = nullptr;       // covers the HUD while a booster is armed
  engine::Text* boosterOverlayText = nullptr;

  // Fills the goal row from the level's goals: a counter per collect goal, and either the
  // goals headline or the score-goal headline with the target.
  void SetGoals(const std::vector<std::shared_ptr<const Goal>>& goals);
  // Empties the goal row (a board rebuild: the next start of play fills it again).
  void ClearGoals();
  void SetPassLevelBtnActive(int loseLevelCount);
  void ShowPassLevelBtn();
  void SetLevelNumber(int level);
  BuyBoosterButton* BoosterButton(BoosterType type) const { return boosterButtons[static_cast<std::size_t>(type)]; }
  // Writes a HUD text through its shrink-to-fit component, when it has one.
  static void SetFitted(engine::Text& text, const std::string& value);
  // Opacity of the booster overlay's panel and text (both follow one value).
  void SetOverlayAlpha(float a);

  // Builds the HUD on the screen's canvas. `landscape` moves the panels beside the board.
  static GameUi& Build(engine::Node& canvas, bool landscape);

 protected:
  void OnCreate() override;

 private:
  void LayOutScoreGoal(bool withCounters);
};

}  // namespace jollop::board
