#include "board/rules/tile_logic.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace jollop::board {

namespace {
constexpr int kNeighbourDx[4] = {0, 0, -1, 1};
constexpr int kNeighbourDy[4] = {-1, 1, 0, 0};
constexpr int kIceDrawOrder = 20;
constexpr int kHintTries = 100;

// Walks a group depth-first from `root`, which the caller has taken already, in the order
// the group is listed: `mask` holds the root's matching neighbours as bits (up, down, left,
// right), `sameMask(cell)` a cell's, and `take(cell)` takes a neighbour into the group,
// false when it is in it already. `stack` holds a (cell, neighbours still to visit) frame
// for every cell on the path, in place of recursion.
template <class Neighbours, class SameMask, class Take>
void WalkGroup(int root, unsigned mask, const Neighbours* neighbours, std::uint32_t* stack, SameMask sameMask,
               Take take) {
  int depth = 0;
  int cell = root;
  while (true) {
    if (mask == 0) {
      if (depth == 0) break;
      --depth;
      cell = static_cast<int>(stack[depth] >> 4);
      mask = stack[depth] & 15u;
      continue;
    }
    const int n = std::countr_zero(mask);
    mask &= mask - 1;
    const int next = neighbours[cell][n];
    if (!take(next)) continue;
    stack[depth++] = static_cast<std::uint32_t>(cell) << 4 | mask;
    cell = next;
    // The cell just left is in the group already.
    mask = sameMask(next) & ~(1u << (n ^ 1));
  }
}

}  // namespace

TileLogic::TileLogic(GameModel& model, GamePools& pools, Random& random, BoardPresenter* presenter)
    : model_(model), pools_(pools), random_(random), presenter_(presenter), kinds_(model.cellKinds) {}

void TileLogic::RecomputeScores() {
  const GameConfiguration& c = model_.gameConfig;
  for (int k = 0; k < kNumBlockTypes; ++k) scoreOf_[k] = c.GetBlockScore(static_cast<BlockType>(k));
  for (int b = 0; b < kNumBoosterTypes; ++b)
    scoreOf_[11 + b] = c.GetBoosterScore(static_cast<BoosterType>(b));
  scoreOf_[static_cast<int>(PieceKind::Ice)] = c.defaultTileScore;
  iceScore_ = c.GetBlockerScore(BlockerType::Ice);
  fewestBoosterMatches_ = std::numeric_limits<int>::max();
  for (int b = 0; b < kNumBoosterTypes; ++b) {
    const auto type = static_cast<BoosterType>(b);
    if (c.boosterNeededMatches.Has(type))
      fewestBoosterMatches_ = std::min(fewestBoosterMatches_, c.boosterNeededMatches[type]);
  }
}

CellList& TileLogic::ScratchAt(std::size_t depth) {
  while (depth >= resolveScratch_.size()) resolveScratch_.emplace_back().Reset(model_.CellCount());
  return resolveScratch_[depth];
}

namespace {
constexpr int kPreparedChainDepths = 4;
}

