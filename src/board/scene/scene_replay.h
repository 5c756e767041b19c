#pragma once
// Plays a list of taps on the real board scene, frame by frame on the headless host, and
// returns the final board as JSON (the format of BoardStateJson).
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "board/level/game_configuration.h"
#include "board/level/level.h"
#include "board/scene/board_scene_parts.h"

namespace jollop::engine {
class Host;
}

namespace jollop::board {

struct SceneReplay {
  Level level;
  GameConfiguration config;
  std::string resourceDir;
  std::uint64_t seed = 1;
  std::vector<std::pair<int, int>> taps;  // cells (x, y)
  double settleSeconds = 1.5;
  // When given (one per tap): the seconds after play started at which each tap is pressed,
  // and the in-level booster (BoosterType number, or -1) armed just before it. Play then
  // runs on for settleSeconds after the last tap, or until the level ends.
  std::vector<double> tapTimes{};
  std::vector<int> armedBoosters{};
  double endSeconds = 0;  // with tapTimes: play on at least until this time
  // The popups and HUD additions of the game (null: the board alone).
  std::shared_ptr<BoardSceneParts> parts{};
};

// Every tap goes to the board scene alive at that moment (a tap may reload it, as the win
// popup's next button does); `seed` is used as given, 0 included. Throws
// std::runtime_error when the board scene does not start or is gone.
// `prepare` runs once the host exists, before the board scene loads (extra scenes, probes).
std::string ReplayOnScene(const SceneReplay& replay, const std::function<void(engine::Host&)>& prepare = {});

}  // namespace jollop::board
