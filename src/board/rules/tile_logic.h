#pragma once
// The board rules that act on cells: building the board, matching, destroying and scoring
// pieces, booster patterns and chains, gravity and refill, collectables, hints and
// regeneration. Cells are passed as indices (x + y * width).
#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

#include "board/rules/board_presenter.h"
#include "board/rules/game_model.h"
#include "board/rules/game_pools.h"
#include "board/rules/random.h"
#include "board/rules/tile_entity.h"

namespace jollop::board {

class TileLogic {
 public:
  // `presenter` may be null: the rules then run without any presentation.
  TileLogic(GameModel& model, GamePools& pools, Random& random, BoardPresenter* presenter);

  // Builds pieces and the ice layer from the level (board build steps 4 to 7); returns the
  // board's total width W. Every pooled piece is returned first.
  float CreateTiles();
  // One background cell for every cell that is not a hole.
  void CreateBgTiles();

  // Flood fill from the block in `idx`: its 4-connected group of same-kind blocks in
  // depth-first order, or nothing when it has no same-kind neighbour.
  void GetMatches(int idx, CellList& list);
  int DestroyIce(int idx);
  int DestroyConnectedStones(int idx);
  int DestroyTileEntity(int idx, bool playSound);
  // Destroys a matched group with the ice over it and the balls and stones next to it.
  int DestroyGroup(const CellList& group);
  // GetMatches from `root` and DestroyGroup of what it finds, in one pass, for a colour
  // block on a board without balls and stones when nothing is shown: returns the group's
  // size (0: no group, nothing changed) and adds its score to `score`; -1 when these
  // conditions do not hold (nothing changed).
  int DestroyGroupAtQuietly(int root, int& score);

  // The booster a group of `numMatchedBlocks` leaves in `blockIdx`, if any.
  void CreateBooster(int numMatchedBlocks, int blockIdx);
  // A booster of the given kind in `blockIdx` (fires its spawn hook).
  TileEntity* CreateBooster(BoosterType type, int blockIdx);

  // Chain resolution of the booster in `idx`: appends every piece to destroy. `chain` false
  // (the end-of-level bonus) stops boosters in the pattern from being set off; `withFx`
  // false computes the pattern without effects (for bots).
  void DestroyBoosterRecursive(int idx, CellList& blocksToDestroy, CellList& usedBoosters,
                               bool chain, bool withFx = true);
  // Destroys the cells of a booster resolution (ice first, then the piece; no "CubePress").
  int DestroyBoosterTargets(const CellList& blocksToDestroy);

  // One settling pass: fall phase, then refill phase. Only columns in which a cell was
  // emptied through this class since the last pass are settled; code that empties cells of
  // `tileEntities` directly must call MarkCellEmptied or MarkAllColumnsDirty.
  void ApplyGravity();
  void MarkCellEmptied(int idx) {
    kinds_[static_cast<std::size_t>(idx)] = GameModel::kNoKind;
    const int x = cellAt_[static_cast<std::size_t>(idx)].x;
    if (x < kMaxDirtyColumns)
      dirtyColumns_ |= std::uint64_t{1} << x;
    else
      dirtyAll_ = true;
  }
  void MarkAllColumnsDirty() { dirtyAll_ = true; }
  TileEntity* CreateNewBlock();
  // Collects every collectable that rests at the bottom of its column; returns how many.
  int CheckForCollectables();
  // The idle hint: true when a group was found and highlighted (or one is already shown),
  // false when the board is stuck.
  bool HighlightRandomMatch();
  // Replaces every colour block with a new piece, in place.
  void RegenerateLevel();

  // Scratch lists for callers that resolve taps (not used across calls).
  CellList& GroupScratch() { return group_; }

  int CountOf(PieceKind kind) const;
  Random& random() { return random_; }
  BoardPresenter* presenter() const { return presenter_; }
  GameModel& model() { return model_; }
  GamePools& pools() { return pools_; }

