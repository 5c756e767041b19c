#pragma once
// Plays a list of taps on the real board scene, frame by frame on the headless host, and
// returns the final board as JSON (the format of BoardStateJson).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace jollop::board {

struct SceneReplay {
  std::string levelFile;
  std::string configFile;
  std::string resourceDir;
  std::uint64_t seed = 1;
  std::vector<std::pair<int, int>> taps;  // cells (x, y)
  double settleSeconds = 1.5;
};

// Throws LevelFormatError for a bad level or configuration file.
std::string ReplayOnScene(const SceneReplay& replay);

}  // namespace jollop::board
