#include "tuner.h"

#include <algorithm>
#include <array>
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
constexpr int kMaxRounds = 8;
constexpr int kPasses = 10;
// Another placement of the obstacles is tried at most this many times.
constexpr int kLayouts = 5;
constexpr std::uint64_t kLayoutStep = 0x9E3779B9ULL;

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

// The row with its obstacles (ice, stones, balls) scaled.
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

std::vector<Win> WinsOf(const std::vector<GameResult>& results) {
  std::vector<Win> wins;
  for (const auto& r : results)
    if (r.won) wins.push_back({r.score, r.movesUsed});
  return wins;
}

struct Counts {
  int ice = 0, stone = 0, ball = 0;
};
Counts CountObstacles(const Level& level) {
  Counts c;
  for (const auto& t : level.tiles) {
    if (BlockerOf(t) == BlockerType::Ice) ++c.ice;
    if (const auto* b = std::get_if<BlockTile>(&t)) {
      c.stone += b->type == BlockType::Stone ? 1 : 0;
      c.ball += b->type == BlockType::Ball ? 1 : 0;
    }
  }
  return c;
}

// The goal amounts of a built level, in the order the builder writes them.
GoalAmounts AmountsOn(const Level& level) {
  GoalAmounts a;
  for (const auto& g : level.goals) {
    if (const auto* s = dynamic_cast<const ReachScoreGoal*>(g.get())) a.score = s->score;
    if (const auto* b = dynamic_cast<const CollectBlockGoal*>(g.get())) {
      if (b->blockType == BlockType::Collectable) a.collect = b->amount;
      else if (static_cast<int>(b->blockType) < kNumColors) a.color = b->amount;
    }
  }
  return a;
}

// What the built level changes from the row as written and its starting amounts.
std::vector<std::string> Changes(const DesignRow& row, const Level& level, const GoalAmounts& asked, int layout) {
  std::vector<std::string> out;
  const Counts c = CountObstacles(level);
  const auto obstacle = [&](const char* name, int want, int got) {
    if (want != got) out.push_back(fmt::format("{} {} -> {}", name, want, got));
  };
  obstacle("ice", row.mechanics.ice, c.ice);
  obstacle("stone", row.mechanics.stone, c.stone);
  obstacle("ball", row.mechanics.ball, c.ball);
  if (!row.hand) {
    const GoalAmounts got = AmountsOn(level);
    for (const auto g : row.goals) {
      if (g == design::GoalKind::Score && got.score != asked.score)
        out.push_back(fmt::format("score goal {} -> {}", asked.score, got.score));
      if ((g == design::GoalKind::Color || g == design::GoalKind::Colors) && got.color != asked.color)
        out.push_back(fmt::format("colour goal {} -> {}", asked.color, got.color));
      if (g == design::GoalKind::Collect && got.collect != asked.collect)
        out.push_back(fmt::format("collect goal {} -> {}", asked.collect, got.collect));
    }
  }
  if (layout > 0) out.push_back(fmt::format("obstacles placed anew ({})", layout));
  return out;
}

}  // namespace

LimitRange LimitRangeOf(LimitType type) {
  return type == LimitType::Moves ? LimitRange{8, 60} : LimitRange{30, 180};
}

int GuaranteedWinScore(const Level& level, const GameConfiguration& config) {
  // Per kind the largest amount asked: two goals on one kind are met by the same pieces.
  std::array<int, kNumBlockTypes> blocks{};
  std::array<int, kNumBlockerTypes> covers{};
  for (const auto& g : level.goals) {
    if (const auto* b = dynamic_cast<const CollectBlockGoal*>(g.get()))
      blocks[static_cast<std::size_t>(b->blockType)] = std::max(blocks[static_cast<std::size_t>(b->blockType)], b->amount);
    else if (const auto* c = dynamic_cast<const CollectBlockerGoal*>(g.get()))
      covers[static_cast<std::size_t>(c->blockerType)] = std::max(covers[static_cast<std::size_t>(c->blockerType)], c->amount);
  }
  int pieces = 0;
  for (int k = 0; k < kNumBlockTypes; ++k) pieces += blocks[static_cast<std::size_t>(k)] * config.GetBlockScore(static_cast<BlockType>(k));
  for (int k = 0; k < kNumBlockerTypes; ++k)
    pieces += covers[static_cast<std::size_t>(k)] * config.GetBlockerScore(static_cast<BlockerType>(k));
  return std::max(ScoreGoalOf(level), pieces);
}

