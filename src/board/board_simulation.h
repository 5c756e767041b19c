#pragma once
// Plays whole games with a bot on the logic driver, as the simulator and the winnability
// tests do: the goals popup closes, then the bot taps and the board settles between taps
// until the win or lose hand-over has run.
#include <cstdint>
#include <string_view>
#include <vector>

#include "board/game_configuration.h"
#include "board/level.h"

namespace jollop::board {

struct GameResult {
  bool won = false;
  int movesUsed = 0;
  int score = 0;
  int stars = 0;  // 0 for a lost game
  double seconds = 0;
};

struct SimulationOptions {
  // Virtual time between two taps (the board settles 0.6 s after a tap).
  double secondsPerMove = 0.7;
  // A game that has not ended after this much virtual time is counted as lost.
  double maxSeconds = 3600;
};

// Star count of a won game with `score` on `level` (the win popup's rule, without stored
// values).
int StarsFor(const Level& level, int score);

// Plays one game. Needs platform::Prefs() set (the end of a level writes progress keys).
GameResult PlayGame(const Level& level, const GameConfiguration& config, std::uint64_t seed,
                    std::string_view botName, const SimulationOptions& options = {});

struct LevelSummary {
  int runs = 0;
  double winRate = 0;
  double meanMoves = 0;
  int scoreP10 = 0;
  int scoreP50 = 0;
  int scoreP90 = 0;
  double oneStar = 0;
  double twoStars = 0;
  double threeStars = 0;
};

LevelSummary Summarise(const std::vector<GameResult>& results);

}  // namespace jollop::board
