#include "board/bots/board_bot.h"

#include <algorithm>
#include <cstdlib>

#include "board/level/level.h"
#include "board/bots/player_model.h"

namespace jollop::board {

namespace {
constexpr int kDx[4] = {0, 0, -1, 1};
constexpr int kDy[4] = {-1, 1, 0, 0};
}  // namespace

bool IsMove(const GameModel& m, int idx) {
  const TileEntity* e = m.tileEntities[idx];
  if (e == nullptr || !e->acceptsTaps || m.blockers[idx] != nullptr) return false;
  if (e->IsBooster()) return true;
  if (!e->IsBlock()) return false;
  const int w = m.Width();
  const int x = idx % w;
  const int y = idx / w;
  TileEntity* const* cells = m.tileEntities.data();
  const auto same = [&](int ni) {
    const TileEntity* o = cells[ni];
    return o != nullptr && o->kind() == e->kind() && o->IsBlock();
  };
  return (y > 0 && same(idx - w)) || (y + 1 < m.Height() && same(idx + w)) ||
         (x > 0 && same(idx - 1)) || (x + 1 < w && same(idx + 1));
}

// Inlined into the loops below, where the board's arrays and the random state then stay in
// registers from one probe to the next.
[[gnu::always_inline]] inline bool RandomBot::Probe(const GameModel& m, int idx) const {
  TileEntity* const* cells = m.tileEntities.data();
  const TileEntity* e = cells[idx];
  if (e == nullptr || !e->acceptsTaps || m.blockers[idx] != nullptr) return false;
  if (e->IsBooster()) return true;
  if (!e->IsBlock()) return false;
  // A piece's kind fixes its class, so a piece of a block's kind is a block. The four
  // neighbours are all read, without a branch each, as on a random board whether one
  // matches cannot be predicted: off the board the table names the cell itself, and that
  // neighbour is masked out. The kinds are read from the model's kind bytes (an empty
  // cell's is no block's kind).
  if (m.cellKinds.size() != m.tileEntities.size()) return IsMove(m, idx);
  const std::uint8_t* kinds = m.cellKinds.data();
  const std::uint8_t kind = kinds[idx];
  const auto same = [&](int ni) -> unsigned { return kinds[ni] == kind ? 1u : 0u; };
  const Neighbours& n = neighbours_[static_cast<std::size_t>(idx)];
  return ((same(n[0]) | same(n[1]) << 1 | same(n[2]) << 2 | same(n[3]) << 3) &
          onBoard_[static_cast<std::size_t>(idx)]) != 0;
}

int RandomBot::ChooseMove(const GameModel& m) {
  const int cells = m.CellCount();
  if (m.Width() != tableWidth_ || m.Height() != tableHeight_) {
    tableWidth_ = m.Width();
    tableHeight_ = m.Height();
    onBoard_.assign(static_cast<std::size_t>(cells), 0);
    neighbours_.resize(static_cast<std::size_t>(cells));
    const int w = tableWidth_;
    for (int i = 0; i < cells; ++i) {
      const int x = i % w;
      const int y = i / w;
      const bool up = y > 0, down = y + 1 < tableHeight_, left = x > 0, right = x + 1 < w;
      onBoard_[static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>((up ? 1 : 0) | (down ? 2 : 0) | (left ? 4 : 0) | (right ? 8 : 0));
      neighbours_[static_cast<std::size_t>(i)] = {up ? i - w : i, down ? i + w : i, left ? i - 1 : i,
                                                  right ? i + 1 : i};
    }
    candidates_.reserve(static_cast<std::size_t>(cells));
  }
  // Most boards have many moves: a few random probes find one without a scan.
  for (int tries = 0; tries < 16; ++tries) {
    const int idx = random_.Range(0, cells);
    // Each probe is uniform over all cells and the first hit is taken, so every cell that
    // makes a move is equally likely.
    if (Probe(m, idx)) return idx;
  }
  candidates_.clear();
  for (int i = 0; i < cells; ++i)
    if (Probe(m, i)) candidates_.push_back(i);
  if (candidates_.empty()) return -1;
  return candidates_[static_cast<std::size_t>(random_.Range(0, static_cast<int>(candidates_.size())))];
}

GoalWeights GoalWeights::Of(const GameModel& m) {
  GoalWeights w;
  for (double& k : w.kind) k = 1.0;
  w.scoreGoal = m.level.goals.empty();
  for (const auto& goal : m.level.goals) {
    if (goal->IsComplete(m.gameState)) continue;
    if (const auto* g = dynamic_cast<const CollectBlockGoal*>(goal.get())) {
      if (g->blockType == BlockType::Collectable)
        w.wantCollectables = true;
      else
        w.kind[static_cast<int>(g->blockType)] += 10.0;
    } else if (dynamic_cast<const CollectBlockerGoal*>(goal.get()) != nullptr) {
      w.ice += 20.0;
      w.wantIce = true;
    } else {
      w.scoreGoal = true;
    }
  }
  if (w.wantIce) {
    const int width = m.Width();
    w.nearIce.assign(static_cast<std::size_t>(m.CellCount()), 0.0f);
    for (int c = 0; c < m.CellCount(); ++c) {
      if (m.blockers[c] == nullptr) continue;
      const int cx = c % width;
      const int cy = c / width;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const int d = std::abs(dx) + std::abs(dy);
          if (d == 0 || d > 2 || !m.IsValidTileEntity(cx + dx, cy + dy)) continue;
          // Cells below a cover count most: clearing them lets its piece fall out.
          const float worth = (dx == 0 && dy > 0 ? 6.0f : 3.0f) / static_cast<float>(d);
          auto& cell = w.nearIce[static_cast<std::size_t>(cx + dx + (cy + dy) * width)];
          cell = std::max(cell, worth);
        }
    }
  }
  return w;
}

void MoveFinder::Find(const GameModel& m, Random& random) {
  const int cells = m.CellCount();
  const int w = m.Width();
  moves_.clear();
  cells_.clear();
  seen_.Reset(cells);
  stack_.reserve(static_cast<std::size_t>(cells));
  for (int i = 0; i < cells; ++i) {
    if (seen_.Contains(i) || !IsMove(m, i)) continue;
    TileEntity* e = m.tileEntities[i];
    group_.Reset(cells);
    const bool booster = e->IsBooster();
    if (booster) {
      Random probe(random.Next());
      BoosterContext scene{m, probe, nullptr};
      e->AsBooster()->Resolve(scene, i, group_);
    } else {
      // The whole group, marked as seen so it is listed once.
      stack_.clear();
      stack_.push_back(i);
      group_.Add(i);
      while (!stack_.empty()) {
        const int c = stack_.back();
        stack_.pop_back();
        for (int n = 0; n < 4; ++n) {
          const int nx = c % w + kDx[n];
          const int ny = c / w + kDy[n];
          if (!m.IsValidTileEntity(nx, ny)) continue;
          const int ni = nx + ny * w;
          const TileEntity* o = m.tileEntities[ni];
          if (o != nullptr && o->IsBlock() && o->kind() == e->kind() && group_.Add(ni))
            stack_.push_back(ni);
        }
      }
      for (int c : group_) seen_.Add(c);
    }
    // i is the group's first cell that makes a move (so not under ice).
    moves_.push_back({i, booster, static_cast<int>(cells_.size()), group_.size()});
    cells_.insert(cells_.end(), group_.begin(), group_.end());
  }
}

double MoveFinder::Value(const GameModel& m, const GoalWeights& weights, const MoveCandidate& c) const {
  double value = 0;
  const int w = m.Width();
  const int* cells = CellsOf(c);
  for (int j = 0; j < c.count; ++j) {
    const int i = cells[j];
    const TileEntity* e = m.tileEntities[i];
    if (e == nullptr) continue;
    const int k = static_cast<int>(e->kind());
    value += k < kNumBlockTypes ? weights.kind[k] : 2.0;
    if (m.blockers[i] != nullptr) value += weights.ice;
    if (!weights.nearIce.empty()) value += weights.nearIce[static_cast<std::size_t>(i)];
    if (weights.wantCollectables) {
      // Clearing cells under a collectable brings it closer to the bottom.
      for (int y = i / w - 1; y >= 0; --y)
        if (IsKind(m.tileEntities[i % w + y * w], PieceKind::Collectable)) {
          value += 8.0;
          break;
        }
    }
    if (!c.booster) {
      // Balls and stones next to the group go with it.
      const int x = i % w;
      const int y = i / w;
      for (int n = 0; n < 4; ++n) {
        const int nx = x + kDx[n];
        const int ny = y + kDy[n];
        if (!m.IsValidTileEntity(nx, ny)) continue;
        const TileEntity* o = m.tileEntities[nx + ny * w];
        if (o != nullptr && (o->kind() == PieceKind::Ball || o->kind() == PieceKind::Stone))
          value += weights.kind[static_cast<int>(o->kind())];
      }
    }
  }
  if (!c.booster && c.count >= 5) value += 6.0 * (c.count - 4);
  if (weights.scoreGoal) value += 0.5 * c.count * c.count;
  return value;
}

int GreedyBot::ChooseMove(const GameModel& m) {
  finder_.Find(m, random_);
  const GoalWeights weights = GoalWeights::Of(m);
  int best = -1;
  double bestValue = -1;
  int ties = 0;
  for (const MoveCandidate& c : finder_.moves()) {
    const double value = finder_.Value(m, weights, c);
    if (value > bestValue) {
      bestValue = value;
      best = c.tapCell;
      ties = 1;
    } else if (value == bestValue && random_.Range(0, ++ties) == 0) {
      best = c.tapCell;
    }
  }
  return best;
}

std::unique_ptr<BoardBot> MakeBot(std::string_view name, std::uint64_t seed) {
  if (name == "greedy") return std::make_unique<GreedyBot>(seed);
  if (name == "random") return std::make_unique<RandomBot>(seed);
  if (name == "player") return std::make_unique<PlayerBot>(seed, PlayerProfile{});
  return nullptr;
}

}  // namespace jollop::board
