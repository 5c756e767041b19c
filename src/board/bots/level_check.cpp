/*
 * Produces readable warnings about a level, one string per finding. CheckLevel looks at the level
 * record alone: it tallies the tiles with Count, tests the plain ranges, compares goals with what
 * the board and its refills can supply, and then walks the grid for cells and columns that cannot
 * work. CheckPlayed takes games already simulated and judges the star thresholds and the
 * difficulty from the wins among them. Neither changes the level, and a finding does not stop the
 * checks after it, so a single fault can lead to several lines.
 */
#include "board/bots/level_check.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

namespace jollop::board {

namespace {
struct BoardCounts {
  int playable = 0;  // cells that are not holes
  int ice = 0;
  int kinds[kNumBlockTypes] = {};
  int boosters = 0;
};

// Booster tiles count as playable, and ice is counted over blocks and boosters alike. Holes are
// skipped first, so they appear in none of the tallies.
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
  // A penalty must be smaller than the limit: a limit of 20 allows 0 to 19. Both max calls serve a
  // limit below 1, where only a penalty of 0 passes and the message prints 0-0 instead of a
  // negative bound.
  if (level.penalty < 0 || level.penalty >= std::max(1, level.limit))
    warn(fmt::format("penalty {} is outside 0-{}", level.penalty, std::max(0, level.limit - 1)));
  if (level.collectableChance < 0 || level.collectableChance > 100)
    warn(fmt::format("collectableChance {} is outside 0-100", level.collectableChance));
  if (level.score1 < 1) warn(fmt::format("score1 {} is below 1", level.score1));
  // The order is strict, so equal thresholds such as 100 / 100 / 200 are reported as well.
  if (!(level.score1 < level.score2 && level.score2 < level.score3))
    warn(fmt::format("star thresholds out of order: {} / {} / {}", level.score1, level.score2, level.score3));

  const BoardCounts c = Count(level);
  if (c.playable == 0) warn("the board has no playable cell");
  // A random block counts as colour. The loop relies on the colours holding the first kNumColors
  // values of BlockType.
  bool colourOnBoard = c.kinds[static_cast<int>(BlockType::RandomBlock)] > 0;
  for (int k = 0; k < kNumColors; ++k) colourOnBoard = colourOnBoard || c.kinds[k] > 0;
  // Skipped for a board without playable cells, which has just been reported.
  if (c.playable > 0 && !colourOnBoard) warn("the board holds no colour block");

  // Summed over the goals and compared after the loop, because several collectable goals draw on
  // the same pieces.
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
    // The cast to a reference throws std::bad_cast for any other goal type, so a new type needs
    // its own branch above this line.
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
        // No verdict yet: refills may bring more collectables, which the check after the loop
        // takes into account.
        collectableNeed += k.amount;
        break;
      default: {
        // A refilled colour has no fixed supply, so its amount is not limited. For one that is not
        // refilled the starting blocks are all there is: a goal of 12 with 8 on the board is
        // impossible. The cast needs ColorBlockType and BlockType to number the colours alike.
        const bool refilled = std::find(level.availableColors.begin(), level.availableColors.end(),
                                        static_cast<ColorBlockType>(kind)) != level.availableColors.end();
        if (!refilled && k.amount > c.kinds[kind])
          warn(fmt::format("{}: impossible, the colour is not refilled and the board has {}", where,
                           c.kinds[kind]));
      }
    }
  }
  // Without the remaining-moves bonus a score-only level ends at the tap that reaches the
  // goal, and its stars tell only how far that tap overshot.
  const bool scoreOnly = !level.goals.empty() && std::all_of(level.goals.begin(), level.goals.end(), [](const auto& g) {
    return dynamic_cast<const ReachScoreGoal*>(g.get()) != nullptr;
  });
  if (scoreOnly && !(level.limitType == LimitType::Moves && level.awardBoostersWithRemainingMoves))
    warn("only a score goal and no remaining-moves bonus: the stars reward the last tap's overshoot");
  // Boards a player would find broken or pointless.
  if (level.availableColors.size() == 1) warn("only one colour: every tap matches");
  const int shortest = level.limitType == LimitType::Moves ? R::kShortestMoves : R::kShortestSeconds;
  // A limit below 1 has already been reported as out of range, so it is not reported again as too
  // short.
  if (level.limit >= 1 && level.limit < shortest)
    warn(fmt::format("limit {} is too short to play (at least {})", level.limit, shortest));
  // Cells outside the board count as holes, so edge and corner cells need no special case. Tiles
  // are stored row by row: on a board 8 wide, cell 3,2 is at index 3 + 2 * 8 = 19.
  const auto hole = [&](int x, int y) {
    return x < 0 || y < 0 || x >= level.width || y >= level.height ||
           IsHoleTile(level.tiles[static_cast<std::size_t>(x + y * level.width)]);
  };
  // The lookups index tiles by width and height, so a list of another size would be read out of
  // bounds; the walk is skipped then.
  if (static_cast<int>(level.tiles.size()) == level.width * level.height)
    for (int y = 0; y < level.height; ++y)
      for (int x = 0; x < level.width; ++x)
        if (!hole(x, y) && hole(x - 1, y) && hole(x + 1, y) && hole(x, y - 1) && hole(x, y + 1))
          warn(fmt::format("cell {},{} is isolated: its block can never match", x, y));
  const int onBoard = c.kinds[static_cast<int>(BlockType::Collectable)];
  // Any chance above 0 lets refills make up the shortfall. Needing 3 with 2 on the board is
  // reported only when the chance is 0.
  if (collectableNeed > onBoard && level.collectableChance <= 0)
    warn(fmt::format("collectables: the goals need {}, the board has {} and collectableChance is 0",
                     collectableNeed, onBoard));
  // A stone never falls and breaks only beside a match; one with no neighbour a block can
  // reach caps its column for good, and a collectable above it never reaches the bottom.
  if (collectableNeed > 0 && static_cast<int>(level.tiles.size()) == level.width * level.height) {
    // Gives Empty outside the board and no value for a booster tile, so that `walled` does not
    // take a booster for a wall.
    const auto typeAt = [&](int x, int y) -> std::optional<BlockType> {
      if (x < 0 || y < 0 || x >= level.width || y >= level.height) return BlockType::Empty;
      const auto* b = std::get_if<BlockTile>(&level.tiles[static_cast<std::size_t>(x + y * level.width)]);
      return b ? std::optional<BlockType>(b->type) : std::nullopt;
    };
    // Another stone counts as a wall too, so two stones side by side with holes or stones all
    // around them are both found unbreakable.
    const auto walled = [&](int x, int y) {
      const auto t = typeAt(x, y);
      return t && (*t == BlockType::Empty || *t == BlockType::Stone);
    };
    for (int x = 0; x < level.width; ++x) {
      bool capped = false;
      // Goes from the bottom row up, because `capped` must already be set by a stone when the
      // cells above it are looked at. Once set, it holds for the rest of the column.
      for (int y = level.height - 1; y >= 0; --y) {
        const auto t = typeAt(x, y);
        if (t == BlockType::Stone && walled(x - 1, y) && walled(x + 1, y) && walled(x, y - 1) && walled(x, y + 1))
          capped = true;
        if (capped && t == BlockType::Collectable)
          warn(fmt::format("collectable at {},{} sits above a stone that can never break", x, y));
      }
      // Concerns pieces that arrive during play, so it is reported once per column even when no
      // collectable starts there.
      if (capped && level.collectableChance > 0)
        warn(fmt::format("column {} is capped by a stone that can never break: collectables refilled there are lost", x));
    }
  }
  return out;
}

}  // namespace jollop::board

