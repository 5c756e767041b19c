/*
 * Runs bot-played games on virtual time and boils the results down to statistics. PlayGame builds
 * the bot and the driver, then alternates taps with Advance calls until a win, a final loss or the
 * time cap, and fills a GameResult by comparing the board before and after each tap. Summarise
 * turns a batch of those results into rates, means and percentiles, with WilsonInterval giving the
 * uncertainty of the win rate. Board, bot and pace each get a seed derived from the one game seed,
 * so changing how one of them draws leaves the others' streams alone.
 */
#include "board/bots/board_simulation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "board/bots/board_bot.h"
#include "board/bots/board_driver.h"
#include "platform/platform.h"

namespace jollop::board {

namespace {
// A tap's group is destroyed at once and the board has settled and run its end test 0.6 s
// later; stepping to just past that point shows the outcome before the bonus begins.
constexpr double kSettled = FlowTimings::kSettleDelay + FlowTimings::kCheckDelay + 0.01;

int BoostersOnBoard(const GameModel& m) {
  int n = 0;
  for (const TileEntity* e : m.tileEntities) n += IsBoosterBlock(e) ? 1 : 0;
  return n;
}

// Returns -1 when all goals are met, and also when the level has none. PlayGame relies on the
// negative value as its "goals done" test, besides using the index to name the goal a loss failed
// on.
int FirstOpenGoal(const GameModel& m) {
  for (std::size_t g = 0; g < m.level.goals.size(); ++g)
    if (!m.level.goals[g]->IsComplete(m.gameState)) return static_cast<int>(g);
  return -1;
}

std::string BoosterKey(int kind) { return "num_boosters_" + std::to_string(kind); }

// Share of a goal's amount met; score goals by points.
double Progress(const Goal& goal, const GameState& state) {
  // IsComplete has the last word on a full share; the ratios below apply to goals still open. With
  // 30 of 40 blocks collected the share is 30 / 40 = 0.75. A goal type without a branch here
  // counts 0 until it is complete.
  if (goal.IsComplete(state)) return 1;
  if (const auto* s = dynamic_cast<const ReachScoreGoal*>(&goal))
    return s->score > 0 ? std::clamp(static_cast<double>(state.score) / s->score, 0.0, 1.0) : 1;
  if (const auto* b = dynamic_cast<const CollectBlockGoal*>(&goal))
    return b->amount > 0 ? std::clamp(static_cast<double>(state.collectedBlocks[static_cast<int>(b->blockType)]) / b->amount, 0.0, 1.0) : 1;
  if (const auto* c = dynamic_cast<const CollectBlockerGoal*>(&goal))
    return c->amount > 0 ? std::clamp(static_cast<double>(state.collectedBlockers[static_cast<int>(c->blockerType)]) / c->amount, 0.0, 1.0) : 1;
  return 0;
}

// Goals weigh the same whatever their amounts: one goal met and another at 0.6 give (1 + 0.6) / 2
// = 0.8, the level from which Summarise calls a loss a near miss. The early return for an empty
// list avoids dividing by zero.
double GoalProgress(const GameModel& m) {
  if (m.level.goals.empty()) return 1;
  double sum = 0;
  for (const auto& g : m.level.goals) sum += Progress(*g, m.gameState);
  return sum / static_cast<double>(m.level.goals.size());
}
}  // namespace

double PaceOf(const SimulationOptions& options, std::uint64_t seed) {
  // The floor keeps the pace positive, since PlayGame advances the clock by it and a step of zero
  // would never reach the time cap.
  const double median = std::max(options.secondsPerMove, 1e-3);
  if (options.paceSpread <= 0) return median;
  // Box-Muller on a stream of its own, so the pace does not shift the board's draws.
  Random random(seed ^ 0x5851f42d4c957f2dULL);
  // Adding 1 keeps u1 above zero, so the logarithm below stays finite.
  const double u1 = (random.Next() + 1.0) / 4294967297.0;
  const double u2 = random.Next() / 4294967296.0;
  const double z = std::clamp(std::sqrt(-2 * std::log(u1)) * std::cos(6.283185307179586 * u2), -2.5, 2.5);
  // With a median of 1.2 s and a spread of 0.3, z at its limits of -2.5 and 2.5 gives 1.2 *
  // exp(-0.75) = 0.57 s and 1.2 * exp(0.75) = 2.54 s. The 0.05 s floor matters for wide spreads or
  // tiny medians.
  return std::max(0.05, median * std::exp(options.paceSpread * z));
}

// Tests from the top down, so the highest threshold reached decides; a score equal to a threshold
// earns its star.
int StarsFor(const Level& level, int score) {
  if (score >= level.score3) return 3;
  if (score >= level.score2) return 2;
  if (score >= level.score1) return 1;
  return 0;
}

GameResult PlayGame(const Level& level, const GameConfiguration& config, std::uint64_t seed,
                    std::string_view botName, const SimulationOptions& options) {
  std::unique_ptr<BoardBot> bot;
  // The bot's choices come from a different seed than the board's, yet the same game seed still
  // repeats the whole game.
  const std::uint64_t botSeed = seed ^ 0x9e3779b97f4a7c15ULL;
  if (botName == "player")
    bot = std::make_unique<PlayerBot>(botSeed, options.player);
  else
    bot = MakeBot(botName, botSeed);
  if (!bot) throw std::invalid_argument("unknown bot \"" + std::string(botName) + "\"");
  auto& prefs = platform::Prefs();
  // Stays all zero unless the "player" bot has a booster stock. This local copy is what the bot
  // consults and what is counted down during the game.
  int stock[kNumBoosterTypes] = {};
  if (botName == "player" && options.player.boosterStock > 0)
    for (int b = 0; b < kNumBoosterTypes; ++b) {
      // Boosters the level does not offer are written as 0 too, which replaces any count an
      // earlier game left under the same key.
      stock[b] = level.availableBoosters[static_cast<BoosterType>(b)] ? options.player.boosterStock : 0;
      prefs.SetInt(BoosterKey(b), stock[b]);
    }

  GameResult result;
  result.seed = seed;
  BoardDriver driver(level, config, seed);
  driver.Start();
  driver.Advance(BoardDriver::kGoalsPopupTime);
  GameFlow& flow = driver.flow();
  GameModel& model = driver.model();
  const double step = PaceOf(options, seed);
  result.secondsPerMove = step;
  bool continueLeft = options.continueOffer;
  bool winSeen = false;
  // The cap is tested between turns, so the last turn may end a little past maxSeconds.
  while (!driver.Won() && driver.Now() < options.maxSeconds) {
    if (driver.Lost()) {
      if (!continueLeft) break;
      // The lose popup's continue: the advert is watched, the popup closes, play resumes.
      continueLeft = false;
      result.continued = true;
      // Noted before play resumes, because the goals may be met after the continue. The value
      // stays even if the game is then won.
      if (result.failedGoal < 0) result.failedGoal = FirstOpenGoal(model);
      driver.ClosePopup();
      flow.Continue();
    }
    double waited = 0;
    if (flow.InputAccepted()) {
      if (const auto armed = bot->ChooseInLevelBooster(model, stock)) {
        flow.OnBoosterButtonPressed(*armed);
        // The press may be refused; only when booster mode is really on does the bot pick a cell
        // for it.
        if (model.boosterMode) {
          const int cell = bot->ChooseMove(model);
          if (cell >= 0) {
            flow.PressCell(cell);
            if (options.recordTaps) result.taps.push_back({driver.Now(), cell, static_cast<int>(*armed)});
            // Booster mode switching off shows that the press placed the booster, so only then
            // does the stock go down and the use count up.
            if (!model.boosterMode) {
              --stock[static_cast<int>(*armed)];
              ++result.inLevelBoostersUsed;
            }
          }
        }
      }
      // Asked afresh after the booster step, since a placed booster has changed the board the
      // ordinary tap is chosen from.
      const int idx = bot->ChooseMove(model);
      if (idx >= 0) {
        // The piece has to be classified and the boosters counted before PressCell, which destroys
        // the tapped group at once.
        const TileEntity* piece = model.tileEntities[static_cast<std::size_t>(idx)];
        const bool boosterTap = IsBoosterBlock(piece);
        const bool lone = !boosterTap && !IsMove(model, idx);
        const int before = BoostersOnBoard(model);
        if (options.recordTaps) result.taps.push_back({driver.Now(), idx, -1});
        flow.PressCell(idx);
        // Booster counts are compared right after the press. A booster tap that takes the board
        // from 3 boosters to 1 adds 2 to boostersUsed, chain included; a match that takes it from
        // 1 to 2 adds 1 to boostersMade.
        const int after = BoostersOnBoard(model);
        if (boosterTap)
          result.boostersUsed += std::max(0, before - after);
        else if (lone)
          ++result.penaltyTaps;
        else
          result.boostersMade += std::max(0, after - before);
        // Look at the settled board before the bonus turns remaining moves into boosters.
        if (step > kSettled) {
          driver.Advance(kSettled);
          waited = kSettled;
        }
      }
    }
    // winSeen keeps the first reading of currentLimit, since the bonus goes on to spend the moves
    // that are left.
    if (!winSeen && model.gameFinished && FirstOpenGoal(model) < 0) {
      winSeen = true;
      result.limitLeft = model.currentLimit;
    }
    // Without a move the board waits for the idle hint, which regenerates a stuck board.
    driver.Advance(step - waited);
    if (!winSeen && model.gameFinished && FirstOpenGoal(model) < 0) {
      winSeen = true;
      result.limitLeft = model.currentLimit;
    }
  }
  const bool wonAtAll = driver.Won();
  result.stuck = !wonAtAll && !driver.Lost();
  // A win after a continue shows up in wonWithContinue alone; `won` stays false and the stars
  // below stay 0.
  result.won = wonAtAll && !result.continued;
  result.wonWithContinue = wonAtAll;
  // Keeps the goal noted at the first loss when a continue was taken and the game was lost again.
  if (driver.Lost() && result.failedGoal < 0) result.failedGoal = FirstOpenGoal(model);
  result.movesUsed = flow.MovesCounted();
  result.score = model.gameState.score;
  result.stars = result.won ? StarsFor(model.level, result.score) : 0;
  result.goalProgress = GoalProgress(model);
  result.seconds = driver.Now();
  result.reshuffles = driver.Regenerations();
  return result;
}

// Unlike the plain p ± margin, the interval stays sensible for few trials or extreme rates: 8 wins
// of 10 give a centre of 0.717 and a half width of 0.227, so about 0.49 to 0.94. Without trials
// nothing is known and the whole range 0 to 1 comes back.
Interval WilsonInterval(int successes, int trials) {
  if (trials <= 0) return {0, 1};
  constexpr double z = 1.959963984540054;
  const double n = trials;
  const double p = successes / n;
  const double denom = 1 + z * z / n;
  const double centre = (p + z * z / (2 * n)) / denom;
  const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / denom;
  // All or none: the bound on that side is exact (the formula lands a rounding error off it,
  // which reports print as 0.9999999999999998).
  return {successes <= 0 ? 0.0 : std::max(0.0, centre - half), successes >= trials ? 1.0 : std::min(1.0, centre + half)};
}

// Stuck games are counted and then left out of all sums, so the means divide by wins plus losses.
// A game won only through a continue falls on the loss side here, while still counting towards
// winRateWithContinue.
LevelSummary Summarise(const std::vector<GameResult>& results) {
  LevelSummary s;
  s.runs = static_cast<int>(results.size());
  if (results.empty()) return s;
  std::vector<int> scores;
  scores.reserve(results.size());
  double moves = 0, stars[4] = {0, 0, 0, 0};
  double winMoves = 0, winScore = 0, winLeft = 0, lossMoves = 0, lossScore = 0;
  double reshuffles = 0, made = 0, used = 0, penalty = 0;
  int withContinue = 0, nearMisses = 0;
  double oneMoves = 0, threeMoves = 0;
  for (const auto& r : results) {
    if (r.stuck) {
      ++s.stuck;
      continue;
    }
    moves += r.movesUsed;
    stars[std::clamp(r.stars, 0, 3)] += 1;
    scores.push_back(r.score);
    reshuffles += r.reshuffles;
    made += r.boostersMade;
    used += r.boostersUsed;
    penalty += r.penaltyTaps;
    withContinue += r.wonWithContinue ? 1 : 0;
    if (r.won) {
      ++s.wins;
      winMoves += r.movesUsed;
      winScore += r.score;
      winLeft += r.limitLeft;
      if (r.stars == 0) ++s.zeroStarWins;
      if (r.stars == 1) {
        ++s.oneStarWins;
        oneMoves += r.movesUsed;
      }
      if (r.stars == 3) {
        ++s.threeStarWins;
        threeMoves += r.movesUsed;
      }
    } else {
      nearMisses += r.goalProgress >= 0.8 ? 1 : 0;
      ++s.losses;
      lossMoves += r.movesUsed;
      lossScore += r.score;
      if (r.failedGoal >= 0) {
        // The list grows to the highest failing index seen: a first loss on goal 2 makes it {0, 0,
        // 1}. It can be shorter than the level's goal list, so check its size before indexing.
        if (s.failedGoals.size() <= static_cast<std::size_t>(r.failedGoal))
          s.failedGoals.resize(static_cast<std::size_t>(r.failedGoal) + 1, 0);
        ++s.failedGoals[static_cast<std::size_t>(r.failedGoal)];
      }
    }
  }
  const int ended = s.wins + s.losses;
  // With no ended game the scores are empty; returning here protects the percentile lookup and the
  // divisions below.
  if (ended == 0) return s;
  std::sort(scores.begin(), scores.end());
  const auto percentile = [&](double p) {
    // Nearest rank.
    const auto n = scores.size();
    // Adding just under 1 before truncating rounds up while leaving whole ranks alone: 25 scores
    // at 0.10 give 2.5, hence the 3rd lowest, and 20 scores at 0.50 give exactly the 10th. The
    // clamp keeps the rank within the list.
    auto rank = static_cast<std::size_t>(p * static_cast<double>(n) + 0.999999);
    rank = std::clamp<std::size_t>(rank, 1, n);
    return scores[rank - 1];
  };
  const double n = ended;
  s.winRate = s.wins / n;
  const Interval ci = WilsonInterval(s.wins, ended);
  s.winRateLow = ci.low;
  s.winRateHigh = ci.high;
  s.winRateWithContinue = withContinue / n;
  s.meanMoves = moves / n;
  s.scoreP10 = percentile(0.10);
  s.scoreP50 = percentile(0.50);
  s.scoreP90 = percentile(0.90);
  s.oneStar = stars[1] / n;
  s.twoStars = stars[2] / n;
  s.threeStars = stars[3] / n;
  // Means over a subset are computed only when it has members; otherwise they keep their default
  // of 0.
  if (s.wins > 0) {
    s.winMeanMoves = winMoves / s.wins;
    s.winMeanScore = winScore / s.wins;
    s.winMeanLimitLeft = winLeft / s.wins;
  }
  if (s.oneStarWins > 0) s.oneStarWinMoves = oneMoves / s.oneStarWins;
  if (s.threeStarWins > 0) s.threeStarWinMoves = threeMoves / s.threeStarWins;
  if (s.losses > 0) {
    s.nearMissRate = static_cast<double>(nearMisses) / s.losses;
    s.lossMeanMoves = lossMoves / s.losses;
    s.lossMeanScore = lossScore / s.losses;
  }
  s.meanReshuffles = reshuffles / n;
  s.meanBoostersMade = made / n;
  s.meanBoostersUsed = used / n;
  s.meanPenaltyTaps = penalty / n;
  return s;
}

}  // namespace jollop::board