void SetThresholds(Level& level, std::vector<Win> wins, int floor) {
  // Tens at or below the guaranteed score: every win earns its star.
  level.score1 = std::max(10, floor / 10 * 10);
  if (wins.empty()) {
    level.score2 = level.score1 + 10;
    level.score3 = level.score2 + 10;
    return;
  }
  const auto median = [](std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v[(v.size() - 1) / 2];
  };
  std::vector<int> scores;
  for (const Win& w : wins) scores.push_back(w.score);
  // The fastest wins; among equally fast ones the higher scores first, so the set does not
  // depend on the order of the games.
  std::sort(wins.begin(), wins.end(), [](const Win& a, const Win& b) {
    return a.moves != b.moves ? a.moves < b.moves : a.score > b.score;
  });
  const std::size_t fast = std::max<std::size_t>(1, (wins.size() * 3 + 9) / 10);
  std::vector<int> fastScores;
  for (std::size_t i = 0; i < fast; ++i) fastScores.push_back(wins[i].score);
  std::sort(fastScores.begin(), fastScores.end());
  level.score2 = std::max(level.score1 + 10, RoundTen(median(scores)));
  // Three stars from the fast wins' median score, or higher up among them while that would
  // still give three stars to wins no faster than the one-star wins.
  const auto meanMoves = [&](auto inside) {
    double sum = 0;
    int n = 0;
    for (const Win& w : wins)
      if (inside(w.score)) {
        sum += w.moves;
        ++n;
      }
    return n == 0 ? -1.0 : sum / n;
  };
  const double oneStar = meanMoves([&](int s) { return s < level.score2; });
  for (const double p : {0.5, 0.6, 0.7, 0.8, 0.9}) {
    const auto i = static_cast<std::size_t>(p * static_cast<double>(fastScores.size() - 1) + 0.5);
    level.score3 = std::max(level.score2 + 10, RoundTen(fastScores[i]));
    const double threeStars = meanMoves([&](int s) { return s >= level.score3; });
    if (oneStar < 0 || threeStars < 0 || threeStars < oneStar) break;
  }
}

