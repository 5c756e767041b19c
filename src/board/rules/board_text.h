#pragma once
// The board as text, one string per row, top row first: '1'..'6' colour blocks, 'R' a random
// block, '.' a hole, 'B' ball, 'S' stone, 'C' collectable, 'H' horizontal bomb, 'V' vertical
// bomb, 'D' dynamite, 'X' colour bomb; ' ' (when printing) a cell without a piece. Ice has a
// layer of its own of the same shape, '*' on an iced cell. Tests, replays and logs share it.
#include <string>
#include <vector>

#include "board/level/level.h"

namespace jollop::board {

struct GameModel;

// The level tiles of a board drawn as rows (and its ice layer); throws
// std::invalid_argument for an unknown letter or rows of unequal length.
std::vector<LevelTileEntry> TilesFromRows(const std::vector<std::string>& rows,
                                          const std::vector<std::string>& ice = {});
// The letter of a cell's piece now, ' ' for a cell without one.
char CellLetter(const GameModel& model, int x, int y);
// The board now, drawn as rows.
std::vector<std::string> BoardRows(const GameModel& model);

}  // namespace jollop::board