float TileLogic::CreateTiles() {
  GameModel& m = model_;
  const int w = m.Width();
  const int h = m.Height();
  const int cells = m.CellCount();
  RecomputeScores();
  // Scratch space sized for the board, so that moves never allocate.
  group_.Reset(cells);
  matchStack_.assign(static_cast<std::size_t>(cells), 0);
  onBoard_.assign(static_cast<std::size_t>(cells), 0);
  neighbours_.resize(static_cast<std::size_t>(cells));
  cellAt_.resize(static_cast<std::size_t>(cells));
  for (int i = 0; i < cells; ++i) {
    const int x = i % w;
    const int y = i / w;
    cellAt_[static_cast<std::size_t>(i)] = {x, y};
    onBoard_[i] = static_cast<std::uint8_t>((y > 0 ? 1 : 0) | (y + 1 < h ? 2 : 0) |
                                            (x > 0 ? 4 : 0) | (x + 1 < w ? 8 : 0));
    neighbours_[static_cast<std::size_t>(i)] = {y > 0 ? i - w : i, y + 1 < h ? i + w : i,
                                                x > 0 ? i - 1 : i, x + 1 < w ? i + 1 : i};
  }
  // A few chain depths ready; deeper chains (rare) add theirs once per board. Memory stays
  // linear in the cell count whatever the board's size.
  resolveScratch_.clear();
  for (int d = 0; d < kPreparedChainDepths; ++d) resolveScratch_.emplace_back().Reset(cells);
  m.suggestedMatchBlocks.reserve(static_cast<std::size_t>(cells));
  fallScratch_.assign(static_cast<std::size_t>(h) * 2 + 2, 0);
  refillScratch_.assign(static_cast<std::size_t>(cells + std::max(h, kColumnCopy)), 0);
  // Each column's cells from the top, column after column, with room after the last column
  // for a copy of kColumnCopy cells.
  columnCells_.assign(static_cast<std::size_t>(cells + kColumnCopy), 0);
  for (int i = 0; i < cells; ++i)
    columnCells_[static_cast<std::size_t>(i % w * h + i / w)] = i;

  pools_.ReturnAll();
  pools_.Reserve(cells);
  obstacles_ = 0;
  collectables_ = 0;
  MarkAllColumnsDirty();
  m.tileEntities.clear();
  m.blockers.clear();
  m.tilePositions.clear();
  m.tileEntities.reserve(static_cast<std::size_t>(cells));

  const float stepX = m.blockWidth + m.horizontalSpacing;
  const float stepY = m.blockHeight + m.verticalSpacing;
  std::vector<Vec2> raw;
  raw.reserve(static_cast<std::size_t>(cells));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      TileEntity* piece = pools_.GetTileEntity(m.level, m.level.tiles[m.Index(x, y)], random_);
      const Vec2 pos{stepX * static_cast<float>(x), -stepY * static_cast<float>(y)};
      if (piece != nullptr) {
        piece->Spawn();
        if (presenter_ != nullptr) {
          presenter_->PlacePiece(*piece, pos);
          presenter_->SetDrawOrder(*piece, h - y);
        }
        if (piece->kind() == PieceKind::Collectable) {
          ++m.generatedCollectables;
          ++collectables_;
        }
        if (piece->kind() == PieceKind::Ball || piece->kind() == PieceKind::Stone) ++obstacles_;
      }
      m.tileEntities.push_back(piece);
      raw.push_back(pos);
    }
  }
  const float totalW = stepX * static_cast<float>(w - 1);
  const float totalH = stepY * static_cast<float>(h - 1);
  m.tilePositions.reserve(static_cast<std::size_t>(cells));
  for (int i = 0; i < cells; ++i) {
    const Vec2 pos{raw[i].x - totalW / 2, raw[i].y + totalH / 2 + m.boardAnchor.y};
    if (m.tileEntities[i] != nullptr && presenter_ != nullptr)
      presenter_->PlacePiece(*m.tileEntities[i], pos);
    m.tilePositions.push_back(pos);
  }
  RefreshKinds();
  fixed_.assign(static_cast<std::size_t>(cells), kMovable);
  fixedInColumn_.assign(static_cast<std::size_t>(w), 0);
  for (int i = 0; i < cells; ++i) {
    if (IsEmptyBlock(m.tileEntities[i])) fixed_[i] = kHole;
    if (IsStoneBlock(m.tileEntities[i])) fixed_[i] = kStone;
    if (fixed_[i] != kMovable) ++fixedInColumn_[i % w];
  }
  m.blockers.assign(static_cast<std::size_t>(cells), nullptr);
  for (int i = 0; i < cells; ++i) {
    if (BlockerOf(m.level.tiles[i]) != BlockerType::Ice) continue;
    auto* ice = static_cast<Blocker*>(pools_.Get(PieceKind::Ice));
    if (presenter_ != nullptr) {
      presenter_->PlacePiece(*ice, m.tilePositions[i]);
      presenter_->SetDrawOrder(*ice, kIceDrawOrder);
    }
    m.blockers[i] = ice;
  }
  return totalW;
}

void TileLogic::RefreshKinds() {
  const auto& cells = model_.tileEntities;
  kinds_.resize(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) kinds_[i] = KindByte(cells[i]);
}

bool TileLogic::KindsAgree() const {
  const auto& cells = model_.tileEntities;
  if (kinds_.size() != cells.size()) return false;
  for (std::size_t i = 0; i < cells.size(); ++i)
    if (kinds_[i] != KindByte(cells[i])) return false;
  return true;
}

void TileLogic::CreateBgTiles() {
  if (presenter_ == nullptr) return;
  for (int i = 0; i < model_.CellCount(); ++i)
    if (!IsHoleTile(model_.level.tiles[i])) presenter_->AddBackgroundTile(model_.tilePositions[i]);
}

