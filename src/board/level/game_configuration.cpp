/*
 * Supplies the starting booster values and answers lookups for scores and screen settings. The
 * lookups walk their override list in order, take the first match and otherwise return the
 * matching default.
 */
#include "board/level/game_configuration.h"

#include "board/rules/tile_entity.h"

namespace jollop::board {

// Gives the booster maps an entry for each type, so a configuration file that names just some of
// them still leaves usable values for the rest.
GameConfiguration::GameConfiguration() {
  boosterNeededMatches.Set(BoosterType::HorizontalBomb, 5);
  boosterNeededMatches.Set(BoosterType::VerticalBomb, 5);
  boosterNeededMatches.Set(BoosterType::Dynamite, 6);
  boosterNeededMatches.Set(BoosterType::ColorBomb, 7);
  for (int i = 0; i < kNumBoosterTypes; ++i) {
    ingameBoosterAmount.Set(static_cast<BoosterType>(i), 1);
    ingameBoosterCost.Set(static_cast<BoosterType>(i), 100);
  }
}

std::string Describe(const TileScoreOverrideEntry& entry) {
  return std::visit(
      [](const auto& o) { return std::string(NameOf(o.type)) + ": " + std::to_string(o.score); },
      entry);
}

namespace {
// The variant alternative selects the class of piece and `kind` the type within it. If a type is
// listed twice, with 50 and then 80, the result is 50.
template <typename Override, typename Kind>
int FirstScore(const std::vector<TileScoreOverrideEntry>& list, Kind kind, int fallback) {
  for (const auto& entry : list)
    if (const auto* o = std::get_if<Override>(&entry); o != nullptr && o->type == kind)
      return o->score;
  return fallback;
}
}  // namespace

int GameConfiguration::GetBlockScore(BlockType type) const {
  return FirstScore<BlockScore>(tileScoreOverrides, type, defaultTileScore);
}

int GameConfiguration::GetBoosterScore(BoosterType type) const {
  return FirstScore<BoosterScore>(tileScoreOverrides, type, defaultTileScore);
}

int GameConfiguration::GetBlockerScore(BlockerType blockerType) const {
  return FirstScore<BlockerScore>(tileScoreOverrides, blockerType, defaultTileScore);
}

int GameConfiguration::GetScore(const TileEntity& tileEntity) const {
  if (const auto* block = tileEntity.AsBlock()) return GetBlockScore(block->type);
  if (const auto* booster = tileEntity.AsBooster()) return GetBoosterScore(booster->type);
  // Pieces that are neither block nor booster get the default; blocker scores are looked up
  // separately through GetBlockerScore.
  return defaultTileScore;
}

float GameConfiguration::GetZoomLevel(int screenWidth, int screenHeight) const {
  // Width and height must both match, so a screen turned on its side needs an entry of its own.
  for (const auto& o : resolutionOverrides)
    if (o.width == screenWidth && o.height == screenHeight) return o.zoomLevel;
  return defaultZoomLevel;
}

float GameConfiguration::GetCanvasScalingMatch(int screenWidth, int screenHeight) const {
  for (const auto& o : resolutionOverrides)
    if (o.width == screenWidth && o.height == screenHeight) return o.canvasScalingMatch;
  return defaultCanvasScalingMatch;
}

}  // namespace jollop::board
