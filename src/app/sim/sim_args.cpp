/*
 * Turns the command line into a checked Args for the simulator's commands. CLI11 first collects
 * the option values as plain strings in Typed. Check then converts them, tests their ranges and
 * copies only the ones that were typed, so the defaults in Args survive. ParseArgs ties the two
 * together and ends with the rules that differ by command, such as which of them need a level file
 * or --out. A bad command line leaves ParseArgs as a UsageError whose text is meant for the user.
 * The usage texts, the choice of configuration file and the terminal progress bar are here too.
 */
#include "sim_args.h"

#include "board/level/level_format.h"
#include "platform/command_line.h"
#include "platform/desktop/resource_location.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string_view>

namespace jollop::sim {

namespace {

// The whole text must be the number: from_chars stops at the first character it can't use, so
// "12x" leaves r.ptr before end and is refused. Empty text, a leading space or plus sign, and
// values too large for long long are refused too. `what` names the option in the message.
long long ParseInteger(const std::string& text, const std::string& what) {
  long long value = 0;
  const auto* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  if (r.ec != std::errc() || r.ptr != end) throw UsageError{what + " must be a whole number, got \"" + text + "\""};
  return value;
}

// Works like ParseInteger, independent of the locale, and takes forms such as "1e-1". from_chars
// also reads "nan" and "inf" as numbers, so range tests are left to the callers.
double ParseReal(const std::string& text, const std::string& what) {
  double value = 0;
  const auto* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  if (r.ec != std::errc() || r.ptr != end) throw UsageError{what + " must be a number, got \"" + text + "\""};
  return value;
}

double Share(const std::string& text, const std::string& what) {
  const double v = ParseReal(text, what);
  if (v < 0 || v > 1) throw UsageError{what + " must be between 0 and 1, got " + text};
  return v;
}

// ParseArgs registers one subcommand per entry. A new name here also needs its own branch in
// Usage, which otherwise answers with the general text.
constexpr const char* kCommands[] = {"play", "replay", "check", "report", "preview", "help"};

}  // namespace

// The defaults quoted in these texts are typed by hand. The 200 and 50 games of --runs are set in
// ParseArgs and the paces in Args, so a change there has to be repeated here.
std::string Usage(const std::string& command) {
  // The options shared by play, check and report, kept once and joined into each of their texts.
  const std::string player =
      "  --bot player|greedy|random   who plays (default player: the calibration model)\n"
      "  --mistake-rate P     chance a turn takes a random move (player; default 0.12)\n"
      "  --look-ahead 0|1     judge the move it leaves too (player; default 1)\n"
      "  --booster-tap-rate P chance a booster on the board is tapped at once (default 0.6)\n"
      "  --penalty-tap-rate P chance a turn taps a block without a match (default 0.02)\n"
      "  --booster-stock N    in-level boosters of each offered kind (default 0)\n"
      "  --seconds-per-move S median pace between taps, seconds (default 1.2)\n"
      "  --pace-spread S      spread of the pace over games: each game plays at the median\n"
      "                       times exp(S*z), z standard normal (default 0: one pace)\n"
      "  --continue           take the lose popup's continue once\n"
      "  --max-seconds S      a game not ended by then is stuck (default 900)\n"
      "  --runs N             games per level (default 200; check: 50)\n"
      "  --seed N             first run seed (default 1); run r plays seed N + r*0x9e3779b97f4a7c15\n"
      "  --jobs N             threads (default: the cores it may use); results do not depend on it\n"
      "  --config FILE        game configuration (default resources/game_configuration.json)\n";
  if (command == "play")
    return "usage: jollop-sim play LEVEL_FILE... [options]\n"
           "Plays each level and prints win rate (95% interval), stuck games, wins and losses\n"
           "apart, the goal that failed, reshuffles, boosters and stars.\n" +
           player +
           "  --json               one JSON report on standard output\n"
           "  --runs-out FILE      every run's seed and outcome, one JSON line each (for replay)\n";
  if (command == "replay")
    return "usage: jollop-sim replay LEVEL_FILE --seed N --tap X,Y [--tap X,Y ...] [--config FILE]\n"
           "       jollop-sim replay --from-run RUNS_FILE --run K [--trace FILE.tsv] [--heat FILE.svg]\n"
           "       jollop-sim replay --from-run RUNS_FILE --heat FILE.svg\n"
           "Plays taps (or run K, counted from 0, of a file written by play --runs-out) on the\n"
           "real board scene of the headless host and prints the final board as JSON.\n"
           "  --trace FILE.tsv     run K's taps: time, cell, what was tapped, score and limit after\n"
           "  --heat FILE.svg      how often each cell was tapped over every run of the file (or\n"
           "                       run K), drawn over the board\n";
  if (command == "check")
    return "usage: jollop-sim check LEVEL_FILE... [options]\n"
           "Warns about impossible goals, out-of-range chances and limits, thresholds out of\n"
           "order, boards the bot never wins in --runs games (default 50), stars those games\n"
           "never reach or always reach, wins without a star, trivial boards, and cells the\n"
           "HUD covers at 1080x1920, 1080x2340 and 1536x2048. Exit status 1 when any level has\n"
           "a warning.\n" +
           player;
  if (command == "report")
    return "usage: jollop-sim report LEVEL_FILE... --out FILE.svg [--targets TABLE.tsv] [options]\n"
           "Plays every level and draws the pass-rate curve (with 95% intervals and, from the\n"
           "design table, the target bands) and the stars' distribution per level. Prints per\n"
           "chapter the pass rates, the moves used by 1- and 3-star wins, the obstacles the\n"
           "table asks for against those shipped, and the timed levels' pass rates by pace.\n" +
           player +
           "  --paces A,B,...      median paces the timed levels are also played at (default 1.2,2.0,2.5)\n"
           "  --skill-sweep        also play a weaker and a stronger player; draw all three curves\n";
  if (command == "preview")
    return "usage: jollop-sim preview LEVEL_FILE --out FILE.png [--seed N] [--config FILE]\n"
           "Draws the level's board as the game shows it once play starts (540x960), with the\n"
           "random blocks of seed N (default 1).\n";
  // Reached for "", for "help" and for a topic that is no command.
  return "usage: jollop-sim COMMAND [options]   (jollop-sim help COMMAND, or COMMAND --help; --version)\n"
         "commands:\n"
         "  play     play levels with a bot and print statistics\n"
         "  replay   play taps or a recorded run on the real board scene\n"
         "  check    warn about levels that cannot be won, hold faulty values, trivial stars or\n"
         "           cells under the HUD\n"
         "  report   draw the pass-rate curve and the stars' distribution (SVG)\n"
         "  preview  draw a level's board as the game does (PNG)\n";
}

namespace {

// The options every command takes, as typed; Check() reads them into Args.
struct Typed {
  // Values stay text until Check so that its own messages can quote what was typed. An empty
  // string doesn't mean the option is absent; Check asks the parser for that.
  std::string config, runs, seed, jobs, bot, mistakeRate, lookAhead, boosterTapRate, penaltyTapRate, boosterStock,
      secondsPerMove, paceSpread, paces, maxSeconds, runsOut, out, targets, fromRun, trace, heat, run;
  std::vector<std::string> taps;
  bool continueOffer = false, json = false, skillSweep = false;
};

// Every command but help gets the same options, so the parser also accepts one that the command
// has no use for. The parser keeps references to t and a, so both must outlive the parse. Help and
// the level files go straight into Args; the rest waits in Typed for Check.
void AddOptions(CLI::App& c, Typed& t, Args& a) {
  const auto& path = platform::PathValue();
  // The texts are the commands' usage texts (Usage()); the help flag prints those.
  c.set_help_flag();
  // CLI11's built-in help has to be removed first, because registering the same flag names twice
  // throws.
  c.add_flag("-h,--help", a.help);
  c.add_option("--config", t.config)->check(path);
  for (auto [name, target] : std::initializer_list<std::pair<const char*, std::string*>>{
           {"--runs", &t.runs}, {"--seed", &t.seed}, {"--jobs", &t.jobs}, {"--bot", &t.bot},
           {"--mistake-rate", &t.mistakeRate}, {"--look-ahead", &t.lookAhead},
           {"--booster-tap-rate", &t.boosterTapRate}, {"--penalty-tap-rate", &t.penaltyTapRate},
           {"--booster-stock", &t.boosterStock}, {"--seconds-per-move", &t.secondsPerMove},
           {"--pace-spread", &t.paceSpread}, {"--paces", &t.paces}, {"--max-seconds", &t.maxSeconds},
           {"--run", &t.run}})
    c.add_option(name, *target);
  // These values are file paths, so they also pass the path check that the table above doesn't
  // apply.
  for (auto [name, target] : std::initializer_list<std::pair<const char*, std::string*>>{
           {"--runs-out", &t.runsOut}, {"--out", &t.out}, {"--targets", &t.targets}, {"--from-run", &t.fromRun},
           {"--trace", &t.trace}, {"--heat", &t.heat}})
    c.add_option(name, *target)->check(path);
  // A vector option in CLI11 otherwise swallows the words after it. With one value per --tap, the
  // file in "--tap 3,4 level.json" still counts as LEVEL_FILE.
  c.add_option("--tap", t.taps)->allow_extra_args(false);
  c.add_flag("--continue", t.continueOffer);
  c.add_flag("--json", t.json);
  c.add_flag("--skill-sweep", t.skillSweep);
  c.add_option("LEVEL_FILE", a.files)->check(path);
}

// Stops at the first bad value with a UsageError. Whole numbers with an upper limit are compared
// as long long before they are narrowed to int, so a huge value is reported and not wrapped.
void Check(const Typed& t, Args& a, const CLI::App& c) {
  // Asks the chosen subcommand whether the option was typed, which tells an empty value from a
  // missing one.
  const auto given = [&c](const char* flag) { return c.count(flag) > 0; };
  auto& o = a.batch.options;
  if (given("--config")) a.config = t.config;
  if (given("--runs")) {
    const long long n = ParseInteger(t.runs, "--runs");
    if (n < 1 || n > 1000000) throw UsageError{"--runs must be between 1 and 1000000"};
    a.batch.runs = static_cast<int>(n);
  }
  if (given("--seed")) {
    // Parsed as a signed number, so the largest seed that can be typed is 9223372036854775807.
    const long long s = ParseInteger(t.seed, "--seed");
    if (s < 0) throw UsageError{"--seed must not be negative"};
    a.batch.seed = static_cast<std::uint64_t>(s);
  }
  if (given("--jobs")) {
    const long long n = ParseInteger(t.jobs, "--jobs");
    if (n < 1 || n > 1024) throw UsageError{"--jobs must be between 1 and 1024"};
    a.batch.jobs = static_cast<int>(n);
  }
  if (given("--bot")) {
    a.batch.bot = t.bot;
    if (a.batch.bot != "player" && a.batch.bot != "greedy" && a.batch.bot != "random")
      throw UsageError{"--bot must be player, greedy or random"};
  }
  if (given("--mistake-rate")) o.player.mistakeRate = Share(t.mistakeRate, "--mistake-rate");
  if (given("--look-ahead")) {
    const long long n = ParseInteger(t.lookAhead, "--look-ahead");
    if (n < 0 || n > 1) throw UsageError{"--look-ahead must be 0 or 1"};
    o.player.lookAhead = static_cast<int>(n);
  }
  if (given("--booster-tap-rate")) o.player.boosterTapRate = Share(t.boosterTapRate, "--booster-tap-rate");
  if (given("--penalty-tap-rate")) o.player.penaltyTapRate = Share(t.penaltyTapRate, "--penalty-tap-rate");
  if (given("--booster-stock")) {
    const long long n = ParseInteger(t.boosterStock, "--booster-stock");
    if (n < 0 || n > 99) throw UsageError{"--booster-stock must be between 0 and 99"};
    o.player.boosterStock = static_cast<int>(n);
  }
  if (given("--seconds-per-move")) {
    o.secondsPerMove = ParseReal(t.secondsPerMove, "--seconds-per-move");
    // The test is negated on purpose: every comparison with NaN is false, so "nan" fails here,
    // while testing for too small or too large would let it through.
    if (!(o.secondsPerMove >= 0.05 && o.secondsPerMove <= 60))
      throw UsageError{"--seconds-per-move must be between 0.05 and 60"};
  }
  if (given("--pace-spread")) {
    o.paceSpread = ParseReal(t.paceSpread, "--pace-spread");
    if (!(o.paceSpread >= 0 && o.paceSpread <= 2)) throw UsageError{"--pace-spread must be between 0 and 2"};
  }
  if (given("--paces")) {
    // Typed paces replace the default list instead of adding to it.
    a.paces.clear();
    const std::string& v = t.paces;
    std::size_t start = 0;
    // With <=, an empty last item is still parsed and refused, as in "1.2,". For "1.2,2.0" (7
    // characters) the first pass reads up to the comma at 3, the second starts at 4 and runs to 7,
    // and start becomes 8, which ends the loop.
    while (start <= v.size()) {
      // Without a further comma find gives npos; the clamp to the size matters because npos + 1
      // wraps to 0 and the loop would start over.
      const std::size_t comma = std::min(v.find(',', start), v.size());
      const double pace = ParseReal(v.substr(start, comma - start), "--paces");
      if (!(pace >= 0.05 && pace <= 60)) throw UsageError{"--paces must be between 0.05 and 60"};
      a.paces.push_back(pace);
      start = comma + 1;
    }
  }
  if (t.skillSweep) a.skillSweep = true;
  if (given("--max-seconds")) {
    o.maxSeconds = ParseReal(t.maxSeconds, "--max-seconds");
    if (!(o.maxSeconds >= 1 && o.maxSeconds <= 86400)) throw UsageError{"--max-seconds must be between 1 and 86400"};
  }
  if (t.continueOffer) o.continueOffer = true;
  a.json = t.json;
  if (given("--runs-out")) a.runsOut = t.runsOut;
  if (given("--out")) a.out = t.out;
  if (given("--targets")) a.targets = t.targets;
  if (given("--from-run")) a.fromRun = t.fromRun;
  if (given("--trace")) a.trace = t.trace;
  if (given("--heat")) a.heat = t.heat;
  if (given("--run")) {
    const long long n = ParseInteger(t.run, "--run");
    // ParseArgs reads a run below 0 as "no run chosen", so a negative K can't be let in.
    if (n < 0) throw UsageError{"--run must not be negative"};
    a.run = static_cast<int>(n);
  }
  for (const std::string& v : t.taps) {
    // Splits at the first comma; in "3,4,5" the rest "4,5" then fails as a whole number.
    const auto comma = v.find(',');
    if (comma == std::string::npos) throw UsageError{"--tap needs X,Y, got \"" + v + "\""};
    // Taps beyond the largest board a level file may have are errors, not wrapped.
    constexpr long long kLast = board::FileBounds::kMaxBoardSide - 1;
    const long long x = ParseInteger(v.substr(0, comma), "--tap X");
    const long long y = ParseInteger(v.substr(comma + 1), "--tap Y");
    // The level isn't loaded yet, so this tests the format's limit and not the size of the actual
    // board.
    if (x < 0 || x > kLast || y < 0 || y > kLast)
      throw UsageError{"--tap X,Y must lie on a board (0 to " + std::to_string(kLast) + "), got \"" + v + "\""};
    a.taps.emplace_back(static_cast<int>(x), static_cast<int>(y));
  }
}

}  // namespace

// Order matters: defaults, parsing with Check inside it, early returns for version and help, then
// the demands of each command. Help must return before those demands, or "play --help" would
// complain about a missing level file.
Args ParseArgs(int argc, char** argv) {
  Args a;
  a.batch.runs = 200;
  CLI::App app("The designer's simulator.", "jollop-sim");
  platform::PrepareApp(app);
  app.set_help_flag();
  app.add_flag("-h,--help", a.help);
  // No subcommand is allowed here so that the callback below can answer with the tool's own
  // message and usage.
  app.require_subcommand(0, 1);  // "help play": the second word is the topic
  Typed typed;
  std::string helpTopic;
  for (const char* command : kCommands) {
    CLI::App* c = app.add_subcommand(command);
    c->fallthrough();  // --version after the command too
    if (std::string_view(command) == "help") {
      c->add_option("COMMAND", helpTopic);
    } else {
      // All subcommands write into the same Typed, which works because at most one of them can be
      // chosen.
      AddOptions(*c, typed, a);
    }
  }
  // Declared outside the callback because the error text and the default of check's --runs need it
  // later.
  CLI::App* chosen = nullptr;
  const platform::ParseOutcome outcome = platform::TryParse(app, argc, argv, [&] {
    for (CLI::App* c : app.get_subcommands()) chosen = c;
    if (!chosen) {
      // A help flag without a command leaves a.command empty, which becomes "help" further down.
      if (a.help) return;
      throw platform::UsageError("missing command\n" + Usage(""));
    }
    a.command = chosen->get_name();
    if (a.command == "help") {
      // The topic of "help play" travels in a.files and isn't compared with the known commands
      // here.
      if (!helpTopic.empty()) a.files.push_back(helpTopic);
      return;
    }
    try {
      Check(typed, a, *chosen);
    } catch (const UsageError& e) {
      // Check throws this namespace's UsageError; it is turned into the platform's type, the same
      // one used above for a missing command, so both leave the callback alike.
      throw platform::UsageError(e.text);
    }
  });
  switch (outcome.kind) {
    case platform::ParseOutcome::Kind::Run:
      break;
    case platform::ParseOutcome::Kind::Help:  // the help flags are ours; CLI11 prints none
      break;
    case platform::ParseOutcome::Kind::Version:
      a.command = "version";
      a.versionText = outcome.message;
      return a;
    case platform::ParseOutcome::Kind::Error: {
      std::string text = outcome.message;
      // Parsing can fail before the callback has set chosen, so the parser is asked again. With a
      // command found, an "unknown option" message gets that command's usage; with none, a first
      // word such as "paly" is reported as an unknown command.
      for (CLI::App* c : app.get_subcommands()) chosen = c;
      // An unknown word where the command goes is an unknown command.
      if (!chosen && argc > 1 && argv[1][0] != '-') text = "unknown command \"" + std::string(argv[1]) + "\"\n" + Usage("");
      else if (chosen && text.rfind("unknown option", 0) == 0) text += "\n" + Usage(chosen->get_name());
      throw UsageError{text};
    }
  }
  if (a.command.empty()) {
    a.command = "help";
    return a;
  }
  if (a.help || a.command == "help") return a;
  // chosen can't be null here, since a.command was taken from it. Asking for the option itself
  // keeps a typed "check --runs 200" at 200.
  if (a.command == "check" && !chosen->count("--runs")) a.batch.runs = 50;
  if (a.command == "replay") {
    // Replay has two forms that don't mix: a recorded runs file, or one level file with taps.
    if (!a.fromRun.empty()) {
      // A heat map can cover the whole file, so --heat alone is enough; a trace follows a single
      // run and needs K even when --heat is given.
      if (a.run < 0 && a.heat.empty()) throw UsageError{"--from-run needs --run K (or --heat FILE.svg)"};
      if (!a.trace.empty() && a.run < 0) throw UsageError{"--trace needs --run K"};
      if (!a.files.empty() || !a.taps.empty()) throw UsageError{"--from-run takes no level file and no --tap"};
    } else if (a.files.size() != 1) {
      throw UsageError{"replay takes one level file"};
    }
    // Returns before the level file test below, which a replay from a runs file would fail.
    return a;
  }
  if (a.files.empty()) throw UsageError{"no level file given\n" + Usage(a.command)};
  if (a.command == "report" && a.out.empty()) throw UsageError{"report needs --out FILE.svg"};
  if (a.command == "preview" && (a.out.empty() || a.files.size() != 1))
    throw UsageError{"preview takes one level file and --out FILE.png"};
  return a;
}

// A path from --config is returned without testing that it exists. The local path is relative, so
// the result can change with the directory the tool is started from.
std::string ConfigPath(const Args& a) {
  if (!a.config.empty()) return a.config;
  const std::string local = "resources/game_configuration.json";
  if (std::filesystem::exists(local)) return local;
  return platform::desktop::FindResourceDirectory() + "/game_configuration.json";
}

// Silent when standard error is redirected, which keeps the redrawn bar out of logs. A total of 0
// returns early because it would divide by zero. done must not exceed total, or the count of
// blanks turns negative and wraps to a huge string size.
void Progress(std::size_t done, std::size_t total) {
  if (isatty(STDERR_FILENO) == 0 || total == 0) return;
  constexpr int kWidth = 40;
  // Rounds down: 50 of 200 games fill 40 * 50 / 200 = 10 places, and 399 of 400 fill 39, so a full
  // bar means that all games are done.
  const int filled = static_cast<int>(kWidth * done / total);
  // The carriage return moves back to the start of the line, so each call draws over the last one.
  std::fprintf(stderr, "\r[%s%s] %zu/%zu games", std::string(static_cast<std::size_t>(filled), '#').c_str(),
               std::string(static_cast<std::size_t>(kWidth - filled), ' ').c_str(), done, total);
  // Only the call with done equal to total ends the line; without it, later output would continue
  // behind the bar.
  if (done == total) std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace jollop::sim
