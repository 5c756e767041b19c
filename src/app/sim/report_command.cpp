// jollop-sim report: the pass-rate curve over the levels with its target bands, and the
// stars' distribution, as one SVG picture; a per-chapter summary on standard output.
#include <algorithm>
#include <fstream>
#include <map>
#include <stdexcept>

#include <fmt/format.h>

#include "board/bots/board_batch.h"
#include "board/design/level_design.h"
#include "board/level/level_format.h"
#include "report_figures.h"
#include "sim_commands.h"

namespace jollop::sim {

using namespace jollop::board;

namespace {

// One level's column in the picture. Rates and bounds are shares from 0 to 1, and low and high
// mean something only when hasTarget is set.
struct Point {
  int level = 0;
  LevelSummary summary;
  bool hasTarget = false;
  double low = 0, high = 0;
  int chapter = 0;
  // Pass rates of a weaker and a stronger player (skill sweep), or negative.
  double weaker = -1, stronger = -1;
};

// The layout in SVG units. The curve covers y from 60 to 440 and the stars from 520 to 720; the
// gaps hold captions and level numbers, so moving one block means checking its neighbours.
constexpr double kWidth = 1400;
constexpr double kLeft = 70;
constexpr double kRight = 30;
constexpr double kCurveTop = 60;
constexpr double kCurveHeight = 380;
constexpr double kStarsTop = 520;
constexpr double kStarsHeight = 200;
constexpr double kHeight = 790;

// Builds the picture as text, back to front: SVG paints later elements over earlier ones, so the
// grid and bands come before the curves and the points. The points must already be sorted by
// level, since a column's place is its index.
std::string Svg(const std::vector<Point>& points, const std::string& title) {
  const double plotWidth = kWidth - kLeft - kRight;
  // The floor of 1 avoids dividing by zero when there are no levels. The plot is 1300 wide, so 50
  // levels get 26 units each.
  const double step = plotWidth / std::max<std::size_t>(1, points.size());
  // Gives the middle of a column: with a step of 26 the first level sits at 70 + 13 = 83. Bands
  // and bars subtract half a step to reach the left edge.
  const auto X = [&](std::size_t i) { return kLeft + (static_cast<double>(i) + 0.5) * step; };
  // SVG's y grows downwards, so the share is flipped: 1 lands at 60, 0.5 at 250 and 0 at 440.
  const auto Y = [&](double share) { return kCurveTop + kCurveHeight * (1 - share); };
  std::string s = fmt::format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{1}\" viewBox=\"0 0 {0} {1}\" "
      "font-family=\"sans-serif\" font-size=\"12\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n",
      kWidth, kHeight);
  s += fmt::format("<text x=\"{}\" y=\"28\" font-size=\"18\" font-weight=\"bold\">{}</text>\n", kLeft, title);
  // Grid and axes.
  for (int p = 0; p <= 100; p += 20) {
    s += fmt::format("<line x1=\"{}\" y1=\"{:.1f}\" x2=\"{}\" y2=\"{:.1f}\" stroke=\"#ddd\"/>\n", kLeft, Y(p / 100.0),
                     kWidth - kRight, Y(p / 100.0));
    s += fmt::format("<text x=\"{}\" y=\"{:.1f}\" text-anchor=\"end\">{}%</text>\n", kLeft - 6, Y(p / 100.0) + 4, p);
  }
  // Target bands.
  for (std::size_t i = 0; i < points.size(); ++i)
    if (points[i].hasTarget)
      s += fmt::format("<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" fill=\"#cfe8cf\"/>\n",
                       X(i) - step / 2, Y(points[i].high), step, Y(points[i].low) - Y(points[i].high));
  // Chapter boundaries and level numbers.
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The line stands on the left edge of the first level of a new chapter. Index 0 is skipped
    // because it has no predecessor.
    if (i > 0 && points[i].chapter != points[i - 1].chapter)
      s += fmt::format("<line x1=\"{0:.1f}\" y1=\"{1}\" x2=\"{0:.1f}\" y2=\"{2}\" stroke=\"#999\" stroke-dasharray=\"4 3\"/>\n",
                       X(i) - step / 2, kCurveTop, kStarsTop + kStarsHeight);
    // Up to 30 levels each get a number; beyond that just the multiples of 10 do, so that the
    // labels don't overlap.
    if (points[i].level % 10 == 0 || points.size() <= 30)
      s += fmt::format("<text x=\"{:.1f}\" y=\"{}\" text-anchor=\"middle\">{}</text>\n", X(i),
                       kCurveTop + kCurveHeight + 16, points[i].level);
  }
  // Confidence intervals, then the curve, then the points (red when outside the band).
  for (std::size_t i = 0; i < points.size(); ++i)
    s += fmt::format("<line x1=\"{0:.1f}\" y1=\"{1:.1f}\" x2=\"{0:.1f}\" y2=\"{2:.1f}\" stroke=\"#8aa\"/>\n", X(i),
                     Y(points[i].summary.winRateLow), Y(points[i].summary.winRateHigh));
  // An SVG path starts with a move (M) to the first point and goes on with lines (L) to the
  // others.
  std::string path;
  for (std::size_t i = 0; i < points.size(); ++i)
    path += fmt::format("{}{:.1f},{:.1f}", i == 0 ? "M" : " L", X(i), Y(points[i].summary.winRate));
  s += "<path d=\"" + path + "\" fill=\"none\" stroke=\"#2a5db0\" stroke-width=\"1.5\"/>\n";
  std::string withContinue;
  for (std::size_t i = 0; i < points.size(); ++i)
    withContinue += fmt::format("{}{:.1f},{:.1f}", i == 0 ? "M" : " L", X(i), Y(points[i].summary.winRateWithContinue));
  s += "<path d=\"" + withContinue + "\" fill=\"none\" stroke=\"#e3a03a\" stroke-width=\"1\" stroke-dasharray=\"3 2\"/>\n";
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double r = points[i].summary.winRate;
    // Both ends of the band count as inside. A level without a target can't miss it and stays
    // blue.
    const bool inside = !points[i].hasTarget || (r >= points[i].low && r <= points[i].high);
    s += fmt::format("<circle cx=\"{:.1f}\" cy=\"{:.1f}\" r=\"2.5\" fill=\"{}\"/>\n", X(i), Y(r), inside ? "#2a5db0" : "#d62728");
  }
  const auto curve = [&](auto value, const char* colour) {
    std::string d;
    for (std::size_t i = 0; i < points.size(); ++i)
      d += fmt::format("{}{:.1f},{:.1f}", i == 0 ? "M" : " L", X(i), Y(value(points[i])));
    s += fmt::format("<path d=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\"1\"/>\n", d, colour);
  };
  // Looking at the first point is enough, because Report sets the two rates on all points or
  // leaves them all at -1.
  const bool sweep = !points.empty() && points.front().weaker >= 0;
  if (sweep) {
    curve([](const Point& p) { return p.weaker; }, "#9467bd");
    curve([](const Point& p) { return p.stronger; }, "#2ca02c");
    s += fmt::format("<text x=\"{}\" y=\"{}\" fill=\"#555\">weaker player (purple), stronger player (green)</text>\n",
                     kWidth - kRight - 330, kCurveTop - 8);
  }
  s += fmt::format("<text x=\"{}\" y=\"{}\">pass rate of the player model (blue, 95% intervals; red: outside the "
                   "target band in green); with one continue (orange, dashed)</text>\n",
                   kLeft, kCurveTop - 8);
  // Stars: stacked shares per level (grey: lost or stuck).
  const char* colours[4] = {"#bbbbbb", "#f4d35e", "#ee964b", "#f95738"};
  for (std::size_t i = 0; i < points.size(); ++i) {
    const LevelSummary& m = points[i].summary;
    // The grey share is what the three star shares leave over: 0.2, 0.3 and 0.1 leave 0.4.
    const double shares[4] = {1 - m.oneStar - m.twoStars - m.threeStars, m.oneStar, m.twoStars, m.threeStars};
    // The stack grows downwards from the top edge: grey first, three stars last.
    double top = kStarsTop;
    for (int k = 0; k < 4; ++k) {
      // Rounding can leave the remainder slightly below zero, and a rectangle must not have a
      // negative height.
      const double hgt = kStarsHeight * std::max(0.0, shares[k]);
      // Half a unit is kept free between bars; with very many levels a bar still keeps a width of
      // 0.5.
      s += fmt::format("<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" fill=\"{}\"/>\n",
                       X(i) - step / 2, top, std::max(step - 0.5, 0.5), hgt, colours[k]);
      top += hgt;
    }
  }
  for (int p = 0; p <= 100; p += 50) {
    // Unlike the curve's axis, this one has 0% at the top, to match bars that are stacked
    // downwards.
    const double y = kStarsTop + kStarsHeight * p / 100.0;
    s += fmt::format("<text x=\"{}\" y=\"{:.1f}\" text-anchor=\"end\">{}%</text>\n", kLeft - 6, y + 4, p);
  }
  for (std::size_t i = 0; i < points.size(); ++i)
    if (points[i].level % 10 == 0 || points.size() <= 30)
      s += fmt::format("<text x=\"{:.1f}\" y=\"{}\" text-anchor=\"middle\">{}</text>\n", X(i),
                       kStarsTop + kStarsHeight + 14, points[i].level);
  s += fmt::format("<text x=\"{}\" y=\"{}\">stars per game: none (grey), 1, 2, 3 (light to dark)</text>\n", kLeft,
                   kStarsTop - 8);
  s += fmt::format("<text x=\"{}\" y=\"{}\" text-anchor=\"middle\">level</text>\n", kLeft + plotWidth / 2,
                   kStarsTop + kStarsHeight + 34);
  s += "</svg>\n";
  return s;
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty. An even
// count averages the two middle values: 0.2, 0.4, 0.6 and 0.8 give 0.5.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

