/*
 * Fills the model from the level and configuration files and sets an attempt's counters back;
 * LoadLevelData must come first, because ResetState reads the loaded level's goals.
 */
#include "board/rules/level_logic.h"

#include "board/level/level_format.h"

namespace jollop::board {

void LevelLogic::LoadLevelData(std::string_view resourceDir, int levelNumber) {
  model_.gameConfig =
      LoadJsonFile<GameConfiguration>(ResourceFilePath(resourceDir, "game_configuration"));
  model_.level = LoadJsonFile<Level>(ResourceFilePath(resourceDir, LevelResourcePath(levelNumber)));
}

void LevelLogic::ResetState() {
  GameModel& m = model_;
  m.gameStarted = false;
  m.gameFinished = false;
  m.currentlyAwardingBoosters = false;
  m.generatedCollectables = 0;
  m.neededCollectables = 0;
  // Several collectable goals add up: amounts 2 and 3 give 5.
  for (const auto& goal : m.level.goals)
    if (const auto* g = dynamic_cast<const CollectBlockGoal*>(goal.get());
        g != nullptr && g->blockType == BlockType::Collectable)
      m.neededCollectables += g->amount;
  m.gameState.Reset();
}

}  // namespace jollop::board
