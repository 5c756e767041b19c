/*
 * Hands out board pieces from one pool per kind and takes them back for reuse. A pool owns its
 * pieces in all_, while free_ holds plain pointers to those not in use, so a piece keeps one
 * address for the pool's life. Get pops free_ and falls back on GetNew when it is empty; Return
 * puts the piece back. The pools sit in kind order, since PoolOf uses the kind's number as the
 * index, and they draw ids from one shared counter.
 */
#include "board/rules/game_pools.h"

#include "board/rules/random.h"

namespace jollop::board {

namespace {
std::unique_ptr<TileEntity> MakePiece(PieceKind kind) {
  const int k = static_cast<int>(kind);
  switch (kind) {
    case PieceKind::HorizontalBomb: return std::make_unique<Bomb>(BoosterType::HorizontalBomb);
    case PieceKind::VerticalBomb: return std::make_unique<Bomb>(BoosterType::VerticalBomb);
    case PieceKind::Dynamite: return std::make_unique<Dynamite>();
    case PieceKind::ColorBomb: return std::make_unique<ColorBomb>();
    case PieceKind::Ice: return std::make_unique<Blocker>(BlockerType::Ice);
    default: return std::make_unique<Block>(static_cast<BlockType>(k));
  }
}
}  // namespace

TileEntity* PiecePool::Create(BoardPresenter* presenter, std::uint32_t& nextId) {
  auto piece = MakePiece(kind_);
  piece->id = nextId++;
  piece->presenter = presenter;
  piece->acceptsTaps = acceptsTaps_;
  all_.push_back(std::move(piece));
  return all_.back().get();
}

TileEntity* PiecePool::GetNew(BoardPresenter* presenter, std::uint32_t& nextId) {
  TileEntity* piece = Create(presenter, nextId);
  // free_ gets room for as many pointers as all_ can hold, so a later Return never has to
  // allocate.
  free_.reserve(all_.capacity());
  Activate(piece);
  return piece;
}

void PiecePool::ReturnAll() {
  for (auto& piece : all_)
    if (piece->active) Return(piece.get());
}

void PiecePool::Reserve(int count, BoardPresenter* presenter, std::uint32_t& nextId) {
  // New pieces go straight to free_ and stay inactive, so no activation is reported. A count below
  // the current size adds nothing.
  all_.reserve(static_cast<std::size_t>(count));
  free_.reserve(static_cast<std::size_t>(count));
  while (static_cast<int>(all_.size()) < count) free_.push_back(Create(presenter, nextId));
}

void PiecePool::SetAcceptsTaps(bool accepts) {
  acceptsTaps_ = accepts;
  for (auto& piece : all_) piece->acceptsTaps = accepts;
}

GamePools::GamePools(BoardPresenter* presenter) : presenter_(presenter) {
  pools_.reserve(kNumPieceKinds);
  for (int k = 0; k < kNumPieceKinds; ++k) {
    const auto kind = static_cast<PieceKind>(k);
    const bool taps = k < kNumColors || (kind >= PieceKind::HorizontalBomb && kind <= PieceKind::ColorBomb);
    pools_.emplace_back(kind, taps);
  }
}

void GamePools::ReturnAll() {
  for (auto& pool : pools_) pool.ReturnAll();
}

void GamePools::Reserve(int cells) {
  // Each pool gets one piece more than the board has cells, so 81 cells give 82. RandomBlock is
  // left out because GetTileEntity swaps it for a real colour.
  for (auto& pool : pools_)
    if (static_cast<int>(pool.kind()) != static_cast<int>(BlockType::RandomBlock))
      pool.Reserve(cells + 1, presenter_, nextId_);
}

void GamePools::SetTapMarker(PieceKind kind, bool accepts) {
  if (kind == PieceKind::Empty) return;  // holes are never destroyed, so never tappable
  PoolOf(kind).SetAcceptsTaps(accepts);
}

TileEntity* GamePools::GetTileEntity(const Level& level, const LevelTileEntry& tile,
                                     Random& random) {
  if (const auto* block = std::get_if<BlockTile>(&tile)) {
    if (block->type == BlockType::RandomBlock) {
      const auto& colors = level.availableColors;
      const int r = random.Range(0, static_cast<int>(colors.size()));
      return Get(static_cast<PieceKind>(colors[static_cast<std::size_t>(r)]));
    }
    return Get(KindOf(block->type));
  }
  if (const auto* booster = std::get_if<BoosterTile>(&tile)) return Get(KindOf(booster->type));
  return nullptr;
}

std::optional<EffectKind> GamePools::GetParticles(const TileEntity& piece) {
  // A colour's kind number doubles as its effect number, so the first kNumColors effects must keep
  // the colours' order.
  const int k = static_cast<int>(piece.kind());
  if (k < kNumColors) return static_cast<EffectKind>(k);
  switch (piece.kind()) {
    case PieceKind::Ball: return EffectKind::BallParticles;
    case PieceKind::Stone: return EffectKind::StoneParticles;
    case PieceKind::Collectable: return EffectKind::CollectableParticles;
    default: return std::nullopt;
  }
}

}  // namespace jollop::board