// --- Matching ---------------------------------------------------------------------------

void TileLogic::MatchFrom(int root, PieceKind kind, CellList& list) {
  // Depth-first from `root`: a cell joins the group and then each of its same-kind
  // neighbours (up, down, left, right) that is not in the group yet is visited in turn,
  // with its own neighbours before the next one. An explicit stack of (cell, neighbours
  // still to visit) replaces the recursion; whether a neighbour matches is worked out
  // without branches, as on a random board it cannot be predicted.
  assert(KindsAgree());
  const std::uint8_t* kinds = kinds_.data();
  const auto want = static_cast<std::uint8_t>(kind);
  const auto sameAt = [&](int ni) -> unsigned {
    // A piece's kind fixes its class, so a piece of a block's kind is a block; an empty
    // cell's kind is no block's kind.
    return kinds[ni] == want ? 1u : 0u;
  };
  // Bit n set: the neighbour in direction n (up, down, left, right) is of the same kind.
  // Off the board the table names the cell itself, and the bit is masked out.
  const std::uint8_t* onBoard = onBoard_.data();
  const Neighbours* neighbours = neighbours_.data();
  const auto sameMask = [&](int idx) -> unsigned {
    const Neighbours& n = neighbours[idx];
    return (sameAt(n[0]) | sameAt(n[1]) << 1 | sameAt(n[2]) << 2 | sameAt(n[3]) << 3) & onBoard[idx];
  };
  unsigned mask = sameMask(root);
  if (mask == 0) return;
  list.Add(root);
  WalkGroup(root, mask, neighbours, matchStack_.data(), sameMask, [&](int next) {
    if (list.Contains(next)) return false;
    list.Add(next);
    return true;
  });
}

void TileLogic::GetMatches(int idx, CellList& list) {
  const TileEntity* e = model_.tileEntities[idx];
  if (e == nullptr || !e->IsBlock()) return;
  MatchFrom(idx, e->kind(), list);
}

// --- Destruction and scoring ------------------------------------------------------------

inline int TileLogic::RemoveIce(int idx) {
  GameModel& m = model_;
  Blocker* ice = m.blockers[idx];
  if (ice == nullptr) return 0;
  pools_.Return(ice);
  m.blockers[idx] = nullptr;
  ++m.gameState.collectedBlockers[static_cast<int>(BlockerType::Ice)];
  if (presenter_ != nullptr) ShowIceDestroyed(idx);
  return iceScore_;
}

void TileLogic::ShowIceDestroyed(int idx) {
  presenter_->PlayEffect(EffectKind::IceParticles, model_.tilePositions[idx]);
  presenter_->PlaySound("IceBreak");
}

int TileLogic::DestroyIce(int idx) { return RemoveIce(idx); }

inline int TileLogic::RemovePiece(int idx, bool playSound) {
  GameModel& m = model_;
  TileEntity* piece = m.tileEntities[idx];
  if (piece == nullptr) return 0;
  const PieceKind kind = piece->kind();
  if (piece->IsBlock()) ++m.gameState.collectedBlocks[static_cast<int>(kind)];
  if (kind == PieceKind::Ball || kind == PieceKind::Stone) --obstacles_;
  if (kind == PieceKind::Collectable) --collectables_;
  SetMovable(idx);
  MarkCellEmptied(idx);
  const int result = scoreOf_[static_cast<int>(kind)];
  if (presenter_ != nullptr) ShowPieceDestroyed(*piece, idx, playSound);
  piece->Explode();
  m.tileEntities[idx] = nullptr;
  pools_.Return(piece);
  return result;
}

void TileLogic::ShowPieceDestroyed(const TileEntity& piece, int idx, bool playSound) {
  const PieceKind kind = piece.kind();
  if (const auto fx = GamePools::GetParticles(piece))
    presenter_->PlayEffect(*fx, model_.tilePositions[idx]);
  if (piece.IsBlock()) {
    if (kind == PieceKind::Ball)
      presenter_->PlaySound("Ball");
    else if (kind == PieceKind::Stone)
      presenter_->PlaySound("Stone");
    else if (playSound)
      presenter_->PlaySound("CubePress");
  }
}

int TileLogic::DestroyTileEntity(int idx, bool playSound) { return RemovePiece(idx, playSound); }

