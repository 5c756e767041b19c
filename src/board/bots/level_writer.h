#pragma once
// Writes a level record in the level file format (the reader's inverse): every field by
// name, enumerations by value name, "$type" on each tile and goal.
#include <string>

#include "board/level/level.h"

namespace jollop::board {

std::string LevelFileText(const Level& level);

}  // namespace jollop::board
