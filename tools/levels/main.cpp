// jollop-levels: builds the shipped levels from the design table and calibrates them with
// the player model. Reproducible: the same table, hand-made files and seed give the same
// level files whatever the number of threads.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include <fmt/format.h>

#include "board/bots/board_batch.h"
#include "board/design/level_design.h"
#include "board/level/level_format.h"
#include "board/bots/level_check.h"
#include "board/bots/level_writer.h"
#include "board/bots/memory_preferences.h"
#include "platform/command_line.h"
#include "platform/platform.h"
#include "stage_table.h"
#include "tuner.h"

namespace {

using namespace jollop;
using namespace jollop::board;

using platform::UsageError;

// Parse fills this over the defaults and Run only reads it. The default paths are relative, so
// they hold when the program starts in the project's root folder.
struct Args {
  std::string table = "resources-src/levels/levels.tsv";
  std::string out = "resources/Levels";
  std::string hand = "resources-src/levels/hand";
  std::string stage = "resources-src/tables/stage_data.tsv";
  std::string calibration = "resources-src/levels/calibration.tsv";
  std::string config = "resources/game_configuration.json";
  // Both ends are included, and the bounds agree with the 1-200 that --levels accepts.
  int first = 1, last = 200;
  // Set whenever --levels is given, even for 1-200. The stage table and the calibration file are
  // then neither written nor checked, since they describe the whole table.
  bool someLevels = false;
  bool check = false;
  std::uint64_t checkSeed = 2;
  levels::TuneSettings tune;
};

// The whole text has to be the number: "12x" stops the conversion before the end and "" gives an
// error code, so both are refused, as is a value outside lo to hi. Both bounds are themselves
// allowed.
long long Integer(const std::string& text, const std::string& what, long long lo, long long hi) {
  long long v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v < lo || v > hi)
    throw UsageError(fmt::format("{} must be a whole number in {}-{}, got \"{}\"", what, lo, hi, text));
  return v;
}

double Real(const std::string& text, const std::string& what, double lo, double hi) {
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // The range test is written as a negated "inside" because from_chars accepts "nan". Every
  // comparison with NaN is false, so v < lo || v > hi would let it through.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !(v >= lo && v <= hi))
    throw UsageError(fmt::format("{} must be a number in {}-{}, got \"{}\"", what, lo, hi, text));
  return v;
}

