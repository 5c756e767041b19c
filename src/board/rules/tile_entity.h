#pragma once
// The piece family: blocks (colours, holes, balls, stones, collectables), ice covers and the
// four boosters. Pieces live in pools and are reused; a piece knows its class and kind
// without a virtual call so the rules can test kinds cheaply.
#include <cstdint>
#include <vector>

#include "board/rules/board_types.h"

namespace jollop::board {

class BoardPresenter;
class Random;
struct GameModel;
class Block;
class Booster;
class Blocker;

// Piece kinds as one number: block kinds keep their BlockType number, the boosters follow.
enum class PieceKind : std::uint8_t {
  Block1 = 0, Block2, Block3, Block4, Block5, Block6,
  Empty = 7, Ball, Stone, Collectable,
  HorizontalBomb = 11, VerticalBomb, Dynamite, ColorBomb,
  Ice = 15
};
inline constexpr int kNumPieceKinds = 16;
inline constexpr PieceKind KindOf(BlockType t) { return static_cast<PieceKind>(t); }
inline constexpr PieceKind KindOf(BoosterType t) {
  return static_cast<PieceKind>(11 + static_cast<int>(t));
}
// The value name shown for a piece kind ("Block1", "Stone", "Dynamite", "Ice").
std::string_view PieceKindName(PieceKind kind);

enum class PieceClass : std::uint8_t { Block, Blocker, Booster };

// An ordered list of cells without repeats; membership is a constant-time stamp test.
// Cells are below the count given to Reset; storage for all of them is kept, so adding
// never allocates.
class CellList {
 public:
  void Reset(int cellCount) {
    if (static_cast<int>(stamp_.size()) >= cellCount && generation_ != kLastGeneration) {
      ++generation_;
      count_ = 0;
      return;
    }
    Renew(cellCount);
  }
  bool Contains(int cell) const { return stamp_[cell] == generation_; }
  bool Add(int cell) {
    if (stamp_[cell] == generation_) return false;
    stamp_[cell] = generation_;
    items_[static_cast<std::size_t>(count_++)] = cell;
    return true;
  }
  // Adds, in order, each cell c below `cellCount` for which take(c) holds, to a list that
  // holds none of them yet. Without a branch per cell, for scans whose test cannot be
  // predicted.
  template <typename Take>
  void AddNewWhere(int cellCount, Take take) {
    int* items = items_.data();
    std::uint32_t* stamp = stamp_.data();
    const std::uint32_t generation = generation_;
    int n = count_;
    for (int c = 0; c < cellCount; ++c) {
      const bool taken = take(c);
      items[n] = c;
      // A cell not taken gets the previous generation's stamp, which no later generation
      // matches (the stamps are cleared when the generations wrap round).
      stamp[c] = generation - 1 + static_cast<std::uint32_t>(taken);
      n += static_cast<int>(taken);
    }
    count_ = n;
  }
  // Adds every cell of `from`, in order, to a list that holds none of them (an empty list,
  // for one): the membership test of Add is left out.
  void AddAllNew(const CellList& from) {
    int* items = items_.data();
    std::uint32_t* stamp = stamp_.data();
    const std::uint32_t generation = generation_;
    int n = count_;
    for (int c : from) {
      items[n++] = c;
      stamp[c] = generation;
    }
    count_ = n;
  }
  int size() const { return count_; }
  bool empty() const { return count_ == 0; }
  int operator[](int i) const { return items_[static_cast<std::size_t>(i)]; }
  const int* begin() const { return items_.data(); }
  const int* end() const { return items_.data() + count_; }

 private:
  static constexpr std::uint32_t kLastGeneration = 0xffffffffu;
  // Reset when the list must grow or the stamps wrap round.
  void Renew(int cellCount);
  std::vector<int> items_;
  std::vector<std::uint32_t> stamp_;
  std::uint32_t generation_ = 1;
  int count_ = 0;
};

class TileEntity {
 public:
  virtual ~TileEntity() = default;

  // Pool hooks: taken into use / put back. Both restore full opacity and no rotation.
  // Without a presenter they do nothing, which is tested here so that the rules run
  // headless without a call per piece.
  void OnActivate() {
    if (presenter != nullptr) NotifyActivated();
  }
  void OnDeactivate() {
    if (presenter != nullptr) NotifyDeactivated();
  }
  // Appear and burst notifications.
  void Spawn() {
    if (presenter != nullptr) NotifySpawned();
  }
  void Explode() {
    if (presenter != nullptr) NotifyExploded();
  }