TuneOutcome TuneRow(const DesignRow& row, const GameConfiguration& config, const TuneSettings& s) {
  TuneOutcome out;
  const std::uint64_t rowSeed = s.seed * 1000003ULL + static_cast<std::uint64_t>(row.level);
  Level level;
  GoalAmounts asked;
  if (row.hand) {
    level = LoadJsonFile<Level>(ResourceFilePath(s.handDir, std::to_string(row.level)));
    if (level.id != row.level) out.warnings.push_back(fmt::format("hand-made file has id {}", level.id));
    if (level.limitType != row.limit) out.warnings.push_back("hand-made file has another limit kind than its row");
    level.awardBoostersWithRemainingMoves = row.Bonus();
    if (row.Bonus()) level.awardedBoosterType = BoosterType::ColorBomb;
  } else {
    asked = design::StartingAmounts(row, design::BuildLevel(row, rowSeed, {}));
    level = design::BuildLevel(row, rowSeed, asked);
  }
  const auto finish = [&](std::vector<GameResult> results, int layout) {
    if (level.penalty >= level.limit) {
      out.changes.push_back(fmt::format("penalty {} -> {}", level.penalty, level.limit - 1));
      level.penalty = level.limit - 1;
    }
    SetThresholds(level, WinsOf(results), GuaranteedWinScore(level, config));
    for (auto& r : results) r.stars = r.won ? StarsFor(level, r.score) : 0;
    out.summary = Summarise(results);
    out.inBand = out.summary.winRate >= row.targetLow && out.summary.winRate <= row.targetHigh;
    for (auto& c : Changes(row, level, asked, layout)) out.changes.push_back(std::move(c));
    for (auto& w : CheckLevel(level)) out.warnings.push_back(std::move(w));
    for (auto& w : CheckPlayed(level, results)) out.warnings.push_back(std::move(w));
    if (out.summary.wins == 0) out.warnings.push_back("the player model never wins it");
    out.level = std::move(level);
  };
  if (row.fixed) {
    // Shipped as designed, limit included; only the star thresholds follow the winning
    // scores.
    ++out.rounds;
    finish(Play(level, config, s, s.verifyRuns, 100), 0);
    return out;
  }

  const int probeLimit = row.limit == LimitType::Moves ? kProbeMoves : kProbeSeconds;
  const LimitRange range = LimitRangeOf(row.limit);
  const bool obstacles = row.mechanics.ice + row.mechanics.stone + row.mechanics.ball > 0;
  const bool tunable = !row.hand && (HasTunableGoal(row) || obstacles);
  // How far the row lets goals and obstacles move.
  const double lowest = 1 - row.mechanics.flex / 100.0;
  const double highest = 1 + row.mechanics.flex / 100.0;
  double goalScale = 1, obstacleScale = 1;
  int layout = 0;
  const auto rebuild = [&] {
    level = design::BuildLevel(WithObstacles(row, obstacleScale), rowSeed + kLayoutStep * static_cast<std::uint64_t>(layout),
                               Scaled(asked, goalScale, row));
  };
  // Moves the board one step easier (factor < 1) or harder within the row's bounds; false
  // when nothing is left to change.
  const auto adjust = [&](double factor) {
    if (!tunable) return false;
    const double g = std::clamp(goalScale * factor, lowest, highest);
    const double o = std::clamp(obstacleScale * factor, lowest, highest);
    if (std::abs(g - goalScale) > 1e-9 || (obstacles && std::abs(o - obstacleScale) > 1e-9)) {
      goalScale = g;
      obstacleScale = o;
    } else if (obstacles && layout + 1 < kLayouts) {
      // Some placements leave an obstacle where luck alone reaches it.
      ++layout;
    } else {
      return false;
    }
    rebuild();
    return true;
  };

  struct Attempt {
    Level level;
    std::vector<GameResult> results;
    int layout = 0;
    double distance = 2;
    bool unreachable = false;
  };
  Attempt best;
  for (int pass = 0; pass < kPasses; ++pass) {
    // Search the limit with a generous probe; scale within the bounds while no limit in range
    // can reach the band.
    int limit = 0;
    for (int round = 0; round < kMaxRounds; ++round) {
      ++out.rounds;
      Level probe = level;
      probe.limit = probeLimit;
      probe.awardBoostersWithRemainingMoves = false;
      const auto used = Consumption(Play(probe, config, s, s.searchRuns, 1 + static_cast<std::uint64_t>(round)), probeLimit);
      limit = LimitFor(used, row.TargetMid(), probeLimit);
      double factor = 1;
      if (limit == 0) factor = 0.8;
      else if (limit < range.min) factor = std::min(1.4, 0.5 + 0.5 * (range.min + range.max) / 2.0 / limit);
      else if (limit > range.max) factor = std::max(0.7, (range.min + range.max) / 2.0 / limit);
      if (factor == 1 || !adjust(factor)) break;
    }
    const bool unreachable = limit == 0;
    limit = std::clamp(unreachable ? range.max : limit, range.min, range.max);
    // Verify at the chosen limit and step it into the band; then settle on the limit of
    // those tried whose rate lies nearest the band's middle, so that fresh games stay in it.
    const int stepSize = row.limit == LimitType::Moves ? 1 : 3;
    std::vector<std::pair<int, std::vector<GameResult>>> tried;
    const auto rateAt = [&](int l) {
      for (const auto& [at, games] : tried)
        if (at == l) return Summarise(games).winRate;
      ++out.rounds;
      level.limit = l;
      tried.emplace_back(l, Play(level, config, s, s.verifyRuns, 100));
      return Summarise(tried.back().second).winRate;
    };
    int lastDirection = 0;
    for (int tries = 0; tries < 10; ++tries) {
      const double rate = rateAt(limit);
      int direction = 0;
      if (rate < row.targetLow && limit + stepSize <= range.max) direction = 1;
      if (rate > row.targetHigh && limit - stepSize >= range.min) direction = -1;
      if (direction == 0 || direction == -lastDirection) break;
      lastDirection = direction;
      limit += direction * stepSize;
    }
    const double rate = rateAt(limit);
    if (rate >= row.targetLow && rate <= row.targetHigh) {
      const double aim = row.TargetMid();
      const int side = rate < aim ? stepSize : -stepSize;
      if (limit + side >= range.min && limit + side <= range.max) rateAt(limit + side);
    }
    std::size_t pick = 0;
    double pickDistance = 2, pickOff = 2;
    for (std::size_t i = 0; i < tried.size(); ++i) {
      const double r = Summarise(tried[i].second).winRate;
      const double outside = std::max({0.0, row.targetLow - r, r - row.targetHigh});
      const double off = std::abs(r - row.TargetMid());
      if (outside < pickDistance || (outside == pickDistance && off < pickOff)) {
        pick = i;
        pickDistance = outside;
        pickOff = off;
      }
    }
    level.limit = tried[pick].first;
    const double r = Summarise(tried[pick].second).winRate;
    if (pickDistance < best.distance) best = {level, tried[pick].second, layout, pickDistance, unreachable};
    const bool tooHard = r < row.targetLow && level.limit >= range.max;
    const bool tooEasy = r > row.targetHigh && level.limit <= range.min;
    if ((!tooHard && !tooEasy) || pass + 1 == kPasses || !adjust(tooHard ? 0.85 : 1.2)) break;
  }
  level = std::move(best.level);
  if (best.unreachable)
    out.warnings.push_back(fmt::format("even {} {} do not reach the target", probeLimit,
                                       row.limit == LimitType::Moves ? "moves" : "seconds"));
  finish(std::move(best.results), best.layout);
  if (!out.inBand)
    out.warnings.push_back(fmt::format("outside its band within the row's bounds (flex {}%)", row.mechanics.flex));
  return out;
}

}  // namespace jollop::levels
