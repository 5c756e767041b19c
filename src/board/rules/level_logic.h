#pragma once
// Loading the level and configuration of a board scene, and resetting the attempt's counters.
#include <string>
#include <string_view>

#include "board/rules/game_model.h"

namespace jollop::board {

class LevelLogic {
 public:
  explicit LevelLogic(GameModel& model) : model_(model) {}

  // Loads "game_configuration" and "Levels/" + levelNumber from `resourceDir` into the
  // model. Throws LevelFormatError when either file is missing or malformed.
  void LoadLevelData(std::string_view resourceDir, int levelNumber);
  // Clears the flags, counts the collectables the goals need and resets the game state.
  void ResetState();

  static std::string LevelResourcePath(int levelNumber) {
    return "Levels/" + std::to_string(levelNumber);
  }

 private:
  GameModel& model_;
};

}  // namespace jollop::board
