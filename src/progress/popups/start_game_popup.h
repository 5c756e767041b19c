#pragma once
// The level start popup of the map: the level's number, the stars already earned, its collect
// goals, and the play button that leads to the board.
#include <memory>

#include "board/level/level.h"
#include "engine/core/resources.h"
#include "screens/popup.h"

namespace jollop::progress {

class StartGamePopup : public Popup {
 public:
  engine::Text* title = nullptr;
  engine::Image* stars[3] = {nullptr, nullptr, nullptr};
  std::string enabledStar = "UI/StarFilled";
  engine::Node* goalGroup = nullptr;
  engine::Text* scoreGoalText = nullptr;  // a reach-score level says so here

  // Loads "Levels/" + levelNum and shows it; false (logged) when the file does not load.
  bool LoadLevelData(int levelNum);
  // Remembers the level as the last chosen one and changes to the board.
  void Play();

  int levelNum() const { return levelNum_; }
  int goalWidgetCount() const { return goalGroup ? static_cast<int>(goalGroup->childCount()) : 0; }

 private:
  int levelNum_ = 0;
};

void RegisterStartGamePopup(engine::Resources& resources);

}  // namespace jollop::progress