int TileLogic::DestroyConnectedStones(int idx) {
  if (obstacles_ == 0) return 0;  // no ball or stone left on the board
  const GameModel& m = model_;
  const int w = m.Width();
  const int x = cellAt_[static_cast<std::size_t>(idx)].x;
  const int y = cellAt_[static_cast<std::size_t>(idx)].y;
  int score = 0;
  for (int n = 0; n < 4; ++n) {
    const int nx = x + kNeighbourDx[n];
    const int ny = y + kNeighbourDy[n];
    if (!m.IsValidTileEntity(nx, ny)) continue;
    const int ni = nx + ny * w;
    const TileEntity* e = m.tileEntities[ni];
    if (e != nullptr && (e->kind() == PieceKind::Ball || e->kind() == PieceKind::Stone))
      score += RemovePiece(ni, true);
  }
  return score;
}

int TileLogic::DestroyGroup(const CellList& group) {
  if (group.empty()) return 0;
  const PieceKind kind = model_.tileEntities[group[0]]->kind();
  // A group of colour blocks on a board without balls and stones, with nothing shown: the
  // same removals in the same order (the pool gets the pieces back as before), without the
  // per-piece tests that cannot apply. A group is of one kind, so its count and score are
  // added once; no colour block sits in a hole or stone cell, so no cell becomes movable.
  if (presenter_ == nullptr && pools_.presenter() == nullptr && obstacles_ == 0 &&
      static_cast<int>(kind) < kNumColors)
    return DestroyColourGroupQuietly(group, kind);
  int score = 0;
  for (int i : group) {
    if (model_.blockers[i] != nullptr) score += RemoveIce(i);
    score += DestroyConnectedStones(i);
    score += RemovePiece(i, true);
  }
  return score;
}

int TileLogic::DestroyColourGroupQuietly(const CellList& group, PieceKind kind) {
  GameModel& m = model_;
  TileEntity** const cells = m.tileEntities.data();
  Blocker* const* const ice = m.blockers.data();
  PiecePool& pool = pools_.PoolOf(kind);
  int score = 0;
  for (int i : group) {
    assert(cells[i] != nullptr && cells[i]->kind() == kind && fixed_[i] == kMovable);
    if (ice[i] != nullptr) score += RemoveIce(i);
    TileEntity* piece = cells[i];
    MarkCellEmptied(i);
    cells[i] = nullptr;
    pool.ReturnQuietly(piece);
  }
  const int n = group.size();
  m.gameState.collectedBlocks[static_cast<int>(kind)] += n;
  return score + n * scoreOf_[static_cast<int>(kind)];
}

int TileLogic::DestroyGroupAtQuietly(int root, int& score) {
  GameModel& m = model_;
  TileEntity** const cells = m.tileEntities.data();
  const TileEntity* tapped = cells[root];
  if (presenter_ != nullptr || pools_.presenter() != nullptr || obstacles_ != 0 || tapped == nullptr ||
      static_cast<int>(tapped->kind()) >= kNumColors)
    return -1;
  // MatchFrom and DestroyColourGroupQuietly in one pass: each cell is destroyed as the
  // search reaches it, in the order MatchFrom lists the group, so the same pieces go back
  // to the pool in the same order. A destroyed cell's kind is no block's, so the search
  // needs no list of the cells it has seen: a neighbour found to match when its cell was
  // reached is in the group already exactly when its kind has gone since.
  assert(KindsAgree());
  const PieceKind kind = tapped->kind();
  std::uint8_t* const kinds = kinds_.data();
  const auto want = static_cast<std::uint8_t>(kind);
  const std::uint8_t* onBoard = onBoard_.data();
  const Neighbours* neighbours = neighbours_.data();
  const auto sameMask = [&](int idx) -> unsigned {
    const Neighbours& n = neighbours[idx];
    const auto sameAt = [&](int ni) -> unsigned { return kinds[ni] == want ? 1u : 0u; };
    return (sameAt(n[0]) | sameAt(n[1]) << 1 | sameAt(n[2]) << 2 | sameAt(n[3]) << 3) & onBoard[idx];
  };
  unsigned mask = sameMask(root);
  if (mask == 0) return 0;
  Blocker* const* const ice = m.blockers.data();
  PiecePool& pool = pools_.PoolOf(kind);
  int removed = 0;
  int iceScore = 0;
  const auto destroy = [&](int i) {
    assert(cells[i] != nullptr && cells[i]->kind() == kind && fixed_[i] == kMovable);
    if (ice[i] != nullptr) iceScore += RemoveIce(i);
    TileEntity* piece = cells[i];
    MarkCellEmptied(i);
    cells[i] = nullptr;
    pool.ReturnQuietly(piece);
    ++removed;
  };
  destroy(root);
  // A destroyed cell no longer matches: a neighbour of the kind is one not reached yet.
  WalkGroup(root, mask, neighbours, matchStack_.data(), sameMask, [&](int next) {
    if (kinds[next] != want) return false;
    destroy(next);
    return true;
  });
  m.gameState.collectedBlocks[static_cast<int>(kind)] += removed;
  score += iceScore + removed * scoreOf_[static_cast<int>(kind)];
  return removed;
}

