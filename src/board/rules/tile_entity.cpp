/*
 * Works out which cells a booster destroys and which effects it shows, and holds the slower parts
 * of the cell list and the piece class. Resolve fills a CellList without repeats, so overlapping
 * shapes need no care and the list follows the order of the scans. It only reads the board, and
 * combos depend on the four neighbours, so these must still be in place when it runs. ShowFx comes
 * after Resolve, since Bomb keeps its combo result in two flags between the calls.
 */
#include "board/rules/tile_entity.h"

#include <algorithm>

#include "board/rules/board_presenter.h"
#include "board/rules/game_model.h"
#include "board/rules/random.h"

namespace jollop::board {

std::string_view PieceKindName(PieceKind kind) {
  const int k = static_cast<int>(kind);
  if (k < kNumBlockTypes) return NameOf(static_cast<BlockType>(k));
  // Booster kinds start at 11: Dynamite is 13, so it becomes booster number 2.
  if (k < 11 + kNumBoosterTypes) return NameOf(static_cast<BoosterType>(k - 11));
  return "Ice";
}

void CellList::Renew(int cellCount) {
  // Fresh stamps are 0 and generations start at 1, so a renewed list contains nothing.
  if (static_cast<int>(stamp_.size()) < cellCount) {
    stamp_.assign(static_cast<std::size_t>(cellCount), 0);
    items_.assign(static_cast<std::size_t>(cellCount), 0);
    generation_ = 1;
  } else if (++generation_ == 0) {
    // After 0xffffffff the counter wraps to 0, the value of a cleared stamp. Old stamps could
    // match again from here, so they are wiped and counting restarts at 1.
    std::fill(stamp_.begin(), stamp_.end(), 0);
    generation_ = 1;
  }
  count_ = 0;
}

// A linear scan; passing nullptr finds the first empty cell, and -1 means no match.
int GameModel::IndexOf(const TileEntity* piece) const {
  for (std::size_t i = 0; i < tileEntities.size(); ++i)
    if (tileEntities[i] == piece) return static_cast<int>(i);
  return -1;
}

// The inline callers in the class have already tested presenter, so these use it directly.
void TileEntity::NotifyActivated() { presenter->PieceActivated(*this); }
void TileEntity::NotifyDeactivated() { presenter->PieceDeactivated(*this); }
void TileEntity::NotifySpawned() { presenter->PieceSpawned(*this); }
void TileEntity::NotifyExploded() { presenter->PieceExploded(*this); }

const Block* TileEntity::AsBlock() const {
  return class_ == PieceClass::Block ? static_cast<const Block*>(this) : nullptr;
}
const Booster* TileEntity::AsBooster() const {
  return class_ == PieceClass::Booster ? static_cast<const Booster*>(this) : nullptr;
}
Booster* TileEntity::AsBooster() {
  return class_ == PieceClass::Booster ? static_cast<Booster*>(this) : nullptr;
}

// Neighbour order used by every combination test: up, down, left, right.
namespace {
constexpr int kNeighbourDx[4] = {0, 0, -1, 1};
constexpr int kNeighbourDy[4] = {-1, 1, 0, 0};
}  // namespace

bool Booster::IsValidTile(const GameModel& model, int x, int y) {
  return model.IsValidTileEntity(x, y);
}

// Coordinates may lie off the board and are then dropped, which lets the patterns below run past
// the edges without clipping.
void Booster::AddTile(CellList& tiles, const GameModel& model, int x, int y) {
  if (!model.IsValidTileEntity(x, y)) return;
  const int idx = model.Index(x, y);
  const TileEntity* e = model.tileEntities[idx];
  if (e == nullptr) return;
  if (e->kind() == PieceKind::Empty || e->kind() == PieceKind::Collectable) return;
  tiles.Add(idx);
}

void Booster::Resolve(BoosterContext&, int, CellList&) {}
void Booster::ShowFx(BoosterContext&, int) {}

// --- Bomb -------------------------------------------------------------------------------

bool Bomb::IsCombo(const GameModel& model, int x, int y) {
  if (!model.IsValidTileEntity(x, y)) return false;
  const TileEntity* e = model.At(x, y);
  return e != nullptr && (e->kind() == PieceKind::HorizontalBomb ||
                          e->kind() == PieceKind::VerticalBomb);
}

bool Bomb::IsMatchingCombo(const GameModel& model, int x, int y) const {
  // The cast holds only for a cell that IsCombo accepted, so that test must come first.
  return static_cast<const Bomb*>(model.At(x, y))->direction == direction;
}

ComboType Bomb::GetCombo(const GameModel& model, int x, int y) const {
  bool matching = false;
  bool nonMatching = false;
  for (int n = 0; n < 4; ++n) {
    const int nx = x + kNeighbourDx[n];
    const int ny = y + kNeighbourDy[n];
    if (!IsCombo(model, nx, ny)) continue;
    if (IsMatchingCombo(model, nx, ny))
      matching = true;
    else
      nonMatching = true;
  }
  // One bomb of the other direction outweighs any number of matching ones: a horizontal bomb with
  // a horizontal one above and a vertical one to the left is NonMatching.
  if (nonMatching) return ComboType::NonMatching;
  if (matching) return ComboType::Matching;
  return ComboType::None;
}

void Bomb::Resolve(BoosterContext& scene, int idx, CellList& tiles) {
  const GameModel& m = scene.model;
  const TileDef c = m.Cell(idx);
  const auto addRow = [&](int row) {
    for (int x = 0; x < m.Width(); ++x) AddTile(tiles, m, x, row);
  };
  const auto addColumn = [&](int column) {
    for (int y = 0; y < m.Height(); ++y) AddTile(tiles, m, column, y);
  };
  // Bombs are pooled, so flags from an earlier use must be cleared before ShowFx reads them.
  hasMatchingCombo = false;
  hasNonMatchingCombo = false;
  if (direction == Direction::Horizontal)
    addRow(c.y);
  else
    addColumn(c.x);
  const ComboType combo = GetCombo(m, c.x, c.y);
  if (combo == ComboType::Matching) {
    // The line becomes three wide: a horizontal bomb in row 4 takes rows 4, 3 and 5 in that order.
    // In row 0 the row above is dropped by AddTile.
    if (direction == Direction::Horizontal) {
      addRow(c.y - 1);
      addRow(c.y + 1);
    } else {
      addColumn(c.x - 1);
      addColumn(c.x + 1);
    }
    hasMatchingCombo = true;
  } else if (combo == ComboType::NonMatching) {
    if (direction == Direction::Horizontal)
      addColumn(c.x);
    else
      addRow(c.y);
    hasNonMatchingCombo = true;
  }
}

void Bomb::ShowFx(BoosterContext& scene, int x, int y, Direction fxDirection) {
  const GameModel& m = scene.model;
  if (!m.IsValidTileEntity(x, y) || scene.presenter == nullptr) return;
  Vec2 pos = m.tilePositions[m.Index(x, y)];
  if (fxDirection == Direction::Horizontal) {
    // A row effect takes its x from the board anchor, so it lands in the same place whichever
    // column the bomb is in; only the row moves it.
    pos.x = m.boardAnchor.x;
    scene.presenter->PlayEffect(EffectKind::HorizontalBombParticles, pos);
  } else {
    pos.y = m.boardAnchor.y;
    scene.presenter->PlayEffect(EffectKind::VerticalBombParticles, pos);
  }
}

void Bomb::ShowFx(BoosterContext& scene, int idx) {
  if (scene.presenter == nullptr) return;
  const TileDef c = scene.model.Cell(idx);
  if (hasMatchingCombo) {
    if (direction == Direction::Horizontal) {
      for (int dy = -1; dy <= 1; ++dy) ShowFx(scene, c.x, c.y + dy, Direction::Horizontal);
    } else {
      for (int dx = -1; dx <= 1; ++dx) ShowFx(scene, c.x + dx, c.y, Direction::Vertical);
    }
  } else if (hasNonMatchingCombo) {
    ShowFx(scene, c.x, c.y, Direction::Horizontal);
    ShowFx(scene, c.x, c.y, Direction::Vertical);
  } else {
    ShowFx(scene, c.x, c.y, direction);
  }
  // One sound, however many lines were shown.
  scene.presenter->PlaySound("Bomb");
}

// --- Dynamite ---------------------------------------------------------------------------

bool Dynamite::IsCombo(const GameModel& model, int x, int y) {
  return model.IsValidTileEntity(x, y) && IsKind(model.At(x, y), PieceKind::Dynamite);
}

bool Dynamite::GetCombo(const GameModel& model, int x, int y) {
  for (int n = 0; n < 4; ++n)
    if (IsCombo(model, x + kNeighbourDx[n], y + kNeighbourDy[n])) return true;
  return false;
}

void Dynamite::Resolve(BoosterContext& scene, int idx, CellList& tiles) {
  const GameModel& m = scene.model;
  const TileDef c = m.Cell(idx);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) AddTile(tiles, m, c.x + dx, c.y + dy);
  // Beside another dynamite the 3 by 3 square grows to 5 by 5: the 9 inner cells come first, then
  // the ring of 5 + 6 + 5 = 16.
  if (GetCombo(m, c.x, c.y)) {
    for (int dx = -2; dx <= 2; ++dx) AddTile(tiles, m, c.x + dx, c.y - 2);
    for (int dy = -1; dy <= 1; ++dy) {
      AddTile(tiles, m, c.x - 2, c.y + dy);
      AddTile(tiles, m, c.x + 2, c.y + dy);
    }
    for (int dx = -2; dx <= 2; ++dx) AddTile(tiles, m, c.x + dx, c.y + 2);
  }
}

