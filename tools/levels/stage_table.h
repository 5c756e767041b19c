#pragma once
// The stage table's rows (one per level: id, dollar reward, taken flag) and the check that
// they agree with the level files.
#include <string>
#include <vector>

namespace jollop::levels {

// The one-time cash reward the board offers on a level's first win.
inline constexpr double kDollarReward = 10.0;

// Rows 1..levels, each "id TAB 10 TAB 0".
std::string StageTableText(int levels);

// Faults of the stage table against the level files in levelDir: rows out of order, a
// reward other than the board's, a taken flag set in shipped data, a level without a row or
// a row without a level. `levels` > 0 also asks for exactly that many rows.
std::vector<std::string> CheckStageTable(const std::string& stageFile, const std::string& levelDir, int levels);

}  // namespace jollop::levels
