#include "board/board_bot.h"

#include "board/level.h"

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

int RandomBot::ChooseMove(const GameModel& m) {
  const int cells = m.CellCount();
  candidates_.reserve(static_cast<std::size_t>(cells));
  // Most boards have many moves: a few random probes find one without a scan.
  for (int tries = 0; tries < 16; ++tries) {
    const int idx = random_.Range(0, cells);
    // Each probe is uniform over all cells and the first hit is taken, so every cell that
    // makes a move is equally likely.
    if (IsMove(m, idx)) return idx;
  }
  candidates_.clear();
  for (int i = 0; i < cells; ++i)
    if (IsMove(m, i)) candidates_.push_back(i);
  if (candidates_.empty()) return -1;
  return candidates_[static_cast<std::size_t>(random_.Range(0, static_cast<int>(candidates_.size())))];
}

double GreedyBot::Value(const GameModel& m, const CellList& cells, bool booster, int groupSize) {
  // How much each destroyed kind is worth: a kind an open collect goal wants is worth most.
  double value = 0;
  bool scoreGoal = m.level.goals.empty();
  double kindWeight[kNumBlockTypes];
  for (double& k : kindWeight) k = 1.0;
  double iceWeight = 0.5;
  bool wantCollectables = false;
  for (const auto& goal : m.level.goals) {
    if (goal->IsComplete(m.gameState)) continue;
    if (const auto* g = dynamic_cast<const CollectBlockGoal*>(goal.get())) {
      if (g->blockType == BlockType::Collectable)
        wantCollectables = true;
      else
        kindWeight[static_cast<int>(g->blockType)] += 10.0;
    } else if (dynamic_cast<const CollectBlockerGoal*>(goal.get()) != nullptr) {
      iceWeight += 12.0;
    } else {
      scoreGoal = true;
    }
  }
  const int w = m.Width();
  for (int i : cells) {
    const TileEntity* e = m.tileEntities[i];
    if (e == nullptr) continue;
    const int k = static_cast<int>(e->kind());
    value += k < kNumBlockTypes ? kindWeight[k] : 2.0;
    if (m.blockers[i] != nullptr) value += iceWeight;
    if (wantCollectables) {
      // Clearing cells under a collectable brings it closer to the bottom.
      for (int y = i / w - 1; y >= 0; --y)
        if (IsKind(m.tileEntities[i % w + y * w], PieceKind::Collectable)) {
          value += 8.0;
          break;
        }
    }
    if (!booster) {
      // Balls and stones next to the group go with it.
      const int x = i % w;
      const int y = i / w;
      for (int n = 0; n < 4; ++n) {
        const int nx = x + kDx[n];
        const int ny = y + kDy[n];
        if (!m.IsValidTileEntity(nx, ny)) continue;
        const TileEntity* o = m.tileEntities[nx + ny * w];
        if (o != nullptr && (o->kind() == PieceKind::Ball || o->kind() == PieceKind::Stone))
          value += kindWeight[static_cast<int>(o->kind())];
      }
    }
  }
  if (!booster && groupSize >= 5) value += 6.0 * (groupSize - 4);
  if (scoreGoal) value += 0.5 * cells.size() * cells.size();
  return value;
}

int GreedyBot::ChooseMove(const GameModel& m) {
  const int cells = m.CellCount();
  const int w = m.Width();
  seen_.Reset(cells);
  stack_.reserve(static_cast<std::size_t>(cells));
  int best = -1;
  double bestValue = -1;
  int ties = 0;
  for (int i = 0; i < cells; ++i) {
    if (seen_.Contains(i) || !IsMove(m, i)) continue;
    TileEntity* e = m.tileEntities[i];
    group_.Reset(cells);
    const bool booster = e->IsBooster();
    if (booster) {
      // The booster's own pattern, without chains, as an estimate of what it clears; its
      // own random draws come from a probe so the board's sequence is left alone.
      Random probe(random_.Next());
      BoosterContext scene{m, probe, nullptr};
      e->AsBooster()->Resolve(scene, i, group_);
    } else {
      // The whole group, marked as seen so it is judged once.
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
    const int tapCell = i;
    const double value = Value(m, group_, booster, group_.size());
    if (value > bestValue) {
      bestValue = value;
      best = tapCell;
      ties = 1;
    } else if (value == bestValue && random_.Range(0, ++ties) == 0) {
      best = tapCell;
    }
  }
  return best;
}

std::unique_ptr<BoardBot> MakeBot(std::string_view name, std::uint64_t seed) {
  if (name == "greedy") return std::make_unique<GreedyBot>(seed);
  if (name == "random") return std::make_unique<RandomBot>(seed);
  return nullptr;
}

}  // namespace jollop::board
