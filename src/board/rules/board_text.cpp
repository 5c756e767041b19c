/*
 * Turns letter drawings into level tiles and a model's pieces back into letters. Reading goes row
 * by row, left to right, pairing each letter with its ice mark, while printing asks the model for
 * one cell at a time. The round trip is not exact: printing leaves out the ice and has no 'R'.
 */
#include "board/rules/board_text.h"

#include <stdexcept>

#include "board/rules/game_model.h"
#include "board/rules/tile_entity.h"

namespace jollop::board {
namespace {

// The ice flag goes on whatever tile the letter makes, so even a hole can carry Ice.
LevelTileEntry TileFor(char c, bool ice) {
  const BlockerType blocker = ice ? BlockerType::Ice : BlockerType::None;
  auto block = [&](BlockType t) {
    BlockTile tile;
    tile.type = t;
    tile.blockerType = blocker;
    return LevelTileEntry(tile);
  };
  auto booster = [&](BoosterType t) {
    BoosterTile tile;
    tile.type = t;
    tile.blockerType = blocker;
    return LevelTileEntry(tile);
  };
  switch (c) {
    case 'R': return block(BlockType::RandomBlock);
    case '.': return block(BlockType::Empty);
    case 'B': return block(BlockType::Ball);
    case 'S': return block(BlockType::Stone);
    case 'C': return block(BlockType::Collectable);
    case 'H': return booster(BoosterType::HorizontalBomb);
    case 'V': return booster(BoosterType::VerticalBomb);
    case 'D': return booster(BoosterType::Dynamite);
    case 'X': return booster(BoosterType::ColorBomb);
    default:
      // Digits rely on the colours opening BlockType: '3' gives 2, which is Block3.
      if (c >= '1' && c <= '6') return block(static_cast<BlockType>(c - '1'));
      throw std::invalid_argument(std::string("unknown cell letter ") + c);
  }
}

}  // namespace

std::vector<LevelTileEntry> TilesFromRows(const std::vector<std::string>& rows, const std::vector<std::string>& ice) {
  std::vector<LevelTileEntry> tiles;
  for (std::size_t y = 0; y < rows.size(); ++y) {
    // The first row sets the width; no rows at all give an empty list.
    if (rows[y].size() != rows[0].size()) throw std::invalid_argument("board rows of unequal length");
    // The ice layer may be smaller than the board: cells it does not reach have no ice.
    for (std::size_t x = 0; x < rows[y].size(); ++x)
      tiles.push_back(TileFor(rows[y][x], y < ice.size() && x < ice[y].size() && ice[y][x] == '*'));
  }
  return tiles;
}

char CellLetter(const GameModel& m, int x, int y) {
  const TileEntity* e = m.At(x, y);
  if (e == nullptr) return ' ';
  const int k = static_cast<int>(e->kind());
  // Kind 2 prints as '3'. This must precede the switch, which would give a colour '?'.
  if (k < kNumColors) return static_cast<char>('1' + k);
  switch (e->kind()) {
    case PieceKind::Empty: return '.';
    case PieceKind::Ball: return 'B';
    case PieceKind::Stone: return 'S';
    case PieceKind::Collectable: return 'C';
    case PieceKind::HorizontalBomb: return 'H';
    case PieceKind::VerticalBomb: return 'V';
    case PieceKind::Dynamite: return 'D';
    case PieceKind::ColorBomb: return 'X';
    default: return '?';
  }
}

std::vector<std::string> BoardRows(const GameModel& m) {
  std::vector<std::string> rows;
  for (int y = 0; y < m.Height(); ++y) {
    std::string row;
    for (int x = 0; x < m.Width(); ++x) row += CellLetter(m, x, y);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace jollop::board