void Dynamite::ShowFx(BoosterContext& scene, int idx) {
  if (scene.presenter == nullptr) return;
  scene.presenter->PlayEffect(EffectKind::DynamiteParticles, scene.model.tilePositions[idx]);
  scene.presenter->PlaySound("Dynamite");
}

// --- ColorBomb --------------------------------------------------------------------------

bool ColorBomb::IsCombo(const GameModel& model, int x, int y) {
  return model.IsValidTileEntity(x, y) && IsKind(model.At(x, y), PieceKind::ColorBomb);
}

bool ColorBomb::GetCombo(const GameModel& model, int x, int y) {
  for (int n = 0; n < 4; ++n)
    if (IsCombo(model, x + kNeighbourDx[n], y + kNeighbourDy[n])) return true;
  return false;
}

void ColorBomb::Resolve(BoosterContext& scene, int idx, CellList& tiles) {
  const GameModel& m = scene.model;
  const TileDef c = m.Cell(idx);
  const int cells = m.CellCount();
  if (GetCombo(m, c.x, c.y)) {
    for (int i = 0; i < cells; ++i)
      if (IsColorBlock(m.tileEntities[i])) tiles.Add(i);
    // Colour bombs are not colour blocks, so the scan passed over this one and its partners; they
    // are added by hand.
    tiles.Add(idx);
    for (int n = 0; n < 4; ++n) {
      const int nx = c.x + kNeighbourDx[n];
      const int ny = c.y + kNeighbourDy[n];
      if (IsCombo(m, nx, ny)) tiles.Add(m.Index(nx, ny));
    }
    return;
  }
  const auto& colors = m.level.availableColors;
  // A colour is drawn only without a combo, so a combo leaves the random sequence untouched.
  const auto colour = static_cast<PieceKind>(
      colors[static_cast<std::size_t>(scene.random.Range(0, static_cast<int>(colors.size())))]);
  // AddNewWhere needs the empty list: it restamps cells it does not take, which would make earlier
  // entries look absent. cellKinds is used when it has one byte per cell, else the pieces are
  // read.
  if (tiles.empty() && m.cellKinds.size() == static_cast<std::size_t>(cells)) {
    // Each cell is looked at once, so none is in the list yet. The kind bytes are read
    // rather than the pieces (an empty cell's is no block's kind).
    const std::uint8_t* kinds = m.cellKinds.data();
    const auto want = static_cast<std::uint8_t>(colour);
    tiles.AddNewWhere(cells, [&](int i) { return kinds[i] == want; });
  } else if (tiles.empty()) {
    // Each cell is looked at once, so none is in the list yet.
    static const Blocker kNoPiece(BlockerType::Ice);  // an empty cell: no block's kind
    TileEntity* const* board = m.tileEntities.data();
    tiles.AddNewWhere(cells, [&](int i) {
      const TileEntity* e = board[i];
      e = e != nullptr ? e : &kNoPiece;
      return e->kind() == colour;
    });
  } else {
    // Cells listed earlier must keep their stamps, so each match goes through Add.
    for (int i = 0; i < cells; ++i)
      if (IsKind(m.tileEntities[i], colour)) tiles.Add(i);
  }
  tiles.Add(idx);
}

void ColorBomb::ShowFx(BoosterContext& scene, int idx) {
  if (scene.presenter == nullptr) return;
  scene.presenter->PlayEffect(EffectKind::ColorBombParticles, scene.model.tilePositions[idx]);
  scene.presenter->PlaySound("ColorBomb");
}

}  // namespace jollop::board
