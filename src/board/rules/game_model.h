#pragma once
// All state of one board: level, configuration, pieces per cell, ice layer, counters, flags.
#include <cstdint>
#include <vector>

#include "board/rules/board_types.h"
#include "board/level/game_configuration.h"
#include "board/rules/game_state.h"
#include "board/level/level.h"

namespace jollop::board {

class TileEntity;
class Blocker;

struct GameModel {
  Level level;
  GameConfiguration gameConfig;

  std::vector<TileEntity*> tileEntities;  // one per cell; nullptr is an empty cell
  std::vector<Blocker*> blockers;         // ice cover per cell, or nullptr
  std::vector<Vec2> tilePositions;        // world centre of each cell
  // Per cell, the kind of its piece as a number (kNoKind: empty), kept beside
  // `tileEntities` by every change the rules make, so that scans of the board read one
  // byte per cell instead of a piece through its pointer. Code that empties cells of
  // `tileEntities` directly brings it in line through TileLogic::MarkCellEmptied, or
  // through the next settling pass after TileLogic::MarkAllColumnsDirty.
  std::vector<std::uint8_t> cellKinds;
  static constexpr std::uint8_t kNoKind = 0xff;

  GameState gameState;
  bool gameStarted = false;
  bool gameFinished = false;
  bool currentlyAwardingBoosters = false;
  int currentLimit = 0;
  bool applyingPenalty = false;

  bool boosterMode = false;
  BoosterType currentBoosterButton = BoosterType::HorizontalBomb;

  bool suggestedMatch = false;
  std::vector<TileEntity*> suggestedMatchBlocks;
  float accTime = 0;

  int generatedCollectables = 0;
  int neededCollectables = 0;

  float blockWidth = 0.62f;
  float blockHeight = 0.62f;
  float horizontalSpacing = -0.02f;
  float verticalSpacing = -0.02f;
  float blockFallSpeed = 0.3f;
  Vec2 boardAnchor{0.0f, -0.57f};

  // Screen size in pixels, for the camera and the zoom overrides.
  int screenWidth = 1080;
  int screenHeight = 1920;

  int Width() const { return level.width; }
  int Height() const { return level.height; }
  int CellCount() const { return level.width * level.height; }
  int Index(int x, int y) const { return x + y * level.width; }
  TileDef Cell(int idx) const { return {idx % level.width, idx / level.width}; }
  bool IsValidTileEntity(int x, int y) const {
    return x >= 0 && x < level.width && y >= 0 && y < level.height;
  }
  TileEntity* At(int x, int y) const { return tileEntities[Index(x, y)]; }
  // The cell that holds `piece`, or -1.
  int IndexOf(const TileEntity* piece) const;
};

}  // namespace jollop::board
