#pragma once
// Turns design rows into tuned levels: builds (or loads) the board, plays it with the
// player model, sets the limit (and, for generated rows, the goal amounts) so that the
// measured pass rate falls in the row's band, and sets the star thresholds from the scores
// of the winning runs.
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
  int rounds = 0;                    // goal rescalings
  std::vector<std::string> warnings; // level checks and tuning limits reached
};

// Limits a tuned level may get.
struct LimitRange {
  int min = 0;
  int max = 0;
};
LimitRange LimitRangeOf(board::LimitType type);

TuneOutcome TuneRow(const board::design::DesignRow& row, const board::GameConfiguration& config,
                    const TuneSettings& settings);

// Star thresholds from winning scores: one star for any win, two from the median, three
// from the 85th percentile; rounded to tens and strictly rising. `floor` is the lowest
// first threshold (a score goal's target).
void SetThresholds(board::Level& level, std::vector<int> winningScores, int floor);

}  // namespace jollop::levels
