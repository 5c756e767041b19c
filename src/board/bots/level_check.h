#pragma once
// Static checks of a level a designer would want before shipping it: goals that cannot be
// met, chances and limits out of range or too short, star thresholds out of order, boards
// without a playable cell, a single colour, isolated cells, collectables stuck above a
// stone. Whether a board can be won at all is found by playing it (jollop-sim check).
#include <string>
#include <vector>

#include "board/level/level.h"
#include "board/bots/board_simulation.h"

namespace jollop::board {

// Sane ranges for shipped levels.
struct LevelRanges {
  static constexpr int kMaxSide = 12;
  static constexpr int kMaxMoves = 99;
  static constexpr int kMaxSeconds = 300;
  static constexpr int kLastLevel = 200;
  // Shorter limits leave no room to play.
  static constexpr int kShortestMoves = 5;
  static constexpr int kShortestSeconds = 20;
};

// One line per fault found, empty when the level is sound.
std::vector<std::string> CheckLevel(const Level& level);

// Checks that need games of the level: stars no win reaches or every win gets, wins
// without a star, levels won in one move. Judged from at least `kMinWins` wins.
constexpr int kMinWins = 20;
std::vector<std::string> CheckPlayed(const Level& level, const std::vector<GameResult>& games);

}  // namespace jollop::board