// Reads the command line into `a`; returns the exit code when the program should stop
// (after --help, --version or a usage error).
std::optional<int> Parse(int argc, char** argv, Args& a) {
  CLI::App app(
      "Builds every row of the design table (default resources-src/levels/levels.tsv) into a level file, plays it "
      "with the player model and tunes its limit into the row's pass-rate band. Only when no limit in range reaches "
      "the band does it change a generated row's obstacles and goal amounts, within the row's flex, or place its "
      "obstacles anew; each change is printed and recorded in the calibration file. Star thresholds come from the "
      "winning runs' scores (three stars from the fastest wins); no win is left without a star. Writes the stage "
      "table's rows to agree with the levels.",
      "jollop-levels");
  platform::PrepareApp(app);
  // Set before parsing, so it stays in force unless --pace-spread replaces it; it has to agree
  // with the default quoted in that option's help.
  a.tune.play.paceSpread = 0.35;
  const auto& path = platform::PathValue();
  app.add_option("TABLE", a.table, "the design table")->check(path);
  app.add_option("--out", a.out, "level files (default resources/Levels)")->type_name("DIR")->check(path);
  app.add_option("--hand", a.hand, "hand-made levels of 'hand' rows (default resources-src/levels/hand)")
      ->type_name("DIR")->check(path);
  app.add_option("--stage-table", a.stage, "stage rows to write (default resources-src/tables/stage_data.tsv)")
      ->type_name("FILE")->check(path);
  app.add_option("--calibration", a.calibration,
                 "per-level calibration record (default resources-src/levels/calibration.tsv)")
      ->type_name("FILE")->check(path);
  app.add_option("--config", a.config, "game configuration (default resources/game_configuration.json)")
      ->type_name("FILE")->check(path);
  // Numbers are taken as text first, so that Integer and Real judge the whole text and its range
  // and word the error in one way.
  std::string seed, runs, verifyRuns, jobs, secondsPerMove, paceSpread, mistakeRate, checkSeed, levels;
  app.add_option("--seed", seed, "design seed (default 1)")->type_name("N");
  app.add_option("--levels", levels, "only these rows (the stage table is then left alone)")->type_name("A-B");
  app.add_option("--runs", runs, "probe games per level (default 400)")->type_name("N");
  app.add_option("--verify-runs", verifyRuns, "games at the chosen limit (default 600)")->type_name("N");
  app.add_option("--jobs", jobs, "threads (default: every core); results do not depend on it")->type_name("N");
  app.add_option("--seconds-per-move", secondsPerMove, "median pace of the player (default 1.2)")->type_name("S");
  app.add_option("--pace-spread", paceSpread,
                 "spread of the pace over players: each game plays at the median times exp(S*z), z standard normal "
                 "(default 0.35)")
      ->type_name("S");
  app.add_option("--mistake-rate", mistakeRate, "the player model's mistake rate (default 0.12)")->type_name("P");
  app.add_flag("--check", a.check,
               "tune nothing: play the shipped files on fresh seeds (none the tuner played), report the pass rates "
               "with their 95% intervals against the bands and check the stage table; exit 1 when a level's interval "
               "lies wholly outside its band, a level has a warning, or the stage table disagrees");
  app.add_option("--check-seed", checkSeed, "the fresh seed of --check (default 2)")->type_name("N");
  // Uses app.count, so it needs an already parsed command line. Only options that were given are
  // converted; the others keep the defaults in Args and TuneSettings, and their empty strings
  // never reach Integer or Real.
  const auto check = [&] {
    // The upper bound of 2^40 keeps the seed arithmetic within 64 bits: the tuner multiplies the
    // seed by 1000003, which gives at most about 1.1e18.
    if (app.count("--seed")) a.tune.seed = static_cast<std::uint64_t>(Integer(seed, "--seed", 0, 1LL << 40));
    if (app.count("--runs")) a.tune.searchRuns = static_cast<int>(Integer(runs, "--runs", 20, 1000000));
    if (app.count("--verify-runs"))
      a.tune.verifyRuns = static_cast<int>(Integer(verifyRuns, "--verify-runs", 20, 1000000));
    if (app.count("--jobs")) a.tune.jobs = static_cast<int>(Integer(jobs, "--jobs", 1, 1024));
    if (app.count("--seconds-per-move"))
      a.tune.play.secondsPerMove = Real(secondsPerMove, "--seconds-per-move", 0.05, 60);
    if (app.count("--pace-spread")) a.tune.play.paceSpread = Real(paceSpread, "--pace-spread", 0, 2);
    if (app.count("--check-seed"))
      a.checkSeed = static_cast<std::uint64_t>(Integer(checkSeed, "--check-seed", 0, 1LL << 40));
    if (app.count("--mistake-rate")) a.tune.play.player.mistakeRate = Real(mistakeRate, "--mistake-rate", 0, 1);
    if (app.count("--levels")) {
      // "5-20" splits into 5 and 20. "12" has no dash, so substr takes the whole text and the
      // range is 12-12. "5-" and "-5" leave one side empty, which Integer refuses.
      const auto dash = levels.find('-');
      a.first = static_cast<int>(Integer(levels.substr(0, dash), "--levels A", 1, 200));
      a.last = dash == std::string::npos ? a.first
                                         : static_cast<int>(Integer(levels.substr(dash + 1), "--levels B", 1, 200));
      if (a.last < a.first) throw UsageError("--levels A-B needs A <= B");
      a.someLevels = true;
    }
  };
  if (auto code = platform::ParseCommandLine(app, argc, argv, check)) return code;
  // Copied only after parsing, when a.hand has its final value; TuneRow looks for hand-made levels
  // through the tune settings alone.
  a.tune.handDir = a.hand;
  return std::nullopt;
}

