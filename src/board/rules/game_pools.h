#pragma once
// Pools of pieces, one per kind. Pieces are recycled, never created per move: a pool only
// grows while the board first needs more of a kind than it has ever held.
#include <array>
#include <cassert>
#include <memory>
#include <optional>
#include <vector>

#include "board/rules/board_presenter.h"
#include "board/level/level.h"
#include "board/rules/tile_entity.h"

namespace jollop::board {

class Random;

class PiecePool {
 public:
  PiecePool(PieceKind kind, bool acceptsTaps) : kind_(kind), acceptsTaps_(acceptsTaps) {}
  PiecePool(PiecePool&&) = default;
  PiecePool& operator=(PiecePool&&) = default;

  TileEntity* Get(BoardPresenter* presenter, std::uint32_t& nextId) {
    if (free_.empty()) return GetNew(presenter, nextId);
    TileEntity* piece = free_.back();
    free_.pop_back();
    piece->active = true;
    ++piece->activation;
    // Every piece of a pool has the pool's presenter, so the test needs no load from the
    // piece just taken.
    if (presenter != nullptr) piece->OnActivate();
    return piece;
  }
  void Return(TileEntity* piece) {
    if (!piece->active) return;
    piece->active = false;
    piece->OnDeactivate();
    free_.push_back(piece);
  }
  // Return for a pool without a presenter (its pieces have none to tell).
  void ReturnQuietly(TileEntity* piece) {
    assert(piece->presenter == nullptr);
    if (!piece->active) return;
    piece->active = false;
    free_.push_back(piece);
  }
  void ReturnAll();
  // Makes sure `count` pieces exist, so that later gets do not allocate.
  void Reserve(int count, BoardPresenter* presenter, std::uint32_t& nextId);
  PieceKind kind() const { return kind_; }
  int InUse() const { return static_cast<int>(all_.size() - free_.size()); }
  int Size() const { return static_cast<int>(all_.size()); }
  void SetAcceptsTaps(bool accepts);

 private:
  static void Activate(TileEntity* piece) {
    piece->active = true;
    ++piece->activation;
    piece->OnActivate();
  }
  // Get when no piece is free: the pool grows by one.
  TileEntity* GetNew(BoardPresenter* presenter, std::uint32_t& nextId);
  TileEntity* Create(BoardPresenter* presenter, std::uint32_t& nextId);
  PieceKind kind_;
  bool acceptsTaps_;
  std::vector<std::unique_ptr<TileEntity>> all_;
  std::vector<TileEntity*> free_;
};

class GamePools {
 public:
  explicit GamePools(BoardPresenter* presenter = nullptr);

  PiecePool& PoolOf(PieceKind kind) { return pools_[static_cast<int>(kind)]; }
  PiecePool& blockPool(int colour) { return pools_[colour]; }
  PiecePool& emptyTilePool() { return PoolOf(PieceKind::Empty); }
  PiecePool& ballPool() { return PoolOf(PieceKind::Ball); }
  PiecePool& stonePool() { return PoolOf(PieceKind::Stone); }
  PiecePool& collectablePool() { return PoolOf(PieceKind::Collectable); }
  PiecePool& icePool() { return PoolOf(PieceKind::Ice); }
  PiecePool& boosterPool(BoosterType t) { return PoolOf(KindOf(t)); }

  TileEntity* Get(PieceKind kind) { return PoolOf(kind).Get(presenter_, nextId_); }
  // Returns a piece to the pool of its kind.
  void Return(TileEntity* piece) { PoolOf(piece->kind()).Return(piece); }
  void ReturnAll();
  // Pre-creates pieces so that a board of `cells` cells never makes its pools grow.
  void Reserve(int cells);

  // The piece for a level tile, or nothing for a tile that names no piece.
  TileEntity* GetTileEntity(const Level& level, const LevelTileEntry& tile, Random& random);
  // The burst effect of a destroyed piece, if it has one.
  static std::optional<EffectKind> GetParticles(const TileEntity& piece);

  // Which kinds carry the "Block" tap marker: colour blocks and boosters always, holes never;
  // balls, stones and collectables by choice (none by default).
  void SetTapMarker(PieceKind kind, bool accepts);

  BoardPresenter* presenter() const { return presenter_; }

 private:
  BoardPresenter* presenter_;
  std::uint32_t nextId_ = 1;
  std::vector<PiecePool> pools_;
};

}  // namespace jollop::board
