#pragma once
// Plays whole games with a bot on the logic driver, as the simulator, the level tuner and
// the winnability tests do: the goals popup closes, then the bot taps and the board settles
// between taps until the win or lose hand-over has run.
#include <cstdint>
#include <string_view>
#include <vector>

#include "board/level/game_configuration.h"
#include "board/level/level.h"
#include "board/bots/player_model.h"

namespace jollop::board {

// One press of a played game, at its virtual time since the scene started.
struct PlayedTap {
  double time = 0;
  int cell = -1;
  // The in-level booster armed just before this press (the press places it), or -1.
  int armedBooster = -1;
};

struct GameResult {
  bool won = false;  // won without a continue
  int movesUsed = 0;
  int score = 0;
  int stars = 0;  // 0 for a game not won
  double seconds = 0;
  // No end within the time cap: neither a win nor a loss.
  bool stuck = false;
  // Won, with at most the one continue the lose popup offers (equals `won` when the offer
  // is not modelled).
  bool wonWithContinue = false;
  bool continued = false;
  // Moves (move limit) or seconds (time limit) left at the win.
  int limitLeft = 0;
  // On a loss: the first goal (index in the level's list) still open when the limit ran out.
  int failedGoal = -1;
  int reshuffles = 0;
  int boostersMade = 0;
  int boostersUsed = 0;  // boosters on the board set off by taps, chains included
  int inLevelBoostersUsed = 0;
  int penaltyTaps = 0;
  // Seconds between taps this game was played at.
  double secondsPerMove = 0;
  // Share (0-1) of the goals' amounts met when the game ended, goals averaged.
  double goalProgress = 0;
  std::uint64_t seed = 0;
  std::vector<PlayedTap> taps{};  // only with SimulationOptions::recordTaps
};

struct SimulationOptions {
  // Virtual time between two taps (the board settles 0.6 s after a tap). People take about
  // 1.2 s to spot a group and tap it, which is what paces timed levels.
  double secondsPerMove = 1.2;
  // Players differ in pace: with a spread above 0 each game draws its own pace, the median
  // times exp(spread * z) for a standard normal z (kept within 2.5 spreads), so that
  // `secondsPerMove` is the median of a log-normal pace over the games.
  double paceSpread = 0;
  // A game that has not ended after this much virtual time is stuck.
  double maxSeconds = 900;
  // After a loss, take the continue the lose popup offers once and play on.
  bool continueOffer = false;
  // How the "player" bot plays.
  PlayerProfile player;
  bool recordTaps = false;
};

// The pace of the game seeded with `seed` under `options` (the median when there is no
// spread).
double PaceOf(const SimulationOptions& options, std::uint64_t seed);

// Star count of a won game with `score` on `level` (the win popup's rule, without stored
// values).
int StarsFor(const Level& level, int score);

// Plays one game. Needs platform::Prefs() set (the end of a level writes progress keys; the
// player's in-level booster stock is written there).
GameResult PlayGame(const Level& level, const GameConfiguration& config, std::uint64_t seed,
                    std::string_view botName, const SimulationOptions& options = {});

struct LevelSummary {
  int runs = 0;
  int wins = 0;
  int losses = 0;
  int stuck = 0;
  double winRate = 0;  // wins over the runs that ended (stuck games left out)
  // 95% Wilson score interval of the win rate.
  double winRateLow = 0;
  double winRateHigh = 0;
  double winRateWithContinue = 0;
  double meanMoves = 0;
  int scoreP10 = 0;
  int scoreP50 = 0;
  int scoreP90 = 0;
  double oneStar = 0;
  double twoStars = 0;
  double threeStars = 0;
  // Wins below the first threshold (the popup shows them no star).
  int zeroStarWins = 0;
  // Mean moves used by the wins of one and of three stars (0 when there is none).
  double oneStarWinMoves = 0;
  double threeStarWinMoves = 0;
  int oneStarWins = 0;
  int threeStarWins = 0;
  // Losses whose goals were at least 80% met.
  double nearMissRate = 0;
  // Wins and losses apart.
  double winMeanMoves = 0;
  double winMeanScore = 0;
  double winMeanLimitLeft = 0;
  double lossMeanMoves = 0;
  double lossMeanScore = 0;
  // Per goal index, how many losses left that goal open first.
  std::vector<int> failedGoals;
  double meanReshuffles = 0;
  double meanBoostersMade = 0;
  double meanBoostersUsed = 0;
  double meanPenaltyTaps = 0;
};

LevelSummary Summarise(const std::vector<GameResult>& results);

// 95% Wilson score interval of `successes` out of `trials`.
struct Interval {
  double low = 0;
  double high = 0;
};
Interval WilsonInterval(int successes, int trials);

}  // namespace jollop::board