// Writes a temporary file beside the target and then renames it over the target, so a failed write
// throws before the old file is touched. The target's folder must already exist.
void WriteText(const std::filesystem::path& path, const std::string& text) {
  const std::filesystem::path temp = path.string() + ".tmp";
  {
    // The inner block closes the stream before the rename. A failed open is not tested here,
    // because it leaves the stream in a failed state that the flush test below catches as well.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + temp.string());
  }
  std::filesystem::rename(temp, path);
}

std::string Pct(double v) { return fmt::format("{:.1f}%", 100 * v); }

// Handles the chosen rows one by one, either tuning and writing each level or, with --check,
// replaying the file on disk. Both ways fill the same TuneOutcome, so the report and the counts
// below serve both. Unreadable input ends the run through an exception that main reports.
int Run(const Args& a) {
  const auto rows = design::LoadDesignTable(a.table);
  const GameConfiguration config = LoadJsonFile<GameConfiguration>(a.config);
  const bool tty = isatty(STDERR_FILENO) != 0;
  if (!a.check) std::filesystem::create_directories(a.out);
  std::ostringstream record;
  // The 17 column names must keep the order of the values in the record row at the end of the
  // loop; a column added to one has to be added to the other.
  record << "# level\tchapter\tsource\tlimit\tpass\tlow95\thigh95\twith continue\ttarget\tin band\tscore1\tscore2\tscore3"
            "\tstars1\tstars2\tstars3\tchanges\n";
  int outside = 0, clearlyOutside = 0, faults = 0, done = 0;
  // Used only for the progress display, and counts on levels being numbered from 1 without gaps.
  // With 180 rows, 150-200 gives 180 - 150 + 1 = 31, while 190-200 would give -9 and is raised to
  // 0.
  const int total = std::max(0, std::min<int>(a.last, static_cast<int>(rows.size())) - a.first + 1);
  for (const auto& row : rows) {
    if (row.level < a.first || row.level > a.last) continue;
    levels::TuneOutcome t;
    if (a.check) {
      t.level = LoadJsonFile<Level>(std::filesystem::path(a.out) / (std::to_string(row.level) + ".json"));
      // Seeds of their own: the tuner's games start at seed * 7919 + 1.
      BatchPlan plan;
      plan.seed = 0xC4ECull * 1000003ULL + a.checkSeed * 7919;
      // --verify-runs therefore sets the sample size of --check as well as that of the tuner's
      // verification.
      plan.runs = a.tune.verifyRuns;
      plan.options = a.tune.play;
      plan.jobs = a.tune.jobs;
      // The batch holds a single level, so front() is the full list of its games.
      const auto games = PlayBatch({&t.level}, config, plan).front();
      t.summary = Summarise(games);
      for (auto& w : CheckPlayed(t.level, games)) t.warnings.push_back(std::move(w));
      t.inBand = t.summary.winRate >= row.targetLow && t.summary.winRate <= row.targetHigh;
      if (t.summary.wins == 0) t.warnings.push_back("the player model never wins it");
      for (auto& w : CheckLevel(t.level)) t.warnings.push_back(std::move(w));
    } else {
      t = levels::TuneRow(row, config, a.tune);
      // Written as soon as the row is tuned, so a run that stops halfway keeps the levels it has
      // finished.
      WriteText(std::filesystem::path(a.out) / (std::to_string(row.level) + ".json"), LevelFileText(t.level));
    }
    ++done;
    outside += t.inBand ? 0 : 1;
    // Weaker evidence than inBand is kept apart. For a band of 40-60%, a rate of 38% with the
    // interval 34-42% is outside but may be chance; with 33-39% the whole interval misses the
    // band, and only that case fails --check.
    const bool clear = t.summary.winRateHigh < row.targetLow || t.summary.winRateLow > row.targetHigh;
    clearlyOutside += clear ? 1 : 0;
    faults += t.warnings.empty() ? 0 : 1;
    const Level& l = t.level;
    const auto& s = t.summary;
    const std::string limit = fmt::format("{} {}", l.limit, l.limitType == LimitType::Moves ? "moves" : "s");
    fmt::print(stderr, "{}[{:3}/{}] level {:3} ch {:2} {:5}: {:>9}, pass {:>6} [{}, {}] (target {:.0f}-{:.0f}){}{}\n",
               tty ? "\r" : "", done, total, row.level, row.chapter, row.fixed ? "fixed" : row.hand ? "hand" : "gen", limit, Pct(s.winRate),
               Pct(s.winRateLow), Pct(s.winRateHigh), 100 * row.targetLow, 100 * row.targetHigh,
               clear ? "  OUTSIDE" : t.inBand ? "" : "  outside (interval overlaps)",
               t.rounds > 1 ? fmt::format("  ({} tuning rounds)", t.rounds) : "");
    for (const auto& c : t.changes) fmt::print(stderr, "    level {}: changed: {}\n", row.level, c);
    for (const auto& w : t.warnings) fmt::print(stderr, "    level {}: warning: {}\n", row.level, w);
    std::string changes;
    // Joined with semicolons so that all changes fit in the one last cell of the record's row.
    for (const auto& c : t.changes) changes += (changes.empty() ? "" : "; ") + c;
    record << fmt::format("{}\t{}\t{}\t{}\t{:.3f}\t{:.3f}\t{:.3f}\t{:.3f}\t{:.0f}-{:.0f}\t{}\t{}\t{}\t{}\t{:.3f}\t{:.3f}\t{:.3f}\t{}\n",
                          row.level, row.chapter, row.fixed ? "fixed" : row.hand ? "hand" : "gen", limit, s.winRate, s.winRateLow,
                          s.winRateHigh, s.winRateWithContinue, 100 * row.targetLow, 100 * row.targetHigh,
                          t.inBand ? "yes" : "no", l.score1, l.score2, l.score3, s.oneStar, s.twoStars, s.threeStars,
                          changes.empty() ? "-" : changes);
  }
  // A partial run would leave the other levels out of the calibration file, so both files are
  // written only after the whole table. The stage table has to be written before the check below,
  // which reads it back from disk.
  if (!a.check && !a.someLevels) {
    WriteText(a.calibration, record.str());
    WriteText(a.stage, levels::StageTableText(static_cast<int>(rows.size())));
  }
  // A part of the table leaves the stage rows alone, and so unchecked.
  std::vector<std::string> stageFaults;
  if (!a.someLevels) stageFaults = levels::CheckStageTable(a.stage, a.out, static_cast<int>(rows.size()));
  for (const auto& f : stageFaults) fmt::print(stderr, "stage table: {}\n", f);
  fmt::print(stderr, "{} level(s): {} outside their band ({} with the whole 95% interval outside), {} with warnings, stage table {}\n",
             done, outside, clearlyOutside, faults, stageFaults.empty() ? "agrees" : "DISAGREES");
  if (!a.check && !a.someLevels)
    fmt::print(stderr, "now pack the tables: cmake --build --preset dev --target pack-tables\n");
  // Tuning returns 0 even when levels miss their bands or have warnings, as these are only
  // printed; the findings decide the exit code under --check alone.
  return a.check && (clearlyOutside > 0 || faults > 0 || !stageFaults.empty()) ? 1 : 0;
}

}  // namespace

// The preferences object is registered by address, so it lives here in main, where it outlasts the
// whole run. Exceptions from Run become exit code 1, the same code as a failed --check.
int main(int argc, char** argv) {
  MemoryPreferences prefs;
  platform::Services services;
  services.prefs = &prefs;
  platform::SetCurrent(services);
  Args args;
  if (auto code = Parse(argc, argv, args)) return *code;
  try {
    return Run(args);
  } catch (const std::exception& e) {
    std::cerr << "jollop-levels: " << e.what() << "\n";
    return 1;
  }
}
