/*
 * Plays one level with a bot on a virtual clock and condenses many such games into rates and
 * percentiles. PlayGame builds a bot and a driver, waits out the goals popup, then alternates a
 * tap with a stretch of virtual time until the driver reports an end or the time cap is reached.
 * Summarise works only on finished results.
 */
#include "board/board_simulation.h"

#include <algorithm>
#include <stdexcept>

#include "board/board_bot.h"
#include "board/board_driver.h"

namespace jollop::board {

int StarsFor(const Level& level, int score) {
  if (score >= level.score3) return 3;
  if (score >= level.score2) return 2;
  if (score >= level.score1) return 1;
  return 0;
}

GameResult PlayGame(const Level& level, const GameConfiguration& config, std::uint64_t seed,
                    std::string_view botName, const SimulationOptions& options) {
  // The bot gets a seed different from the board's, so the two generators do not start from the
  // same state.
  auto bot = MakeBot(botName, seed ^ 0x9e3779b97f4a7c15ULL);
  if (!bot) throw std::invalid_argument("unknown bot \"" + std::string(botName) + "\"");
  BoardDriver driver(level, config, seed);
  driver.Start();
  driver.Advance(BoardDriver::kGoalsPopupTime);
  GameFlow& flow = driver.flow();
  while (!driver.Won() && !driver.Lost() && driver.Now() < options.maxSeconds) {
    if (flow.InputAccepted()) {
      const int idx = bot->ChooseMove(driver.model());
      if (idx >= 0) driver.TapIndex(idx);
    }
    // Without a move the board waits for the idle hint, which regenerates a stuck board.
    driver.Advance(options.secondsPerMove);
  }
  GameResult result;
  result.won = driver.Won();
  result.movesUsed = flow.MovesCounted();
  result.score = driver.model().gameState.score;
  result.stars = result.won ? StarsFor(driver.model().level, result.score) : 0;
  result.seconds = driver.Now();
  return result;
}

LevelSummary Summarise(const std::vector<GameResult>& results) {
  // An empty list keeps the zero defaults and never reaches the divisions by n.
  LevelSummary s;
  s.runs = static_cast<int>(results.size());
  if (results.empty()) return s;
  std::vector<int> scores;
  scores.reserve(results.size());
  double wins = 0, moves = 0, stars[4] = {0, 0, 0, 0};
  for (const auto& r : results) {
    wins += r.won ? 1 : 0;
    moves += r.movesUsed;
    stars[std::clamp(r.stars, 0, 3)] += 1;
    scores.push_back(r.score);
  }
  std::sort(scores.begin(), scores.end());
  const auto percentile = [&](double p) {
    // Nearest rank.
    const auto n = scores.size();
    // Adding just under 1 and truncating rounds up: 25 scores at 0.10 give 2.5, then 3.499999, so
    // the third lowest.
    auto rank = static_cast<std::size_t>(p * static_cast<double>(n) + 0.999999);
    rank = std::clamp<std::size_t>(rank, 1, n);
    return scores[rank - 1];
  };
  const double n = static_cast<double>(results.size());
  s.winRate = wins / n;
  s.meanMoves = moves / n;
  s.scoreP10 = percentile(0.10);
  s.scoreP50 = percentile(0.50);
  s.scoreP90 = percentile(0.90);
  // Shares of all runs, lost ones included; a win below score1 counts in none of them.
  s.oneStar = stars[1] / n;
  s.twoStars = stars[2] / n;
  s.threeStars = stars[3] / n;
  return s;
}

}  // namespace jollop::board