namespace jollop::board {

// Uses only games won without a continue. The first two checks run on any number of wins; the
// later ones wait for kMinWins, since a few games say little about which stars can be reached.
std::vector<std::string> CheckPlayed(const Level& level, const std::vector<GameResult>& games) {
  std::vector<std::string> out;
  int wins = 0, zero = 0, two = 0, three = 0, oneMove = 0, ones = 0;
  // Moves used, summed for the one-star and three-star wins. The comparison at the end needs
  // kMinWins / 2 = 10 wins of each kind, which also keeps its divisions away from zero.
  double oneMoves = 0, threeMoves = 0;
  for (const auto& g : games) {
    if (!g.won) continue;
    ++wins;
    // Worked out again from the score and the level passed in, not read from the stored stars, so
    // the verdict follows this level's thresholds.
    const int stars = StarsFor(level, g.score);
    zero += stars == 0 ? 1 : 0;
    two += stars >= 2 ? 1 : 0;
    three += stars == 3 ? 1 : 0;
    oneMove += g.movesUsed <= 1 ? 1 : 0;
    if (stars == 1) {
      ++ones;
      oneMoves += g.movesUsed;
    }
    if (stars == 3) threeMoves += g.movesUsed;
  }
  if (zero > 0) out.push_back(fmt::format("{} of {} wins score below score1 {}: a win without a star", zero, wins, level.score1));
  // Reports more than one win in ten, in whole numbers: 2 of 20 passes (20 > 20 is false) and 3 of
  // 20 is reported. With no wins, 0 > 0 is false and nothing is said.
  if (oneMove * 10 > wins) out.push_back(fmt::format("trivial: {} of {} wins took one move", oneMove, wins));
  if (wins < kMinWins) return out;
  if (three == 0) out.push_back(fmt::format("no win of {} reaches 3 stars (score3 {})", wins, level.score3));
  else if (two == 0) out.push_back(fmt::format("no win of {} reaches 2 stars (score2 {})", wins, level.score2));
  if (three == wins) out.push_back(fmt::format("every win gets 3 stars (score3 {})", level.score3));
  // Where faster wins score more, three stars should go to the faster wins.
  if (level.limitType == LimitType::Moves && level.awardBoostersWithRemainingMoves && ones >= kMinWins / 2 &&
      three >= kMinWins / 2 && threeMoves / three >= oneMoves / ones)
    out.push_back(fmt::format("3-star wins use {:.1f} moves on average, 1-star wins {:.1f}: the stars do not reward speed",
                              threeMoves / three, oneMoves / ones));
  return out;
}

}  // namespace jollop::board
