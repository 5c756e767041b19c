/*
 * Plays turns for a simulated player and decides when it reaches for an in-level booster.
 * ChooseMove has the finder list the candidates, lets dice turn some turns into a penalty tap or a
 * random move, and otherwise takes the candidate of highest value, to which FollowUp can add half
 * the value of the best group left afterwards. ChooseInLevelBooster rates possible placements and
 * arms the best one, which the next ChooseMove call uses up. The armed cell, one random stream and
 * the scratch buffers are shared between calls, so their order matters.
 */
#include "board/bots/player_model.h"

#include <algorithm>

#include "board/level/level.h"

namespace jollop::board {

namespace {
// Paired with kDy: up, down, left, right. Row 0 is the top of the board, so a smaller y is higher
// up.
constexpr int kDx[4] = {0, 0, -1, 1};
constexpr int kDy[4] = {-1, 1, 0, 0};

// Cell codes of the settled-board estimate: colours 0-5, then the rest.
constexpr std::int8_t kEmpty = -1;
constexpr std::int8_t kOther = 6;  // a piece that falls but never matches
constexpr std::int8_t kHole = 7;   // fixed; pieces pass through it
constexpr std::int8_t kStone = 8;  // fixed; stops the pieces above it

// Share of the follow-up's value added to a move's own value.
constexpr double kFollowUpWeight = 0.5;
// Moves (or seconds) left at which a player reaches for an in-level booster.
constexpr int kRescueMoves = 2;
constexpr int kRescueSeconds = 8;

// Colours must keep their kind number, because FollowUp uses the code as an index into the goal
// weights.
std::int8_t Code(const TileEntity* e) {
  if (e == nullptr) return kEmpty;
  if (IsColorBlock(e)) return static_cast<std::int8_t>(e->kind());
  if (e->kind() == PieceKind::Empty) return kHole;
  if (e->kind() == PieceKind::Stone) return kStone;
  return kOther;
}
}  // namespace

double PlayerBot::FollowUp(const GameModel& m, const GoalWeights& weights, const MoveCandidate& c) {
  const int w = m.Width();
  const int h = m.Height();
  const int n = m.CellCount();
  // Each candidate starts from a fresh copy of the snapshot, so grid_ must already hold this
  // turn's board; ChooseMove fills it.
  after_ = grid_;
  const int* cells = finder_.CellsOf(c);
  for (int j = 0; j < c.count; ++j) {
    const int i = cells[j];
    // A hole must keep its code: marked empty, it would become a cell where pieces can land.
    if (after_[static_cast<std::size_t>(i)] == kHole) continue;
    after_[static_cast<std::size_t>(i)] = kEmpty;
    // Only a group also takes the balls and stones beside it; a booster clears just the cells
    // listed for it.
    if (c.booster) continue;
    for (int d = 0; d < 4; ++d) {
      const int nx = i % w + kDx[d];
      const int ny = i / w + kDy[d];
      if (!m.IsValidTileEntity(nx, ny)) continue;
      const TileEntity* o = m.tileEntities[nx + ny * w];
      if (IsKind(o, PieceKind::Ball) || IsKind(o, PieceKind::Stone)) after_[static_cast<std::size_t>(nx + ny * w)] = kEmpty;
    }
  }
  // Gravity: in each stretch of a column between stones, the pieces close up at the bottom
  // of its non-hole cells; the cells left above stay unknown.
  for (int x = 0; x < w; ++x) {
    // The lowest cell the next piece may land on; it is never above the row being read. Example,
    // top to bottom: 2, 3, hole, empty. The 3 drops to the bottom row, then the 2 skips the hole
    // and lands in row 1, giving empty, 2, hole, 3.
    int write = h - 1;
    for (int y = h - 1; y >= 0; --y) {
      const auto at = static_cast<std::size_t>(x + y * w);
      const std::int8_t v = after_[at];
      if (v == kStone) {
        for (int r = write; r > y; --r)
          if (after_[static_cast<std::size_t>(x + r * w)] != kHole) after_[static_cast<std::size_t>(x + r * w)] = kEmpty;
        // Pieces above a stone cannot pass it, so their landing cells start again just over it.
        write = y - 1;
        continue;
      }
      if (v == kHole || v == kEmpty) continue;
      while (write > y && after_[static_cast<std::size_t>(x + write * w)] == kHole) --write;
      // A piece already in place must be left out, or the second assignment would erase it.
      if (write != y) {
        after_[static_cast<std::size_t>(x + write * w)] = v;
        after_[at] = kEmpty;
      }
      --write;
    }
  }
  // Best group on the settled estimate.
  if (mark_.size() < static_cast<std::size_t>(n)) mark_.assign(static_cast<std::size_t>(n), 0);
  // A new generation number makes all earlier marks stale without clearing the buffer. It is
  // raised before use, so the zeros of a fresh buffer do not count as visited.
  ++markGeneration_;
  double best = 0;
  for (int i = 0; i < n; ++i) {
    const std::int8_t v = after_[static_cast<std::size_t>(i)];
    if (v < 0 || v >= kOther || mark_[static_cast<std::size_t>(i)] == markGeneration_) continue;
    stack_.clear();
    stack_.push_back(i);
    // Cells are marked when pushed, not when popped, so none enters the stack twice and size stays
    // exact.
    mark_[static_cast<std::size_t>(i)] = markGeneration_;
    int size = 0;
    while (!stack_.empty()) {
      const int cell = stack_.back();
      stack_.pop_back();
      ++size;
      for (int d = 0; d < 4; ++d) {
        const int nx = cell % w + kDx[d];
        const int ny = cell / w + kDy[d];
        if (!m.IsValidTileEntity(nx, ny)) continue;
        const auto ni = static_cast<std::size_t>(nx + ny * w);
        if (after_[ni] == v && mark_[ni] != markGeneration_) {
          mark_[ni] = markGeneration_;
          stack_.push_back(static_cast<int>(ni));
        }
      }
    }
    if (size < 2) continue;
    // Six blocks of weight 1 give 6, plus 6.0 * 2 for the size bonus, so 18; a score goal adds 0.5
    // * 36, which makes 36.
    double value = size * weights.kind[v];
    if (size >= 5) value += 6.0 * (size - 4);
    if (weights.scoreGoal) value += 0.5 * size * size;
    best = std::max(best, value);
  }
  // Stays 0 when no group of two or more is left.
  return best;
}

// Draws evenly among the tappable colour blocks that have no blocker and are not part of a move;
// -1 if there are none.
int PlayerBot::LoneBlock(const GameModel& m) {
  lone_.clear();
  for (int i = 0; i < m.CellCount(); ++i) {
    const TileEntity* e = m.tileEntities[i];
    if (IsColorBlock(e) && e->acceptsTaps && m.blockers[i] == nullptr && !IsMove(m, i)) lone_.push_back(i);
  }
  if (lone_.empty()) return -1;
  return lone_[static_cast<std::size_t>(random_.Range(0, static_cast<int>(lone_.size())))];
}

// Reads the finder's current list, so Find must have run on this board. The start value of -1 lets
// a group worth 0 win, and a tie keeps the earlier one.
int PlayerBot::PlacementCell(const GameModel& m, const GoalWeights& weights) {
  int best = -1;
  double bestValue = -1;
  for (const MoveCandidate& c : finder_.moves()) {
    if (c.booster) continue;
    const double value = finder_.Value(m, weights, c);
    if (value > bestValue) {
      bestValue = value;
      best = c.tapCell;
    }
  }
  return best;
}

double PlayerBot::CellWorth(const GameModel& m, const GoalWeights& weights, int i) const {
  const TileEntity* e = m.tileEntities[i];
  if (e == nullptr || e->kind() == PieceKind::Empty || e->kind() == PieceKind::Collectable) return 0;
  const int k = static_cast<int>(e->kind());
  // Kinds outside the weight table, which has no entry for them, count a flat 2.
  double value = k < kNumBlockTypes ? weights.kind[k] : 2.0;
  if (m.blockers[i] != nullptr) value += weights.ice;
  if (!weights.nearIce.empty()) value += weights.nearIce[static_cast<std::size_t>(i)];
  if (weights.wantCollectables) {
    const int w = m.Width();
    for (int y = i / w - 1; y >= 0; --y)
      if (IsKind(m.tileEntities[i % w + y * w], PieceKind::Collectable)) {
        // Clearing a cell below a collectable helps it down. The bonus is given once, however many
        // collectables are above.
        value += 8.0;
        break;
      }
  }
  return value;
}

// Adds up CellWorth over the cells the booster would reach, leaving out the cell it stands on.
double PlayerBot::PatternValue(const GameModel& m, const GoalWeights& weights, BoosterType kind, int cell) const {
  const int w = m.Width();
  const int h = m.Height();
  const int cx = cell % w;
  const int cy = cell / w;
  double value = 0;
  switch (kind) {
    case BoosterType::HorizontalBomb:
      for (int x = 0; x < w; ++x) value += x == cx ? 0 : CellWorth(m, weights, x + cy * w);
      break;
    case BoosterType::VerticalBomb:
      for (int y = 0; y < h; ++y) value += y == cy ? 0 : CellWorth(m, weights, cx + y * w);
      break;
    case BoosterType::Dynamite:
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if ((dx != 0 || dy != 0) && m.IsValidTileEntity(cx + dx, cy + dy)) value += CellWorth(m, weights, cx + dx + (cy + dy) * w);
      break;
    case BoosterType::ColorBomb: {
      // A colour drawn from the level's colours: what it clears on average, wherever it is.
      const auto& colours = m.level.availableColors;
      // Also keeps the division below from dividing by zero.
      if (colours.empty()) return 0;
      for (int i = 0; i < m.CellCount(); ++i) {
        const TileEntity* e = m.tileEntities[i];
        if (i == cell || !IsColorBlock(e)) continue;
        if (std::find(colours.begin(), colours.end(), static_cast<ColorBlockType>(e->kind())) != colours.end())
          value += CellWorth(m, weights, i);
      }
      // With three colours whose blocks are worth 12, 9 and 6 in total, the bomb counts as 27 / 3
      // = 9.
      value /= static_cast<double>(colours.size());
      break;
    }
  }
  return value;
}

int PlayerBot::ChooseMove(const GameModel& m) {
  // Find comes first because the placement fallback and FollowUp both read the finder's results.
  finder_.Find(m, random_);
  const auto& moves = finder_.moves();
  const GoalWeights weights = GoalWeights::Of(m);
  if (placing_) {
    // An in-level booster is armed: the tap places it, on the cell chosen with it when that
    // still takes a booster (a colour block without ice).
    placing_ = false;
    // The armed state is cleared before the cell is checked, so it lasts one call even when the
    // placement falls through to an ordinary move.
    const int chosen = placeCell_;
    placeCell_ = -1;
    if (chosen >= 0 && chosen < m.CellCount() && IsColorBlock(m.tileEntities[chosen]) && m.blockers[chosen] == nullptr)
      return chosen;
    const int cell = PlacementCell(m, weights);
    if (cell >= 0) return cell;
  }
  if (moves.empty()) return -1;
  // A rate of 0.02 wins on draws below 20000 out of a million. A zero rate skips the draw
  // altogether, which shifts the later values of the random stream.
  if (profile_.penaltyTapRate > 0 && random_.Range(0, 1000000) < profile_.penaltyTapRate * 1e6) {
    const int lone = LoneBlock(m);
    if (lone >= 0) return lone;
  }
  if (profile_.mistakeRate > 0 && random_.Range(0, 1000000) < profile_.mistakeRate * 1e6)
    return moves[static_cast<std::size_t>(random_.Range(0, static_cast<int>(moves.size())))].tapCell;
  // Rolled once for the turn, not once per candidate, so the player is eager about all boosters or
  // none.
  const bool eager = profile_.boosterTapRate > 0 && random_.Range(0, 1000000) < profile_.boosterTapRate * 1e6;
  if (profile_.lookAhead > 0) {
    const int n = m.CellCount();
    grid_.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) grid_[static_cast<std::size_t>(i)] = Code(m.tileEntities[i]);
  }
  int best = -1;
  double bestValue = -1;
  bool bestIsBooster = false;
  int ties = 0;
  for (const MoveCandidate& c : moves) {
    double value = finder_.Value(m, weights, c);
    if (profile_.lookAhead > 0) value += kFollowUpWeight * FollowUp(m, weights, c);
    // An eager player takes any booster over any group.
    const bool preferred = eager && c.booster && !bestIsBooster;
    // Once an eager player holds a booster, groups are out; further boosters still compete with it
    // by value.
    if (eager && bestIsBooster && !c.booster) continue;
    if (preferred || value > bestValue) {
      bestValue = value;
      best = c.tapCell;
      bestIsBooster = c.booster;
      ties = 1;
    } else if (value == bestValue && random_.Range(0, ++ties) == 0) {
      // The k-th equal candidate replaces the pick with chance 1/k, so each of three tied moves
      // ends up with a chance of 1/3.
      best = c.tapCell;
    }
  }
  return best;
}