 private:
  void PlacePiece(TileEntity* piece, int idx);
  static std::uint8_t KindByte(const TileEntity* piece) {
    return piece != nullptr ? static_cast<std::uint8_t>(piece->kind()) : GameModel::kNoKind;
  }
  // Rewrites the kind of every cell from the pieces.
  void RefreshKinds();
  // Whether every cell's kind is its piece's (for checks in debug builds).
  bool KindsAgree() const;
  // Marks a cell as holding a piece that falls (a hole or stone there is gone).
  void SetMovable(int idx) {
    if (fixed_[idx] == kMovable) return;
    fixed_[idx] = kMovable;
    const int x = cellAt_[static_cast<std::size_t>(idx)].x;
    --fixedInColumn_[x];
  }
  // The destruction rules without their presentation, for the loops over many cells.
  int RemoveIce(int idx);
  int RemovePiece(int idx, bool playSound);
  // DestroyGroup for a group of colour blocks on a board without balls and stones, when
  // nothing is shown.
  int DestroyColourGroupQuietly(const CellList& group, PieceKind kind);
  // DestroyBoosterTargets when nothing is shown.
  int DestroyTargetsQuietly(const CellList& blocksToDestroy);
  void ShowIceDestroyed(int idx);
  void ShowPieceDestroyed(const TileEntity& piece, int idx, bool playSound);
  // Settles column x, with its pieces' moves shown.
  void SettleColumn(int x);
  // ApplyGravity without a presenter, for the columns in `columns` (every column when
  // `all`).
  void SettleQuietly(bool all, std::uint64_t columns);
  TileEntity* NewBlock();
  void MatchFrom(int idx, PieceKind kind, CellList& list);
  void RecomputeScores();
  CellList& ScratchAt(std::size_t depth);

  GameModel& model_;
  GamePools& pools_;
  Random& random_;
  BoardPresenter* presenter_;
  std::array<int, kNumPieceKinds> scoreOf_{};
  int iceScore_ = 0;
  // The fewest matched blocks any booster needs, read with the scores.
  int fewestBoosterMatches_ = std::numeric_limits<int>::max();
  CellList group_;
  // One list per depth of a booster chain, added as deeper chains first occur. A deque,
  // so that adding a depth keeps the lists of the levels above in place.
  std::deque<CellList> resolveScratch_;
  std::size_t depth_ = 0;
  std::vector<int> fallScratch_;
  // The cells a quiet settling pass refills, in the order they are filled.
  std::vector<int> refillScratch_;
  // Every column's cells from the top row down, the columns one after another (see
  // CreateTiles for its size).
  std::vector<int> columnCells_;
  static constexpr int kColumnCopy = 16;
  // Depth-first stack of the group search, one entry per cell at most.
  std::vector<std::uint32_t> matchStack_;
  // Per cell, which neighbours exist: bit 0 up, 1 down, 2 left, 3 right.
  std::vector<std::uint8_t> onBoard_;
  // Per cell, its neighbours in that order; the cell itself where there is none.
  using Neighbours = std::array<std::int32_t, 4>;
  std::vector<Neighbours> neighbours_;
  // The model's cellKinds (see there).
  std::vector<std::uint8_t>& kinds_;
  // Per cell, its column and row, so that the per-piece bookkeeping needs no division.
  struct CellAt {
    std::int32_t x;
    std::int32_t y;
  };
  std::vector<CellAt> cellAt_;
  int obstacles_ = 0;     // balls and stones on the board (never fewer than there are)
  int collectables_ = 0;  // collectables on the board (never fewer than there are)
  // Holes and stones never move, so gravity reads them from here instead of from the
  // pieces: a hole stays for the whole attempt, a stone until it is destroyed.
  static constexpr std::uint8_t kMovable = 0, kHole = 1, kStone = 2;
  std::vector<std::uint8_t> fixed_;
  // Holes and stones per column: a column without any settles by plain compaction.
  std::vector<int> fixedInColumn_;
  static constexpr int kMaxDirtyColumns = 64;
  std::uint64_t dirtyColumns_ = 0;
  bool dirtyAll_ = true;
};

}  // namespace jollop::board
