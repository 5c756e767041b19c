#include "board/bots/level_check.h"

#include <algorithm>

#include <fmt/format.h>

namespace jollop::board {

namespace {
struct BoardCounts {
  int playable = 0;  // cells that are not holes
  int ice = 0;
  int kinds[kNumBlockTypes] = {};
  int boosters = 0;
};

BoardCounts Count(const Level& level) {
  BoardCounts c;
  for (const auto& t : level.tiles) {
    if (IsHoleTile(t)) continue;
    ++c.playable;
    if (BlockerOf(t) == BlockerType::Ice) ++c.ice;
    if (const auto* b = std::get_if<BlockTile>(&t))
      ++c.kinds[static_cast<int>(b->type)];
    else
      ++c.boosters;
  }
  return c;
}
}  // namespace

std::vector<std::string> CheckLevel(const Level& level) {
  std::vector<std::string> out;
  const auto warn = [&](std::string text) { out.push_back(std::move(text)); };
  using R = LevelRanges;
  if (level.id < 1 || level.id > R::kLastLevel) warn(fmt::format("id {} is outside 1-{}", level.id, R::kLastLevel));
  if (level.width > R::kMaxSide || level.height > R::kMaxSide)
    warn(fmt::format("board {}x{} is larger than {}x{}", level.width, level.height, R::kMaxSide, R::kMaxSide));
  const int maxLimit = level.limitType == LimitType::Moves ? R::kMaxMoves : R::kMaxSeconds;
  if (level.limit < 1 || level.limit > maxLimit)
    warn(fmt::format("limit {} is outside 1-{}", level.limit, maxLimit));
  if (level.penalty < 0 || level.penalty >= std::max(1, level.limit))
    warn(fmt::format("penalty {} is outside 0-{}", level.penalty, std::max(0, level.limit - 1)));
  if (level.collectableChance < 0 || level.collectableChance > 100)
    warn(fmt::format("collectableChance {} is outside 0-100", level.collectableChance));
  if (level.score1 < 1) warn(fmt::format("score1 {} is below 1", level.score1));
  if (!(level.score1 < level.score2 && level.score2 < level.score3))
    warn(fmt::format("star thresholds out of order: {} / {} / {}", level.score1, level.score2, level.score3));

  const BoardCounts c = Count(level);
  if (c.playable == 0) warn("the board has no playable cell");
  bool colourOnBoard = c.kinds[static_cast<int>(BlockType::RandomBlock)] > 0;
  for (int k = 0; k < kNumColors; ++k) colourOnBoard = colourOnBoard || c.kinds[k] > 0;
  if (c.playable > 0 && !colourOnBoard) warn("the board holds no colour block");

  int collectableNeed = 0;
  for (std::size_t g = 0; g < level.goals.size(); ++g) {
    const Goal& goal = *level.goals[g];
    const std::string where = fmt::format("goal {} ({})", g + 1, goal.Description());
    if (const auto* s = dynamic_cast<const ReachScoreGoal*>(&goal)) {
      if (s->score < 1) warn(where + ": score below 1");
      continue;
    }
    if (const auto* b = dynamic_cast<const CollectBlockerGoal*>(&goal)) {
      if (b->amount < 1) warn(where + ": amount below 1");
      if (b->blockerType != BlockerType::Ice)
        warn(where + ": no such cover can be broken");
      else if (b->amount > c.ice)
        warn(fmt::format("{}: impossible, the board has {} ice", where, c.ice));
      continue;
    }
    const auto& k = dynamic_cast<const CollectBlockGoal&>(goal);
    if (k.amount < 1) warn(where + ": amount below 1");
    const int kind = static_cast<int>(k.blockType);
    switch (k.blockType) {
      case BlockType::RandomBlock:
      case BlockType::Empty:
        warn(where + ": impossible, such pieces are never destroyed");
        break;
      case BlockType::Ball:
      case BlockType::Stone:
        // Never refilled: only those on the board can be destroyed.
        if (k.amount > c.kinds[kind])
          warn(fmt::format("{}: impossible, the board has {}", where, c.kinds[kind]));
        break;
      case BlockType::Collectable:
        collectableNeed += k.amount;
        break;
      default: {
        const bool refilled = std::find(level.availableColors.begin(), level.availableColors.end(),
                                        static_cast<ColorBlockType>(kind)) != level.availableColors.end();
        if (!refilled && k.amount > c.kinds[kind])
          warn(fmt::format("{}: impossible, the colour is not refilled and the board has {}", where,
                           c.kinds[kind]));
      }
    }
  }
  const int onBoard = c.kinds[static_cast<int>(BlockType::Collectable)];
  if (collectableNeed > onBoard && level.collectableChance <= 0)
    warn(fmt::format("collectables: the goals need {}, the board has {} and collectableChance is 0",
                     collectableNeed, onBoard));
  return out;
}

}  // namespace jollop::board