// Plays every level, then draws the picture and prints the tables from the same results. Levels,
// results, points and sweep results share one index, so entry l must mean the same level in each
// of them.
int Report(const Args& a) {
  const GameConfiguration config = LoadJsonFile<GameConfiguration>(ConfigPath(a));
  // Keyed by level number; if the table names a level twice, the later row replaces the earlier
  // one.
  std::map<int, design::DesignRow> targets;
  if (!a.targets.empty())
    for (auto& row : design::LoadDesignTable(a.targets)) targets[row.level] = row;
  std::vector<Level> levels;
  for (const auto& f : a.files) levels.push_back(LoadJsonFile<Level>(f));
  // Sorting has to come before the pointers below are taken, as it moves the levels around. The
  // order also gives the curve, the chapter ranges and the funnel their sequence.
  std::sort(levels.begin(), levels.end(), [](const Level& x, const Level& y) { return x.id < y.id; });
  std::vector<const Level*> pointers;
  for (const auto& l : levels) pointers.push_back(&l);
  // The continue offer is always modelled here: first attempts stay the same games, and the
  // curve with one continue comes with them.
  BatchPlan plan = a.batch;
  plan.options.continueOffer = true;
  const auto results = PlayBatch(pointers, config, plan, Progress);
  // The weaker player errs twice as often, does not look ahead and taps 30% slower; the
  // stronger one errs a third as often and taps 20% faster.
  std::vector<std::vector<GameResult>> weaker, stronger;
  if (a.skillSweep) {
    BatchPlan weak = plan, strong = plan;
    // A mistake rate of 0.3 becomes 0.6 here and 0.1 for the stronger player. A rate of 0.6 would
    // double to 1.2, so it is capped at 1. Both plans start as copies of the main one and keep its
    // seed and number of runs.
    weak.options.player.mistakeRate = std::min(1.0, plan.options.player.mistakeRate * 2);
    weak.options.player.lookAhead = 0;
    weak.options.secondsPerMove = plan.options.secondsPerMove * 1.3;
    strong.options.secondsPerMove = plan.options.secondsPerMove * 0.8;
    strong.options.player.mistakeRate = plan.options.player.mistakeRate / 3;
    weaker = PlayBatch(pointers, config, weak, Progress);
    stronger = PlayBatch(pointers, config, strong, Progress);
  }

  std::vector<Point> points;
  for (std::size_t l = 0; l < levels.size(); ++l) {
    Point p;
    p.level = levels[l].id;
    p.summary = Summarise(results[l]);
    const auto it = targets.find(p.level);
    if (it != targets.end()) {
      p.hasTarget = true;
      p.low = it->second.targetLow;
      p.high = it->second.targetHigh;
      p.chapter = it->second.chapter;
    } else {
      // Without a design row, chapters are taken as 20 levels long: levels 1 to 20 give chapter 1,
      // level 21 gives chapter 2.
      p.chapter = (p.level - 1) / 20 + 1;
    }
    if (a.skillSweep) {
      p.weaker = Summarise(weaker[l]).winRate;
      p.stronger = Summarise(stronger[l]).winRate;
    }
    points.push_back(p);
  }
  // Opening truncates an existing picture, and this happens only after all games for the curve
  // have been played.
  std::ofstream out(a.out, std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + a.out);
  out << Svg(points, fmt::format("Jollop: {} levels, {} games each, seed {}", levels.size(), a.batch.runs, a.batch.seed));
  if (!out.flush()) throw std::runtime_error("cannot write " + a.out);

  // Per chapter: min, median, max of the pass rates against the targets' midpoints.
  std::map<int, std::vector<const Point*>> chapters;
  // The groups point into the points vector, which must not grow from here on. Each list keeps the
  // level order, so its front and back give the chapter's range.
  for (const auto& p : points) chapters[p.chapter].push_back(&p);
  fmt::print("chapter  levels     pass rate min / median / max      target min / median / max   in band\n");
  int inBand = 0, withTarget = 0;
  for (const auto& [chapter, list] : chapters) {
    std::vector<double> rates, mids;
    int inside = 0, counted = 0;
    for (const Point* p : list) {
      rates.push_back(p->summary.winRate);
      if (p->hasTarget) {
        mids.push_back((p->low + p->high) / 2);
        ++counted;
        // Uses the same inclusive test as the picture, so the count agrees with the colours of the
        // dots.
        inside += p->summary.winRate >= p->low && p->summary.winRate <= p->high ? 1 : 0;
      }
    }
    inBand += inside;
    withTarget += counted;
    // A chapter exists only because a point was put into it, so the rates are never empty and the
    // iterators can be dereferenced.
    const auto [lo, hi] = std::minmax_element(rates.begin(), rates.end());
    std::string target = "-";
    // A chapter without targets keeps "-" in that column, which also keeps Median away from an
    // empty list.
    if (!mids.empty()) {
      const auto [tl, th] = std::minmax_element(mids.begin(), mids.end());
      target = fmt::format("{:5.1f}% / {:5.1f}% / {:5.1f}%", 100 * *tl, 100 * Median(mids), 100 * *th);
    }
    fmt::print("{:>7}  {:>3}-{:<3}  {:5.1f}% / {:5.1f}% / {:5.1f}%   {:>27}   {}/{}\n", chapter, list.front()->level,
               list.back()->level, 100 * *lo, 100 * Median(rates), 100 * *hi, target, inside, counted);
  }
  // The total counts levels that have a target, not all levels played.
  if (withTarget > 0) fmt::print("in band: {} of {} levels\n", inBand, withTarget);
  if (a.skillSweep) {
    fmt::print("pass rate by skill, chapter medians: weaker / model / stronger\n");
    for (const auto& [chapter, list] : chapters) {
      std::vector<double> w, m, st;
      for (const Point* p : list) {
        w.push_back(p->weaker);
        m.push_back(p->summary.winRate);
        st.push_back(p->stronger);
      }
      fmt::print("{:>7}  {:5.1f}% / {:5.1f}% / {:5.1f}%\n", chapter, 100 * Median(w), 100 * Median(m), 100 * Median(st));
    }
  }

  // The entries hold pointers into levels, targets and results, so these three must stay unchanged
  // until the last table is printed.
  std::vector<LevelFigures> figures;
  for (std::size_t l = 0; l < levels.size(); ++l) {
    LevelFigures f;
    f.level = &levels[l];
    const auto it = targets.find(levels[l].id);
    // A null row marks a level that has no design row; the tables test for it.
    f.row = it == targets.end() ? nullptr : &it->second;
    f.chapter = points[l].chapter;
    f.summary = points[l].summary;
    f.results = &results[l];
    figures.push_back(f);
  }
  fmt::print("\n{}", StarsTable(figures));
  if (!targets.empty()) fmt::print("\n{}", ObstaclesTable(figures));
  // Timed levels at other paces, first attempts only.
  std::vector<LevelFigures> timed;
  // Filled in step with the timed figures, so that game list i of a batch belongs to timed entry
  // i.
  std::vector<const Level*> timedLevels;
  for (const auto& f : figures)
    if (f.level->limitType == LimitType::Time) {
      timed.push_back(f);
      timedLevels.push_back(f.level);
    }
  if (!timed.empty() && !a.paces.empty()) {
    std::vector<std::vector<double>> rates;
    for (const double pace : a.paces) {
      // Starts from the caller's plan and not from the one above, which had the continue offer
      // switched on.
      BatchPlan at = a.batch;
      at.options.secondsPerMove = pace;
      const auto played = PlayBatch(timedLevels, config, at, Progress);
      std::vector<double> r;
      for (const auto& games : played) r.push_back(Summarise(games).winRate);
      // One row per pace, one column per timed level: the layout PaceTable expects.
      rates.push_back(std::move(r));
    }
    fmt::print("\n{}", PaceTable(timed, a.paces, rates));
  }
  fmt::print("\n{}", Dashboard(figures));
  std::vector<double> pass, withContinue;
  for (const auto& f : figures) {
    pass.push_back(f.summary.winRate);
    withContinue.push_back(f.summary.winRateWithContinue);
  }
  const FunnelModel funnel;
  // The table gets the same number of players that the simulation used, because its percentages
  // are shares of that number.
  fmt::print("\n{}", FunnelTable(Funnel(pass, withContinue, funnel), funnel.players));
  fmt::print("wrote {}\n", a.out);
  return 0;
}

}  // namespace jollop::sim