// Leaves the choice armed for the next ChooseMove call, and offers nothing more until that call
// has used it.
std::optional<BoosterType> PlayerBot::ChooseInLevelBooster(const GameModel& m,
                                                           const int (&stock)[kNumBoosterTypes]) {
  if (placing_) return std::nullopt;
  const int rescueAt = m.level.limitType == LimitType::Moves ? kRescueMoves : kRescueSeconds;
  if (m.currentLimit > rescueAt) return std::nullopt;
  bool open = false;
  for (const auto& goal : m.level.goals) open = open || !goal->IsComplete(m.gameState);
  if (!open) return std::nullopt;
  // The kind and cell that would clear the most for the open goals; the block a placed
  // booster replaces is not collected, so its own worth is left out.
  const GoalWeights weights = GoalWeights::Of(m);
  // Starting at 0 with a strict comparison means a booster that would clear nothing useful is not
  // spent.
  double bestValue = 0;
  int bestCell = -1;
  std::optional<BoosterType> best;
  for (const BoosterType t : {BoosterType::HorizontalBomb, BoosterType::VerticalBomb, BoosterType::Dynamite,
                              BoosterType::ColorBomb}) {
    if (stock[static_cast<int>(t)] <= 0 || !m.level.availableBoosters[t]) continue;
    for (int i = 0; i < m.CellCount(); ++i) {
      // The same condition ChooseMove checks before it uses the armed cell; keep the two in step.
      if (!IsColorBlock(m.tileEntities[i]) || m.blockers[i] != nullptr) continue;
      const double value = PatternValue(m, weights, t, i);
      if (value > bestValue) {
        bestValue = value;
        bestCell = i;
        best = t;
      }
    }
  }
  if (best) {
    placing_ = true;
    placeCell_ = bestCell;
  }
  return best;
  return std::nullopt;
}

}  // namespace jollop::board
