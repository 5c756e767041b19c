/*
 * Turns moves into text and back, and plays them on a running game. MoveText and ParseMove share
 * kBoosterNames, indexed by BoosterType number, so its order must follow that enum. ParseMove
 * knows no board, so ApplyMove checks the cell against the real size before it presses anything.
 */
#include "board/rules/move.h"

#include <array>
#include <charconv>

#include "board/rules/game_flow.h"

namespace jollop::board {
namespace {

constexpr std::array<std::string_view, kNumBoosterTypes> kBoosterNames = {"HorizontalBomb", "VerticalBomb",
                                                                          "Dynamite", "ColorBomb"};

bool ParseCoordinate(std::string_view text, int& out) {
  if (text.empty()) return false;
  // from_chars accepts a minus sign and stops at the first foreign character, so "-1" fails on the
  // range test and "3x" on the end test; a number too large for int sets ec.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

}  // namespace

std::string MoveText(const Move& move) {
  std::string text;
  if (move.armed) {
    text = std::string(kBoosterNames[static_cast<std::size_t>(*move.armed)]);
    text += ' ';
  }
  return text + std::to_string(move.x) + "," + std::to_string(move.y);
}

std::optional<Move> ParseMove(std::string_view text) {
  Move move;
  if (const auto space = text.find(' '); space != std::string_view::npos) {
    const std::string_view name = text.substr(0, space);
    for (std::size_t b = 0; b < kBoosterNames.size(); ++b)
      if (kBoosterNames[b] == name) move.armed = static_cast<BoosterType>(b);
    if (!move.armed) return std::nullopt;
    text.remove_prefix(space + 1);
  }
  const auto comma = text.find(',');
  if (comma == std::string_view::npos || !ParseCoordinate(text.substr(0, comma), move.x) ||
      !ParseCoordinate(text.substr(comma + 1), move.y))
    return std::nullopt;
  return move;
}

bool ApplyMove(GameFlow& flow, const Move& move) {
  const GameModel& model = flow.model();
  if (move.x < 0 || move.y < 0 || move.x >= model.Width() || move.y >= model.Height()) return false;
  if (!flow.InputAccepted()) return false;
  if (move.armed) {
    flow.OnBoosterButtonPressed(*move.armed);
    // Arming must be seen to work first: otherwise the press would be played as a plain tap.
    if (!model.boosterMode) return false;  // no stock: the shop opened instead
  }
  flow.PressCell(model.Index(move.x, move.y));
  return true;
}

}  // namespace jollop::board
