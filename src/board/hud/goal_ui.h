#pragma once
// The HUD's goal row: one counter per collect goal of the level. A counter shows the goal's
// icon and how many are still needed; once the goal is reached the number gives way to a
// tick with a small celebration, and "ReachedGoal" plays once.
#include <memory>
#include <vector>

#include "board/rules/game_state.h"
#include "board/level/level.h"
#include "engine/anim/animation.h"
#include "engine/core/component.h"
#include "engine/ui.h"

namespace jollop::board {

class GoalUiElement : public engine::Component {
 public:
  static constexpr const char* kReachedGoalSound = "ReachedGoal";
  static constexpr const char* kGoalAchievedTrigger = "GoalAchieved";

  engine::Image* image = nullptr;
  engine::Text* amountText = nullptr;
  engine::Node* tick = nullptr;
  engine::Node* cross = nullptr;
  engine::ParticleEffect* effect1 = nullptr;
  engine::ParticleEffect* effect2 = nullptr;

  bool isCompleted = false;
  std::shared_ptr<const Goal> goal;
  int targetAmount = 0;
  int currentAmount = 0;

  // Remembers the goal, shows its icon ("Game/" + kind) and its amount.
  void Fill(std::shared_ptr<const Goal> goal);
  // Follows the attempt's count for the goal's kind; reaching the target shows the tick.
  void UpdateGoal(const GameState& state);
  // Hides the number; completed: tick, "GoalAchieved" and both effects; otherwise the cross.
  void SetCompletedTick(bool completed);

  // A counter node under `parent`, laid out for a cell of the given width.
  static GoalUiElement& Create(engine::Node& parent, float width);

 protected:
  void OnCreate() override;

 private:
  int CountIn(const GameState& state) const;
};

class GoalUi : public engine::Component {
 public:
  std::vector<GoalUiElement*> elements;
  void Clear();
  void UpdateGoals(const GameState& state);
};

}  // namespace jollop::board