void TileLogic::PlacePiece(TileEntity* piece, int idx) {
  GameModel& m = model_;
  m.tileEntities[idx] = piece;
  kinds_[static_cast<std::size_t>(idx)] = KindByte(piece);
  SetMovable(idx);
  if (presenter_ != nullptr) {
    presenter_->PlacePiece(*piece, m.tilePositions[idx]);
    presenter_->SetDrawOrder(*piece, m.Height() - idx / m.Width());
    presenter_->PlayEffectOn(EffectKind::BoosterSpawnParticles, *piece);
  }
}

void TileLogic::CreateBooster(int numMatchedBlocks, int blockIdx) {
  // Most groups are too small for any booster.
  if (numMatchedBlocks < fewestBoosterMatches_) return;
  const auto& needs = model_.gameConfig.boosterNeededMatches;
  int best = -1;
  BoosterType candidates[kNumBoosterTypes];
  int count = 0;
  for (int b = 0; b < kNumBoosterTypes; ++b) {
    const auto type = static_cast<BoosterType>(b);
    if (!needs.Has(type) || numMatchedBlocks < needs[type]) continue;
    if (needs[type] > best) {
      best = needs[type];
      count = 0;
    }
    if (needs[type] == best) candidates[count++] = type;
  }
  if (count == 0) return;
  const BoosterType chosen = candidates[count == 1 ? 0 : random_.Range(0, count)];
  PlacePiece(pools_.Get(KindOf(chosen)), blockIdx);
}

TileEntity* TileLogic::CreateBooster(BoosterType type, int blockIdx) {
  TileEntity* piece = pools_.Get(KindOf(type));
  piece->Spawn();
  PlacePiece(piece, blockIdx);
  return piece;
}

// --- Boosters ---------------------------------------------------------------------------

void TileLogic::DestroyBoosterRecursive(int idx, CellList& blocksToDestroy,
                                        CellList& usedBoosters, bool chain, bool withFx) {
  Booster* booster = model_.tileEntities[idx]->AsBooster();
  CellList& tiles = ScratchAt(depth_);
  tiles.Reset(model_.CellCount());
  BoosterContext scene{model_, random_, withFx ? presenter_ : nullptr};
  booster->Resolve(scene, idx, tiles);
  usedBoosters.Add(idx);
  // Effects are only shown through a presenter; without one there is nothing to call.
  if (scene.presenter != nullptr) booster->ShowFx(scene, idx);
  if (chain) {
    ++depth_;
    const std::uint8_t* kinds = kinds_.data();
    for (int t : tiles) {
      // Booster kinds follow each other from the horizontal bomb on.
      const unsigned boosterOffset =
          static_cast<unsigned>(kinds[t]) - static_cast<unsigned>(PieceKind::HorizontalBomb);
      if (boosterOffset >= static_cast<unsigned>(kNumBoosterTypes) || usedBoosters.Contains(t)) continue;
      usedBoosters.Add(t);
      DestroyBoosterRecursive(t, blocksToDestroy, usedBoosters, chain, withFx);
    }
    --depth_;
  }
  // Without a chain that added cells first, none of the pattern's cells is listed yet.
  if (blocksToDestroy.empty())
    blocksToDestroy.AddAllNew(tiles);
  else
    for (int t : tiles) blocksToDestroy.Add(t);
}

int TileLogic::DestroyBoosterTargets(const CellList& blocksToDestroy) {
  if (presenter_ == nullptr && pools_.presenter() == nullptr) return DestroyTargetsQuietly(blocksToDestroy);
  int score = 0;
  for (int i : blocksToDestroy) {
    if (model_.blockers[i] != nullptr) score += RemoveIce(i);
    score += RemovePiece(i, false);
  }
  return score;
}

