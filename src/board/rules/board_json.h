#pragma once
// The board state as one JSON object: size, every cell's piece kind (null when empty), the
// ice layer, score, limit, whether the level has finished and was won, and both counters.
#include <string>

#include "board/rules/game_flow.h"

namespace jollop::board {

// {"width","height","cells","ice","score","limit","finished","won","collectedBlocks",
//  "collectedBlockers"}; `won` is true once the win hand-over has run.
std::string BoardStateJson(GameFlow& flow);

}  // namespace jollop::board
