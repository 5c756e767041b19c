#include "tuner.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "board/bots/level_check.h"
#include "board/level/level_format.h"

namespace jollop::levels {

using namespace jollop::board;
using design::DesignRow;
using design::GoalAmounts;

namespace {

// The longest generous limit of the probe, and the range a shipped limit keeps to.
constexpr int kProbeMoves = 99;
constexpr int kProbeSeconds = 300;
constexpr int kMaxRounds = 12;

int ScoreGoalOf(const Level& level) {
  int score = 0;
  for (const auto& g : level.goals)
    if (const auto* s = dynamic_cast<const ReachScoreGoal*>(g.get())) score = std::max(score, s->score);
  return score;
}

int RoundTen(double v) { return static_cast<int>(std::lround(v / 10.0)) * 10; }

// How much of the limit each winning game used (moves, or seconds, penalties included); a
// lost or stuck game never finishes within the probe's limit.
std::vector<int> Consumption(const std::vector<GameResult>& results, int probeLimit) {
  std::vector<int> used;
  for (const auto& r : results)
    used.push_back(r.won ? probeLimit - r.limitLeft : std::numeric_limits<int>::max());
  std::sort(used.begin(), used.end());
  return used;
}

// The smallest limit under which a share `target` of the games finish, or 0 when even the
// probe's limit is not enough.
int LimitFor(const std::vector<int>& used, double target, int probeLimit) {
  const auto n = static_cast<double>(used.size());
  const auto k = static_cast<std::size_t>(std::ceil(target * n));
  if (k == 0) return 1;
  const int need = used[std::min(used.size(), k) - 1];
  return need > probeLimit ? 0 : need;
}

GoalAmounts Scaled(const GoalAmounts& a, double factor, const DesignRow& row) {
  GoalAmounts s;
  s.score = std::max(100, RoundTen(a.score * factor));
  s.color = std::max(4, static_cast<int>(std::lround(a.color * factor)));
  const int fixed = std::max(row.mechanics.collectable, 1);
  s.collect = std::max(fixed, static_cast<int>(std::lround(a.collect * factor)));
  if (row.mechanics.chance == 0) s.collect = std::max(row.mechanics.collectable, 1);
  return s;
}

// The row with its obstacles (ice, stones, balls) scaled, for boards that are too hard or
// too easy whatever the limit.
DesignRow WithObstacles(const DesignRow& row, double scale) {
  DesignRow r = row;
  const auto scaled = [&](int n, int most) { return n == 0 ? 0 : std::clamp(static_cast<int>(std::lround(n * scale)), 1, most); };
  r.mechanics.ice = scaled(row.mechanics.ice, 60);
  r.mechanics.stone = scaled(row.mechanics.stone, 20);
  r.mechanics.ball = scaled(row.mechanics.ball, 20);
  return r;
}

bool HasTunableGoal(const DesignRow& row) {
  for (const auto g : row.goals)
    if (g == design::GoalKind::Score || g == design::GoalKind::Color || g == design::GoalKind::Colors ||
        (g == design::GoalKind::Collect && row.mechanics.chance > 0))
      return true;
  return false;
}

std::vector<GameResult> Play(const Level& level, const GameConfiguration& config, const TuneSettings& s, int runs,
                             std::uint64_t salt) {
  BatchPlan plan;
  plan.seed = s.seed * 7919 + salt;
  plan.runs = runs;
  plan.bot = "player";
  plan.options = s.play;
  plan.jobs = s.jobs;
  return PlayBatch({&level}, config, plan).front();
}

}  // namespace

LimitRange LimitRangeOf(LimitType type) {
  return type == LimitType::Moves ? LimitRange{8, 45} : LimitRange{30, 180};
}

void SetThresholds(Level& level, std::vector<int> scores, int floor) {
  std::sort(scores.begin(), scores.end());
  if (scores.empty()) {
    level.score1 = std::max(floor, 10);
    level.score2 = level.score1 + 10;
    level.score3 = level.score2 + 10;
    return;
  }
  const auto at = [&](double p) {
    const auto i = static_cast<std::size_t>(std::clamp(p * static_cast<double>(scores.size() - 1), 0.0,
                                                       static_cast<double>(scores.size() - 1)));
    return scores[i];
  };
  // Tens at or below the lowest win, so every win earns its star.
  level.score1 = std::max({floor, 10, scores.front() / 10 * 10});
  level.score2 = std::max(level.score1 + 10, RoundTen(at(0.5)));
  level.score3 = std::max(level.score2 + 10, RoundTen(at(0.85)));
}

TuneOutcome TuneRow(const DesignRow& row, const GameConfiguration& config, const TuneSettings& s) {
  TuneOutcome out;
  std::uint64_t rowSeed = s.seed * 1000003ULL + static_cast<std::uint64_t>(row.level);
  Level level;
  GoalAmounts amounts;
  if (row.hand) {
    level = LoadJsonFile<Level>(ResourceFilePath(s.handDir, std::to_string(row.level)));
    if (level.id != row.level) out.warnings.push_back(fmt::format("hand-made file has id {}", level.id));
    if (level.limitType != row.limit) out.warnings.push_back("hand-made file has another limit kind than its row");
  } else {
    amounts = design::StartingAmounts(row, design::BuildLevel(row, rowSeed, {}));
    level = design::BuildLevel(row, rowSeed, amounts);
  }
  if (row.fixed) {
    // Shipped as designed, limit included; only the star thresholds follow the winning
    // scores.
    auto results = Play(level, config, s, s.verifyRuns, 100);
    std::vector<int> winning;
    for (const auto& r : results)
      if (r.won) winning.push_back(r.score);
    SetThresholds(level, winning, ScoreGoalOf(level));
    for (auto& r : results) r.stars = r.won ? StarsFor(level, r.score) : 0;
    out.summary = Summarise(results);
    out.inBand = out.summary.winRate >= row.targetLow && out.summary.winRate <= row.targetHigh;
    for (auto& w : CheckLevel(level)) out.warnings.push_back(std::move(w));
    out.level = std::move(level);
    return out;
  }
  const int probeLimit = row.limit == LimitType::Moves ? kProbeMoves : kProbeSeconds;
  const LimitRange range = LimitRangeOf(row.limit);
  const bool obstacles = row.mechanics.ice + row.mechanics.stone + row.mechanics.ball > 0;
  const bool tunable = !row.hand && (HasTunableGoal(row) || obstacles);
  double obstacleScale = 1;
  int limit = 0;
  std::vector<GameResult> results;
  LevelSummary summary;
  // Search the limit with a generous probe, verify it, and when the band cannot be reached
  // within the limit range, scale the goals and obstacles and search again.
  bool unreachable = false;
  constexpr int kPasses = 6;
  // The pass that came closest to the band, kept when none reaches it.
  Level bestLevel;
  std::vector<GameResult> bestResults;
  double bestDistance = 2;
  bool bestUnreachable = false;
  for (int pass = 0; pass < kPasses; ++pass) {
    for (int round = 0; round < kMaxRounds; ++round) {
      ++out.rounds;
      Level probe = level;
      probe.limit = probeLimit;
      probe.awardBoostersWithRemainingMoves = false;
      const auto used = Consumption(Play(probe, config, s, s.searchRuns, 1 + static_cast<std::uint64_t>(round)), probeLimit);
      limit = LimitFor(used, row.TargetMid(), probeLimit);
      double factor = 1;
      if (limit == 0) factor = 0.7;
      else if (limit < range.min) factor = std::min(1.6, 0.5 + 0.5 * (range.min + range.max) / 2.0 / limit);
      else if (limit > range.max) factor = std::max(0.6, (range.min + range.max) / 2.0 / limit);
      if (factor == 1 || !tunable) break;
      amounts = Scaled(amounts, factor, row);
      obstacleScale = std::clamp(obstacleScale * factor, 0.2, 2.0);
      level = design::BuildLevel(WithObstacles(row, obstacleScale), rowSeed, amounts);
    }
    unreachable = limit == 0;
    if (unreachable) limit = range.max;
    limit = std::clamp(limit, range.min, range.max);
    // Verify at the chosen limit and step it until the measured rate is in the band.
    const int stepSize = row.limit == LimitType::Moves ? 1 : 3;
    int lastDirection = 0;
    for (int tries = 0; tries < 10; ++tries) {
      level.limit = limit;
      results = Play(level, config, s, s.verifyRuns, 100);
      summary = Summarise(results);
      int direction = 0;
      if (summary.winRate < row.targetLow && limit + stepSize <= range.max) direction = 1;
      if (summary.winRate > row.targetHigh && limit - stepSize >= range.min) direction = -1;
      if (direction == 0 || direction == -lastDirection) break;
      lastDirection = direction;
      limit += direction * stepSize;
    }

    const double distance = std::max({0.0, row.targetLow - summary.winRate, summary.winRate - row.targetHigh});
    if (distance < bestDistance) {
      bestDistance = distance;
      bestLevel = level;
      bestResults = results;
      bestUnreachable = unreachable;
    }
    const bool tooHard = summary.winRate < row.targetLow && limit >= range.max;
    const bool tooEasy = summary.winRate > row.targetHigh && limit <= range.min;
    if (!tunable || (!tooHard && !tooEasy) || pass + 1 == kPasses) break;
    // Scale goals and obstacles; from the third pass on also try another layout, as some
    // placements leave an obstacle where luck alone reaches it.
    const double factor = tooHard ? 0.8 : 1.25;
    amounts = Scaled(amounts, factor, row);
    obstacleScale = std::clamp(obstacleScale * factor, 0.2, 2.0);
    if (pass >= 1) {
      rowSeed += 0x9E3779B9ULL;
      obstacleScale = 1;
    }
    level = design::BuildLevel(WithObstacles(row, obstacleScale), rowSeed, amounts);
    ++out.rounds;
  }
  level = std::move(bestLevel);
  results = std::move(bestResults);
  unreachable = bestUnreachable;
  if (unreachable)
    out.warnings.push_back(fmt::format("even {} {} do not reach the target", probeLimit,
                                       row.limit == LimitType::Moves ? "moves" : "seconds"));
  // A hand-made level keeps a penalty below its new limit.
  if (level.penalty >= level.limit) level.penalty = level.limit - 1;
  std::vector<int> winning;
  for (const auto& r : results)
    if (r.won) winning.push_back(r.score);
  SetThresholds(level, winning, ScoreGoalOf(level));
  for (auto& r : results) r.stars = r.won ? StarsFor(level, r.score) : 0;
  out.summary = Summarise(results);
  out.inBand = out.summary.winRate >= row.targetLow && out.summary.winRate <= row.targetHigh;
  for (auto& w : CheckLevel(level)) out.warnings.push_back(std::move(w));
  if (out.summary.wins == 0) out.warnings.push_back("the player model never wins it");
  out.level = std::move(level);
  return out;
}

}  // namespace jollop::levels