int TileLogic::DestroyTargetsQuietly(const CellList& blocksToDestroy) {
  // RemovePiece for each cell, in the same order, with nothing to show: a piece's kind is
  // read from the cell's kind byte, and a pooled piece has its pool's presenter, none.
  GameModel& m = model_;
  TileEntity** const cells = m.tileEntities.data();
  Blocker* const* const ice = m.blockers.data();
  const std::uint8_t* const kinds = kinds_.data();
  auto& collected = m.gameState.collectedBlocks;
  int score = 0;
  for (int i : blocksToDestroy) {
    if (ice[i] != nullptr) score += RemoveIce(i);
    TileEntity* piece = cells[i];
    if (piece == nullptr) continue;
    const int kind = kinds[i];
    assert(kind == static_cast<int>(piece->kind()));
    if (kind < kNumBlockTypes) {
      ++collected[static_cast<std::size_t>(kind)];
      if (kind == static_cast<int>(PieceKind::Ball) || kind == static_cast<int>(PieceKind::Stone)) --obstacles_;
      if (kind == static_cast<int>(PieceKind::Collectable)) --collectables_;
    }
    SetMovable(i);
    MarkCellEmptied(i);
    score += scoreOf_[static_cast<std::size_t>(kind)];
    cells[i] = nullptr;
    pools_.PoolOf(static_cast<PieceKind>(kind)).ReturnQuietly(piece);
  }
  return score;
}

// --- Gravity and refill -----------------------------------------------------------------

void TileLogic::ApplyGravity() {
  // A column's fall and refill touch only that column, and refills draw their random
  // numbers column by column from the left, so settling each column in turn (fall, then
  // refill) gives the same board as a fall pass over all columns followed by a refill pass.
  // Only columns where a cell was emptied since the last pass can change.
  const int w = model_.Width();
  const std::uint64_t dirty = dirtyColumns_;
  const bool dirtyAllBefore = dirtyAll_;
  const bool all = dirtyAll_ || w > 64;
  dirtyColumns_ = 0;
  dirtyAll_ = false;
  // Cells may have been emptied from outside without a word per cell.
  if (dirtyAllBefore) RefreshKinds();
  if (presenter_ == nullptr) {
    SettleQuietly(all, dirty);
  } else if (all) {
    for (int x = 0; x < w; ++x) SettleColumn(x);
  } else {
    for (std::uint64_t bits = dirty; bits != 0; bits &= bits - 1) SettleColumn(std::countr_zero(bits));
  }
}

void TileLogic::SettleQuietly(bool all, std::uint64_t columns) {
  // Columns without holes and stones close up at the bottom and are refilled from the top
  // row down. Their new pieces are drawn in the same order as column by column (the
  // closing up draws nothing), but all at the end, so the pass has one loop of refills
  // instead of one per column; a column with holes or stones takes the general path,
  // after the refills queued before it. Every loop over a column's cells runs the full
  // height without a branch per cell, as whether a cell is empty cannot be predicted
  // while the height is the same on every call.
  GameModel& m = model_;
  const int w = m.Width();
  const int h = m.Height();
  // Neither array overlaps the other (a byte store could otherwise be taken to change the
  // pieces' pointers, and every load would wait for the store before it).
  TileEntity** const __restrict cells = m.tileEntities.data();
  std::uint8_t* const __restrict kinds = kinds_.data();
  int* const __restrict refill = refillScratch_.data();
  int queued = 0;
  const auto flush = [&] {
    if (queued == 0) return;
    // NewBlock's draws, with what a refill reads kept in locals: the random source is
    // copied in and back, so that the stores to the board need not be taken to change it,
    // and a new block's kind is its colour, so it is not read back from the piece.
    Random random = random_;
    const int chance = m.level.collectableChance;
    const int needed = m.neededCollectables;
    int generated = m.generatedCollectables;
    const ColorBlockType* const colors = m.level.availableColors.data();
    const int colorCount = static_cast<int>(m.level.availableColors.size());
    const bool spawn = pools_.presenter() != nullptr;
    for (int k = 0; k < queued; ++k) {
      const int r = random.Range(0, 100);
      PieceKind kind;
      if (generated < needed && r < chance) {
        kind = PieceKind::Collectable;
        ++generated;
        ++collectables_;
      } else {
        kind = static_cast<PieceKind>(colors[random.Range(0, colorCount)]);
      }
      TileEntity* piece = pools_.Get(kind);
      if (spawn) piece->Spawn();
      cells[refill[k]] = piece;
      kinds[refill[k]] = static_cast<std::uint8_t>(kind);
    }
    random_ = random;
    m.generatedCollectables = generated;
    queued = 0;
  };
  const auto settle = [&](int x) {
    if (fixedInColumn_[x] != 0) {
      flush();
      SettleColumn(x);
      return;
    }
    // Indices as wide as pointers, so that none needs widening inside the loop.
    const std::ptrdiff_t stride = w;
    const std::ptrdiff_t bottom = x + (h - 1) * stride;
    std::ptrdiff_t write = bottom;
    for (std::ptrdiff_t idx = bottom; idx >= 0; idx -= stride) {
      TileEntity* piece = cells[idx];
      cells[write] = piece;
      kinds[write] = kinds[idx];
      write -= piece != nullptr ? stride : 0;
    }
    // Every cell from `write` up is empty: as many as the row of `write` plus one, and
    // none when it went past the top (read from the column's top cell instead).
    const bool full = write < 0;
    const int topRow = cellAt_[static_cast<std::size_t>(full ? x : write)].y;
    const int empty = full ? 0 : topRow + 1;
    // The top `empty` cells are to be refilled now, top first. The whole column is written
    // to the queue and only those counted, so the queue has room for one column more. A
    // column of up to kColumnCopy cells is copied as that many, a copy of one fixed size.
    const int* column = columnCells_.data() + x * h;
    if (h <= kColumnCopy)
      std::memcpy(refill + queued, column, sizeof(int) * kColumnCopy);
    else
      std::memcpy(refill + queued, column, sizeof(int) * static_cast<std::size_t>(h));
    queued += empty;
  };
  if (all) {
    for (int x = 0; x < w; ++x) settle(x);
  } else {
    for (std::uint64_t bits = columns; bits != 0; bits &= bits - 1) settle(std::countr_zero(bits));
  }
  flush();
}