  PieceClass pieceClass() const { return class_; }
  PieceKind kind() const { return kind_; }
  bool IsBlock() const { return class_ == PieceClass::Block; }
  bool IsBooster() const { return class_ == PieceClass::Booster; }
  const Block* AsBlock() const;
  const Booster* AsBooster() const;
  Booster* AsBooster();

  // In use (taken from its pool and not yet returned).
  bool active = false;
  // Counts activations, so a presenter can tell a reused piece from the one it moved.
  std::uint32_t activation = 0;
  // Carries the "Block" tap marker.
  bool acceptsTaps = false;
  // Unique per pooled object; a presenter may keep its own view in `view`.
  std::uint32_t id = 0;
  void* view = nullptr;
  BoardPresenter* presenter = nullptr;

 protected:
  TileEntity(PieceClass c, PieceKind k) : class_(c), kind_(k) {}

 private:
  void NotifyActivated();
  void NotifyDeactivated();
  void NotifySpawned();
  void NotifyExploded();
  PieceClass class_;
  PieceKind kind_;
};

class Block : public TileEntity {
 public:
  explicit Block(BlockType t) : TileEntity(PieceClass::Block, KindOf(t)), type(t) {}
  const BlockType type;
};

class Blocker : public TileEntity {
 public:
  explicit Blocker(BlockerType t) : TileEntity(PieceClass::Blocker, PieceKind::Ice), type(t) {}
  const BlockerType type;
};

// What a booster's pattern works on: the board, its random source and, for effects, the
// presentation.
struct BoosterContext {
  const GameModel& model;
  Random& random;
  BoardPresenter* presenter;
};

class Booster : public TileEntity {
 public:
  const BoosterType type;

  // Appends the cells this booster destroys, in order, to `tiles` (which must be reset).
  virtual void Resolve(BoosterContext& scene, int idx, CellList& tiles);
  virtual void ShowFx(BoosterContext& scene, int idx);
  // The shared cell filter: on the board, not empty, not a hole, not a collectable.
  static void AddTile(CellList& tiles, const GameModel& model, int x, int y);
  static bool IsValidTile(const GameModel& model, int x, int y);

 protected:
  explicit Booster(BoosterType t) : TileEntity(PieceClass::Booster, KindOf(t)), type(t) {}
};

class Bomb final : public Booster {
 public:
  explicit Bomb(BoosterType t)
      : Booster(t),
        direction(t == BoosterType::HorizontalBomb ? Direction::Horizontal : Direction::Vertical) {}
  const Direction direction;
  bool hasMatchingCombo = false;
  bool hasNonMatchingCombo = false;

  void Resolve(BoosterContext& scene, int idx, CellList& tiles) override;
  void ShowFx(BoosterContext& scene, int idx) override;
  ComboType GetCombo(const GameModel& model, int x, int y) const;
  static bool IsCombo(const GameModel& model, int x, int y);
  bool IsMatchingCombo(const GameModel& model, int x, int y) const;
  void ShowFx(BoosterContext& scene, int x, int y, Direction fxDirection);
};

class ColorBomb final : public Booster {
 public:
  ColorBomb() : Booster(BoosterType::ColorBomb) {}
  void Resolve(BoosterContext& scene, int idx, CellList& tiles) override;
  void ShowFx(BoosterContext& scene, int idx) override;
  static bool GetCombo(const GameModel& model, int x, int y);
  static bool IsCombo(const GameModel& model, int x, int y);
};

class Dynamite final : public Booster {
 public:
  Dynamite() : Booster(BoosterType::Dynamite) {}
  void Resolve(BoosterContext& scene, int idx, CellList& tiles) override;
  void ShowFx(BoosterContext& scene, int idx) override;
  static bool GetCombo(const GameModel& model, int x, int y);
  static bool IsCombo(const GameModel& model, int x, int y);
};

// Kind tests on a cell's content (nullptr is an empty cell and none of these).
inline bool IsColorBlock(const TileEntity* e) {
  return e != nullptr && static_cast<int>(e->kind()) < kNumColors;
}
inline bool IsEmptyBlock(const TileEntity* e) {
  return e != nullptr && e->kind() == PieceKind::Empty;
}
inline bool IsStoneBlock(const TileEntity* e) {
  return e != nullptr && e->kind() == PieceKind::Stone;
}
inline bool IsBoosterBlock(const TileEntity* e) { return e != nullptr && e->IsBooster(); }
inline bool IsKind(const TileEntity* e, PieceKind k) { return e != nullptr && e->kind() == k; }

}  // namespace jollop::board
