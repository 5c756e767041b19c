/*
 * Turns the summaries of played levels into plain-text tables and estimates how far a crowd of
 * model players gets. The tables by chapter group their input with ByChapter, collect sums or
 * lists over a chapter's levels and format one row from them. The groups point into the caller's
 * vector, which must stay unchanged meanwhile. Funnel works apart from this: it sends seeded
 * random players through a list of pass rates, and FunnelTable prints the counts it returns.
 */
#include "report_figures.h"

#include <algorithm>

#include <fmt/format.h>

#include "board/rules/random.h"

namespace jollop::sim {

using namespace jollop::board;

namespace {
// The map puts chapters in ascending order, and within a chapter the levels keep the order of the
// input.
std::map<int, std::vector<const LevelFigures*>> ByChapter(const std::vector<LevelFigures>& levels) {
  std::map<int, std::vector<const LevelFigures*>> out;
  for (const auto& l : levels) out[l.chapter].push_back(&l);
  return out;
}
// An empty list gives 0, which StarsTable relies on for chapters where no level has both 1-star
// and 3-star wins.
double Mean(const std::vector<double>& v) {
  double s = 0;
  for (const double x : v) s += x;
  return v.empty() ? 0 : s / static_cast<double>(v.size());
}
}  // namespace

int ObstaclesOn(const Level& level) {
  int n = 0;
  for (const auto& t : level.tiles) {
    // The two tests are independent, so a tile that meets both counts as two obstacles.
    if (BlockerOf(t) == BlockerType::Ice) ++n;
    if (const auto* b = std::get_if<BlockTile>(&t)) n += b->type == BlockType::Ball || b->type == BlockType::Stone ? 1 : 0;
  }
  return n;
}

std::string StarsTable(const std::vector<LevelFigures>& levels) {
  std::string s =
      "stars on move levels: mean moves used by 1-star and 3-star wins\n"
      "chapter  move levels  1-star moves  3-star moves  3-star minus 1-star  3 stars faster  0-star wins  3-star share\n";
  int faster = 0, compared = 0, zero = 0, wins = 0;
  for (const auto& [chapter, list] : ByChapter(levels)) {
    std::vector<double> one, three, diff, share;
    int n = 0, f = 0, c = 0, z = 0, w = 0;
    for (const LevelFigures* l : list) {
      if (l->level->limitType != LimitType::Moves) continue;
      ++n;
      const LevelSummary& m = l->summary;
      // Wins are added up before the check for both kinds of win below, so the 0-star figures
      // cover all move levels of the chapter.
      z += m.zeroStarWins;
      w += m.wins;
      // The share is taken per level and averaged later, so each level weighs the same: 1 of 2 and
      // 9 of 10 wins give 70%, not 10 of 12.
      if (m.wins > 0) share.push_back(static_cast<double>(m.threeStarWins) / m.wins);
      // A level enters the comparison only if it has both kinds of win; otherwise one of the two
      // means would have no games behind it.
      if (m.oneStarWins == 0 || m.threeStarWins == 0) continue;
      one.push_back(m.oneStarWinMoves);
      three.push_back(m.threeStarWinMoves);
      diff.push_back(m.threeStarWinMoves - m.oneStarWinMoves);
      ++c;
      f += m.threeStarWinMoves < m.oneStarWinMoves ? 1 : 0;
    }
    // A chapter without move levels gets no row and adds nothing to the totals.
    if (n == 0) continue;
    faster += f;
    compared += c;
    zero += z;
    wins += w;
    s += fmt::format("{:>7}  {:>11}  {:>12.1f}  {:>12.1f}  {:>+19.1f}  {:>8}/{:<5}  {:>10.2f}%  {:>11.1f}%\n", chapter, n,
                     Mean(one), Mean(three), Mean(diff), f, c, w > 0 ? 100.0 * z / w : 0.0, 100 * Mean(share));
  }
  s += fmt::format("3-star wins use fewer moves than 1-star wins on {} of {} move levels; 0-star wins: {} of {}\n",
                   faster, compared, zero, wins);
  return s;
}

std::string ObstaclesTable(const std::vector<LevelFigures>& levels) {
  std::string s = "obstacles (ice, stones, balls) per level: asked by the table / shipped\n"
                  "chapter  levels  asked  shipped  rows shipping fewer\n";
  for (const auto& [chapter, list] : ByChapter(levels)) {
    double asked = 0, shipped = 0;
    int fewer = 0, n = 0;
    for (const LevelFigures* l : list) {
      if (l->row == nullptr) continue;
      ++n;
      const auto& m = l->row->mechanics;
      const int a = m.ice + m.stone + m.ball;
      const int got = ObstaclesOn(*l->level);
      asked += a;
      shipped += got;
      // Counted per level because the averages can hide a shortfall: 2 too many on one level
      // cancel 2 too few on another.
      fewer += got < a ? 1 : 0;
    }
    if (n == 0) continue;
    s += fmt::format("{:>7}  {:>6}  {:>5.1f}  {:>7.1f}  {:>19}\n", chapter, n, asked / n, shipped / n, fewer);
  }
  return s;
}

// The rates are indexed by pace first and by timed level second, and must have an entry for each
// pair.
std::string PaceTable(const std::vector<LevelFigures>& timed, const std::vector<double>& paces,
                      const std::vector<std::vector<double>>& rates) {
  if (timed.empty()) return "";
  std::string s = "timed levels: pass rate by median pace (seconds per move)\nlevel  target ";
  for (const double p : paces) s += fmt::format("  {:>6.1f}s", p);
  s += "\n";
  std::vector<double> sums(paces.size(), 0);
  for (std::size_t i = 0; i < timed.size(); ++i) {
    s += fmt::format("{:>5}  {:>6} ", timed[i].level->id,
                     timed[i].row ? fmt::format("{:.0f}-{:.0f}", 100 * timed[i].row->targetLow, 100 * timed[i].row->targetHigh) : "-");
    for (std::size_t p = 0; p < paces.size(); ++p) {
      s += fmt::format("  {:>6.1f}%", 100 * rates[p][i]);
      sums[p] += rates[p][i];
    }
    s += "\n";
  }
  s += " mean         ";
  for (const double sum : sums) s += fmt::format("  {:>6.1f}%", 100 * sum / static_cast<double>(timed.size()));
  s += "\n";
  return s;
}

std::string Dashboard(const std::vector<LevelFigures>& levels) {
  std::string s =
      "difficulty dashboard per chapter\n"
      "chapter  attempts/pass  near-miss  boosters used  moves left at the win: 0-2  3-5  6-9  10+\n";
  for (const auto& [chapter, list] : ByChapter(levels)) {
    double attempts = 0, near = 0, boosters = 0;
    int bins[4] = {}, wins = 0;
    for (const LevelFigures* l : list) {
      const LevelSummary& m = l->summary;
      // The expected number of attempts is 1 / pass rate: 0.25 gives 4. A level that was never won
      // counts as 99, which avoids dividing by zero.
      attempts += m.winRate > 0 ? 1 / m.winRate : 99;
      near += m.nearMissRate;
      boosters += m.meanBoostersUsed;
      // Timed levels count in the three averages above but not in the bins, which are about moves
      // left.
      if (l->level->limitType != LimitType::Moves || l->results == nullptr) continue;
      for (const auto& r : *l->results) {
        if (!r.won) continue;
        ++wins;
        // The upper ends belong to their bin: 2 left goes to the first, 5 to the second, 9 to the
        // third and 10 to the last.
        ++bins[r.limitLeft <= 2 ? 0 : r.limitLeft <= 5 ? 1 : r.limitLeft <= 9 ? 2 : 3];
      }
    }
    const double n = static_cast<double>(list.size());
    const auto pct = [&](int b) { return wins > 0 ? 100.0 * bins[b] / wins : 0.0; };
    s += fmt::format("{:>7}  {:>13.2f}  {:>8.1f}%  {:>13.2f}  {:>26.0f}%  {:>3.0f}%  {:>3.0f}%  {:>3.0f}%\n", chapter,
                     attempts / n, 100 * near / n, boosters / n, pct(0), pct(1), pct(2), pct(3));
  }
  return s;
}

// Both lists must have the same length. All draws come from one seeded generator, so the same
// model gives the same counts, and an added or reordered draw changes everything after it.
std::vector<int> Funnel(const std::vector<double>& pass, const std::vector<double>& withContinue, const FunnelModel& f) {
  std::vector<int> reached(pass.size(), 0);
  Random random(f.seed);
  // Dividing by 2^32 maps a 32-bit draw to the range from 0 up to but not including 1, so p = 0
  // never succeeds and p = 1 always does.
  const auto chance = [&](double p) { return static_cast<double>(random.Next()) / 4294967296.0 < p; };
  for (int player = 0; player < f.players; ++player) {
    // Drawn once per player: whoever takes continues does so on every level.
    const bool continues = chance(f.continueTakers);
    int lives = f.lives;
    bool playing = true;
    for (std::size_t level = 0; level < pass.size() && playing; ++level) {
      // Counted before the first attempt, so the figure is players who start the level, not those
      // who pass it.
      ++reached[level];
      // A bound on attempts keeps a level no one can win from looping.
      for (int attempt = 0; attempt < 1000; ++attempt) {
        if (chance(continues ? withContinue[level] : pass[level])) break;
        // Lives carry over from level to level, and a win restores none. With 5 lives, the fifth
        // loss since the last refill uses the chance of quitting when out of lives.
        lives = std::max(0, lives - 1);
        const bool out = lives == 0;
        if (chance(out ? f.quitOutOfLives : f.quitPerLoss)) {
          playing = false;
          break;
        }
        if (out) lives = f.lives;  // waited for the lives to refill
      }
    }
  }
  return reached;
}

// Rows appear for levels 1, 10, 50, each multiple of 20 and the last one. N is the position in the
// list, counted from 1, and players must not be 0.
std::string FunnelTable(const std::vector<int>& reached, int players) {
  std::string s = fmt::format("funnel: of {} model players, how many start level N\n", players);
  for (std::size_t i = 0; i < reached.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    if (n == 1 || n % 20 == 0 || n == 10 || n == 50 || n == static_cast<int>(reached.size()))
      s += fmt::format("  level {:>3}: {:>6} ({:.1f}%)\n", n, reached[i], 100.0 * reached[i] / players);
  }
  return s;
}

}  // namespace jollop::sim
