#pragma once
// The popup shown when a level begins: the level's collect goals, then after 2.4 s it closes
// itself and starts play on the board that opened it.
#include <memory>
#include <vector>

#include "board/level/level.h"
#include "progress/end_level/popup_parts.h"
#include "screens/popup.h"

namespace jollop::progress {

class LevelGoalsPopup : public Popup, public OverBoard {
 public:
  static constexpr float kShowSeconds = 2.4f;
  static constexpr float kCompactHeight = 440;
  engine::Node* panel = nullptr;
  engine::Node* goalGroup = nullptr;
  engine::Node* headline = nullptr;
  engine::Text* scoreTarget = nullptr;  // shows a reach-score goal's target

  void SetGoals(const std::vector<std::shared_ptr<const board::Goal>>& goals);
  int goalWidgetCount() const { return goalGroup ? static_cast<int>(goalGroup->childCount()) : 0; }

 protected:
  void OnCreate() override;
  void OnStart() override;

 private:
  engine::Routine CloseLater();
};

// A goal widget: the goal's icon and amount (used by the goals and level start popups).
engine::Node& CreateGoalWidget(engine::Node& parent, const board::Goal& goal);

}  // namespace jollop::progress