void TileLogic::SettleColumn(int x) {
  GameModel& m = model_;
  const int w = m.Width();
  const int h = m.Height();
  // Locals, so the compiler need not reload them after each presentation call.
  TileEntity** const cells = m.tileEntities.data();
  BoardPresenter* const presenter = presenter_;
  const Vec2* const positions = m.tilePositions.data();
  const float fall = m.blockFallSpeed;
  const float stepY = m.blockHeight + m.verticalSpacing;
  int* empties = fallScratch_.data();
  const std::uint8_t* fixedCells = fixed_.data();

  // Fall. Scanning from the bottom, each piece goes to the lowest empty cell below it that
  // no stone separates from it. The empty cells seen so far in the current stretch
  // between stones are kept lowest first: a piece moves into the first of them and its
  // own cell joins the end, so the column settles in one pass.
  int head = 0;
  int tail = 0;
  for (int y = h - 1; y >= 0; --y) {
    const int idx = x + y * w;
    const std::uint8_t fixed = fixedCells[idx];
    if (fixed == kStone) {
      head = tail = 0;
      continue;
    }
    TileEntity* piece = cells[idx];
    if (piece == nullptr) {
      empties[tail++] = y;
      continue;
    }
    if (fixed == kHole || head == tail) continue;
    const int target = x + empties[head++] * w;
    cells[target] = piece;
    cells[idx] = nullptr;
    empties[tail++] = y;
    if (presenter != nullptr) presenter->MovePiece(*piece, positions[target], fall);
  }

  // Refill. When the scan reaches the top row, the list holds exactly the empty cells of
  // the top stretch (above the first stone), lowest first. They are filled from the top
  // down, the k-th from the top with a piece that starts n - k + 1 cells above the top row.
  const int n = tail - head;
  if (n > 0) {
    const Vec2 top = positions[x];
    for (int k = tail - 1, above = n; k >= head; --k, --above) {
      const int idx = x + empties[k] * w;
      TileEntity* piece = NewBlock();
      cells[idx] = piece;
      if (presenter != nullptr) {
        presenter->PlacePiece(*piece, Vec2{top.x, top.y + stepY * static_cast<float>(above)});
        presenter->MovePiece(*piece, positions[idx], fall);
      }
    }
    if (presenter != nullptr) {
      // Draw order for every piece of the refilled stretch, top to bottom.
      for (int y = 0; y < h && fixedCells[x + y * w] != kStone; ++y)
        presenter->SetDrawOrder(*cells[x + y * w], h - y);
    }
  }
  for (int idx = x; idx < m.CellCount(); idx += w) kinds_[static_cast<std::size_t>(idx)] = KindByte(cells[idx]);
}

