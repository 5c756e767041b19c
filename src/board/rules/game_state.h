#pragma once
// Score and destroyed-piece counters of one attempt at a level.
#include <array>

#include "board/rules/board_types.h"

namespace jollop::board {

struct GameState {
  int score = 0;
  // Pieces destroyed per BlockType and covers broken per BlockerType. Every kind is always
  // present (as in a map that Reset() fills with every key at 0).
  std::array<int, kNumBlockTypes> collectedBlocks{};
  std::array<int, kNumBlockerTypes> collectedBlockers{};

  void Reset() {
    score = 0;
    collectedBlocks.fill(0);
    collectedBlockers.fill(0);
  }
  int Blocks(BlockType t) const { return collectedBlocks[static_cast<int>(t)]; }
  int Blockers(BlockerType t) const { return collectedBlockers[static_cast<int>(t)]; }
};

}  // namespace jollop::board
