#pragma once
// A move is a value: the cell a player taps, with the in-level booster armed before it (if
// any). Replays, fuzzing, recorded runs and logs share it and its text form, which names
// cells, never screen points: "3,4" taps column 3 of row 4 (0 is the top row), and
// "Dynamite 3,4" arms the dynamite first and places it there.
#include <optional>
#include <string>
#include <string_view>

#include "board/rules/board_types.h"

namespace jollop::board {

class GameFlow;

struct Move {
  int x = 0, y = 0;
  std::optional<BoosterType> armed{};

  static Move Tap(int x, int y) { return {x, y, std::nullopt}; }
  static Move WithBooster(BoosterType booster, int x, int y) { return {x, y, booster}; }
  bool operator==(const Move&) const = default;
};

// "3,4" or "Dynamite 3,4"; the booster names are HorizontalBomb, VerticalBomb, Dynamite and
// ColorBomb.
std::string MoveText(const Move& move);
// The move a text names; nothing for a text that is not one (cells are not checked
// against a board here, only that they are whole numbers from 0).
std::optional<Move> ParseMove(std::string_view text);

// Plays a move as a player would: the booster bar's button for the armed booster (which,
// without stock, opens the shop instead of arming), then the press on the cell. False when
// the cell is off the board or the board takes no input now; the move is then not played.
bool ApplyMove(GameFlow& flow, const Move& move);

}  // namespace jollop::board
