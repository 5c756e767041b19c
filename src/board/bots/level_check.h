#pragma once
// Static checks of a level a designer would want before shipping it: goals that cannot be
// met, chances and limits out of range, star thresholds out of order, boards without a
// playable cell. Whether a board can be won at all is found by playing it (jollop-sim check).
#include <string>
#include <vector>

#include "board/level/level.h"

namespace jollop::board {

// Sane ranges for shipped levels.
struct LevelRanges {
  static constexpr int kMaxSide = 12;
  static constexpr int kMaxMoves = 99;
  static constexpr int kMaxSeconds = 300;
  static constexpr int kLastLevel = 200;
};

// One line per fault found, empty when the level is sound.
std::vector<std::string> CheckLevel(const Level& level);

}  // namespace jollop::board
