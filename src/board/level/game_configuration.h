#pragma once
// Game-wide tuning read from "game_configuration".
#include <string>
#include <variant>
#include <vector>

#include "board/rules/board_types.h"
#include "board/level/level.h"

namespace jollop::board {

class TileEntity;

struct TileScoreOverride {
  int score = 0;
};
struct BlockScore : TileScoreOverride {
  BlockType type = BlockType::Block1;
};
struct BlockerScore : TileScoreOverride {
  BlockerType type = BlockerType::None;
};
struct BoosterScore : TileScoreOverride {
  BoosterType type = BoosterType::HorizontalBomb;
};
using TileScoreOverrideEntry = std::variant<BlockScore, BlockerScore, BoosterScore>;
// "{type name}: {score}".
std::string Describe(const TileScoreOverrideEntry& entry);

struct ResolutionOverride {
  std::string name;
  int width = 0;
  int height = 0;
  float zoomLevel = 0;
  float canvasScalingMatch = 0;
};

struct IapItem {
  std::string storeId;
  int numCoins = 0;
  int discount = 0;
  bool mostPopular = false;
  bool bestValue = false;
  CoinIcon coinIcon = CoinIcon::VerySmall;
};

struct GameConfiguration {
  GameConfiguration();

  int maxLives = 0;
  int timeToNextLife = 0;
  int livesRefillCost = 0;
  int initialCoins = 0;
  int numExtraMoves = 0;
  int extraMovesCost = 0;
  int numExtraTime = 0;
  int extraTimeCost = 0;
  int defaultTileScore = 0;
  std::vector<TileScoreOverrideEntry> tileScoreOverrides;
  BoosterMap<int> boosterNeededMatches;
  BoosterMap<int> ingameBoosterAmount;
  BoosterMap<int> ingameBoosterCost;
  float defaultZoomLevel = 0;
  float defaultCanvasScalingMatch = 0;
  std::vector<ResolutionOverride> resolutionOverrides;
  int rewardedAdCoins = 0;
  std::vector<IapItem> iapItems;

  // Score of a destroyed piece: the first matching override of its class, else the default.
  int GetScore(const TileEntity& tileEntity) const;
  int GetBlockScore(BlockType type) const;
  int GetBoosterScore(BoosterType type) const;
  int GetBlockerScore(BlockerType blockerType) const;
  // Board camera zoom for a screen of the given pixel size (exact size matches only).
  float GetZoomLevel(int screenWidth, int screenHeight) const;
  // UI scaling match factor for a screen of the given pixel size.
  float GetCanvasScalingMatch(int screenWidth, int screenHeight) const;
};

}  // namespace jollop::board