TileEntity* TileLogic::CreateNewBlock() { return NewBlock(); }

inline TileEntity* TileLogic::NewBlock() {
  GameModel& m = model_;
  const int r = random_.Range(0, 100);
  TileEntity* piece;
  if (m.generatedCollectables < m.neededCollectables && r < m.level.collectableChance) {
    piece = pools_.Get(PieceKind::Collectable);
    ++m.generatedCollectables;
    ++collectables_;
  } else {
    const auto& colors = m.level.availableColors;
    const int c = random_.Range(0, static_cast<int>(colors.size()));
    piece = pools_.Get(static_cast<PieceKind>(colors[static_cast<std::size_t>(c)]));
  }
  // A pooled piece has its pool's presenter (see PiecePool::Get).
  if (pools_.presenter() != nullptr) piece->Spawn();
  return piece;
}

int TileLogic::CheckForCollectables() {
  if (collectables_ <= 0) return 0;  // none on the board
  GameModel& m = model_;
  const int w = m.Width();
  const int h = m.Height();
  int collected = 0;
  for (int x = 0; x < w; ++x) {
    for (int y = h - 1; y >= 0; --y) {
      TileEntity* e = m.tileEntities[x + y * w];
      if (e == nullptr || e->kind() == PieceKind::Empty) continue;
      if (e->kind() == PieceKind::Collectable) {
        const int idx = x + y * w;
        m.tileEntities[idx] = nullptr;
        MarkCellEmptied(idx);
        ++m.gameState.collectedBlocks[static_cast<int>(BlockType::Collectable)];
        if (presenter_ != nullptr) {
          presenter_->ShowScoreText("+100", m.tilePositions[idx]);
          presenter_->PlayEffect(EffectKind::CollectableParticles, m.tilePositions[idx]);
          presenter_->PlaySound("Collectable");
        }
        e->Explode();
        pools_.Return(e);
        --collectables_;
        ++collected;
      }
      break;
    }
  }
  return collected;
}

// --- Hint and regeneration --------------------------------------------------------------

bool TileLogic::HighlightRandomMatch() {
  GameModel& m = model_;
  if (m.suggestedMatch) return true;
  m.suggestedMatchBlocks.clear();
  const int cells = m.CellCount();
  bool anyPiece = false;
  for (const TileEntity* e : m.tileEntities)
    if (e != nullptr) {
      anyPiece = true;
      break;
    }
  CellList& group = group_;
  int tries = 0;
  while (anyPiece && m.suggestedMatchBlocks.empty()) {
    const int idx = random_.Range(0, cells);
    if (m.tileEntities[idx] == nullptr) continue;
    if (++tries >= kHintTries) break;
    if (!IsColorBlock(m.tileEntities[idx])) continue;
    group.Reset(cells);
    GetMatches(idx, group);
    bool uncovered = false;
    for (int i : group)
      if (m.blockers[i] == nullptr) uncovered = true;
    if (!uncovered) continue;
    for (int i : group) m.suggestedMatchBlocks.push_back(m.tileEntities[i]);
  }
  if (m.suggestedMatchBlocks.empty()) return false;
  if (presenter_ != nullptr)
    for (TileEntity* p : m.suggestedMatchBlocks) presenter_->TriggerAnimation(*p, "SuggestedMatch");
  m.suggestedMatch = true;
  return true;
}

void TileLogic::RegenerateLevel() {
  GameModel& m = model_;
  const int w = m.Width();
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < m.Height(); ++y) {
      const int idx = x + y * w;
      if (!IsColorBlock(m.tileEntities[idx])) continue;
      pools_.Return(m.tileEntities[idx]);
      TileEntity* piece = CreateNewBlock();
      m.tileEntities[idx] = piece;
      kinds_[static_cast<std::size_t>(idx)] = KindByte(piece);
      if (presenter_ != nullptr) {
        presenter_->PlacePiece(*piece, m.tilePositions[idx]);
        presenter_->SetDrawOrder(*piece, m.Height() - y);
      }
    }
  }
}

int TileLogic::CountOf(PieceKind kind) const {
  int n = 0;
  for (const TileEntity* e : model_.tileEntities)
    if (IsKind(e, kind)) ++n;
  return n;
}

}  // namespace jollop::board
