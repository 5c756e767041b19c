#pragma once
// Turns design rows into tuned levels: builds (or loads) the board, plays it with the
// player model and sets the limit so that the measured pass rate falls in the row's band.
// Only when no limit in range reaches the band are a generated row's obstacles and goal
// amounts changed, within the row's flex, or its obstacles placed anew; every such change
// is reported. Star thresholds come from the scores of the winning runs, the top one from
// the fastest wins.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/bots/board_batch.h"
#include "board/design/level_design.h"

namespace jollop::levels {

struct TuneSettings {
  std::uint64_t seed = 1;
  int searchRuns = 400;  // games of the probe with a generous limit
  int verifyRuns = 600;  // games at the chosen limit
  int jobs = 0;
  board::SimulationOptions play;  // the player model and pace
  std::string handDir;            // where hand-made rows' files are
};

struct TuneOutcome {
  board::Level level;
  board::LevelSummary summary;       // at the shipped limit
  bool inBand = false;
  int rounds = 0;                    // probes and verifications played
  std::vector<std::string> warnings; // level checks and tuning limits reached
  // What the shipped level changes from its row, e.g. "ice 23 -> 20" (empty: as designed).
  std::vector<std::string> changes;
};

// Limits a tuned level may get.
struct LimitRange {
  int min = 0;
  int max = 0;
};
LimitRange LimitRangeOf(board::LimitType type);

TuneOutcome TuneRow(const board::design::DesignRow& row, const board::GameConfiguration& config,
                    const TuneSettings& settings);

// The lowest score a win of `level` can have: its score goal, or what the pieces its other
// goals ask for score when destroyed, whichever is higher.
int GuaranteedWinScore(const board::Level& level, const board::GameConfiguration& config);

struct Win {
  int score = 0;
  int moves = 0;
};

// Star thresholds from winning games, rounded to tens and strictly rising: one star at or
// below `floor` (the guaranteed win score, so that no win has none), two from the median
// winning score, three from the median score of the fastest 30% of the wins (fewest moves).
// With the remaining-moves bonus, a faster win scores more, so three stars reward a win
// that needed fewer moves.
void SetThresholds(board::Level& level, std::vector<Win> wins, int floor);

}  // namespace jollop::levels
