/*
 * Answers questions about a level's tiles and words its goals as short sentences built from the
 * amount and the type name.
 */
#include "board/level/level.h"

namespace jollop::board {

BlockerType BlockerOf(const LevelTileEntry& tile) {
  // Both tile kinds derive from LevelTile, so one lambda taking the base serves the whole variant.
  return std::visit([](const LevelTile& t) { return t.blockerType; }, tile);
}

bool IsHoleTile(const LevelTileEntry& tile) {
  // A booster tile is not a hole, whatever its blocker.
  const auto* block = std::get_if<BlockTile>(&tile);
  return block != nullptr && block->type == BlockType::Empty;
}

std::string ReachScoreGoal::Description() const {
  return "Reach " + std::to_string(score) + " points";
}

std::string CollectBlockGoal::Description() const {
  return "Collect " + std::to_string(amount) + " " + std::string(NameOf(blockType));
}

std::string CollectBlockerGoal::Description() const {
  return "Collect " + std::to_string(amount) + " " + std::string(NameOf(blockerType));
}

}  // namespace jollop::board
