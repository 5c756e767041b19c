// jollop-sim replay: taps, or a recorded run, on the real board scene.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <iostream>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "board/bots/board_driver.h"
#include "board/bots/board_simulation.h"
#include "board/level/level_format.h"
#include "board/scene/scene_replay.h"
#include "platform/desktop/resource_location.h"
#include "progress/popups/board_scene_parts.h"
#include "sim_commands.h"

namespace jollop::sim {

using namespace jollop::board;

namespace {

// Run numbers count from 0, so run 2 is the third line of the file. Blank lines count too. A bad
// file, a bad line and a missing run all end as a UsageError.
nlohmann::json RunRecord(const std::string& file, int run) {
  // A regular file of bounded size only: a FIFO or /dev/zero is refused, not read for ever.
  constexpr std::size_t kMaxRunsFileSize = 256u << 20;
  std::string text;
  try {
    // A refused or unreadable file arrives as a LevelFormatError and is turned into a UsageError,
    // since the path came from the command line.
    text = ReadBoundedFile(file, kMaxRunsFileSize);
  } catch (const LevelFormatError& e) {
    throw UsageError{e.what()};
  }
  std::istringstream in(text);
  std::string line;
  for (int n = 0; std::getline(in, line); ++n)
    if (n == run) {
      try {
        return nlohmann::json::parse(line);
      } catch (const nlohmann::json::exception& e) {
        throw UsageError{fmt::format("{} line {} is not a run record: {}", file, run + 1, e.what())};
      }
    }
  throw UsageError{fmt::format("{} holds no run {}", file, run)};
}

// A replayed game together with the inputs that made it. WriteTrace needs the same level,
// configuration and seed to build a second board that develops in the same way.
struct Recorded {
  Level level;
  GameConfiguration config;
  std::uint64_t seed = 0;
  GameResult game;
};

// The run of a record played again on the logic driver (the bots are deterministic), with
// its taps.
Recorded PlayRecord(const nlohmann::json& r) {
  Recorded out;
  // The record holds paths, not the level itself, so both files must still have the content they
  // had when the run was recorded, or the replay takes another course. A missing key makes at()
  // throw a JSON exception, which ReplayRun turns into a UsageError.
  out.level = LoadJsonFile<Level>(r.at("file").get<std::string>());
  out.config = LoadJsonFile<GameConfiguration>(r.at("config").get<std::string>());
  SimulationOptions o;
  o.secondsPerMove = r.at("secondsPerMove").get<double>();
  o.paceSpread = r.value("paceSpread", 0.0);  // files written before paces spread have none
  o.maxSeconds = r.at("maxSeconds").get<double>();
  o.continueOffer = r.at("continueOffer").get<bool>();
  const auto& p = r.at("player");
  o.player.mistakeRate = p.at("mistakeRate").get<double>();
  o.player.lookAhead = p.at("lookAhead").get<int>();
  o.player.boosterTapRate = p.at("boosterTapRate").get<double>();
  o.player.penaltyTapRate = p.at("penaltyTapRate").get<double>();
  o.player.boosterStock = p.at("boosterStock").get<int>();
  // The trace, the heat map and the scene replay are all built from game.taps, so recording has to
  // be on before PlayGame runs.
  o.recordTaps = true;
  out.seed = r.at("seed").get<std::uint64_t>();
  out.game = PlayGame(out.level, out.config, out.seed, r.at("bot").get<std::string>(), o);
  return out;
}

// The null test comes first because an empty cell has no entity to classify. What is neither a
// booster nor a colour block falls through to "obstacle".
const char* PieceName(const TileEntity* e) {
  if (e == nullptr) return "empty";
  if (IsBoosterBlock(e)) return "booster";
  if (IsColorBlock(e)) return "block";
  return "obstacle";
}

// Every tap of the run on the driver: when, where, what it hit, and the score and limit
// just after it.
void WriteTrace(const Recorded& rec, const std::string& path) {
  std::ofstream out(path, std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out << "# tap\tseconds\tx\ty\tpiece\tarmed\tscore\tlimit\n";
  // A fresh driver with the recorded inputs repeats the game, this time stopping at each tap so
  // that the board can be read before and after it.
  BoardDriver driver(rec.level, rec.config, rec.seed);
  driver.Start();
  // Tap times are measured from the start of the game, popup included. The driver passes the popup
  // first, and the same span is subtracted when a time is written.
  driver.Advance(BoardDriver::kGoalsPopupTime);
  const int w = rec.level.width;
  for (std::size_t i = 0; i < rec.game.taps.size(); ++i) {
    const PlayedTap& t = rec.game.taps[i];
    // The clock moves forward only. A tap whose time has already been reached is played at once.
    if (t.time > driver.Now()) driver.Advance(t.time - driver.Now());
    // The piece is read before the tap, because the tap may remove it or let another one fall into
    // the cell.
    const char* piece = PieceName(driver.model().tileEntities[t.cell]);
    // The booster must be armed before the cell is tapped for the tap to use it. A negative number
    // means that none was armed, and the trace shows "-".
    if (t.armedBooster >= 0) driver.flow().OnBoosterButtonPressed(static_cast<BoosterType>(t.armedBooster));
    driver.TapIndex(t.cell);
    // Cells are numbered row by row: on a board 9 wide, cell 20 is x = 2, y = 2.
    out << fmt::format("{}\t{:.2f}\t{}\t{}\t{}\t{}\t{}\t{}\n", i + 1, t.time - BoardDriver::kGoalsPopupTime, t.cell % w,
                       t.cell / w, piece, t.armedBooster >= 0 ? EnumNames<BoosterType>::names[static_cast<std::size_t>(t.armedBooster)] : std::string_view("-"),
                       driver.model().gameState.score, driver.model().currentLimit);
  }
  // The flush pushes buffered text out now, so a full disk is reported here and not lost when the
  // stream is destroyed.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// Taps per cell drawn over the board: holes dark, cells from white (never) to red (most).
void WriteHeat(const Level& level, const std::vector<int>& taps, int runs, const std::string& path) {
  constexpr int kCell = 48, kMargin = 30;
  // The floor of 1 keeps the division below valid when no cell was tapped. The list itself must
  // not be empty, as max_element is dereferenced.
  const int most = std::max(1, *std::max_element(taps.begin(), taps.end()));
  std::string s = fmt::format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{1}\" font-family=\"sans-serif\" "
      "font-size=\"12\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
      "<text x=\"{2}\" y=\"20\">level {3}: taps per cell over {4} run(s), most {5}</text>\n",
      level.width * kCell + 2 * kMargin, level.height * kCell + 2 * kMargin, kMargin, level.id, runs, most);
  for (int y = 0; y < level.height; ++y)
    for (int x = 0; x < level.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(x + y * level.width);
      // The size check covers a level with fewer tiles than width times height; the cells beyond
      // the list are drawn as ordinary ones.
      const bool hole = i < level.tiles.size() && IsHoleTile(level.tiles[i]);
      const double share = static_cast<double>(taps[i]) / most;
      // With a maximum of 8, a cell tapped twice has share 0.25 and fade 191, giving
      // rgb(255,191,191). No taps give 255, which is white; 8 taps give 0, which is pure red.
      const int fade = static_cast<int>(std::lround(255 * (1 - share)));
      s += fmt::format("<rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"{}\" stroke=\"#999\"/>\n",
                       kMargin + x * kCell, kMargin + y * kCell, kCell, kCell,
                       hole ? std::string("#333") : fmt::format("rgb(255,{0},{0})", fade));
      if (!hole)
        s += fmt::format("<text x=\"{}\" y=\"{}\" text-anchor=\"middle\">{}</text>\n", kMargin + x * kCell + kCell / 2,
                         kMargin + y * kCell + kCell / 2 + 4, taps[i]);
    }
  s += "</svg>\n";
  std::ofstream out(path, std::ios::trunc);
  if (!out || !(out << s) || !out.flush()) throw std::runtime_error("cannot write " + path);
}

// Replays the records of the file one by one and adds up their taps per cell in a single grid,
// which WriteHeat then draws.
int HeatOfFile(const Args& a) {
  std::ifstream in(a.fromRun);
  if (!in) throw UsageError{"cannot read " + a.fromRun};
  std::string line;
  std::vector<int> taps;
  Level level;
  int runs = 0;
  for (int n = 0; std::getline(in, line); ++n) {
    if (line.empty()) continue;
    const auto record = nlohmann::json::parse(line);
    // The game is replayed in full before its level is compared, so runs of other levels cost time
    // although they are left out.
    const Recorded rec = PlayRecord(record);
    // The first run fixes the level and the size of the grid. Later runs must match in id, width
    // and height, because a cell number means another place on a board of another width.
    if (runs == 0) {
      level = rec.level;
      taps.assign(static_cast<std::size_t>(level.width * level.height), 0);
    } else if (rec.level.id != level.id || rec.level.width != level.width || rec.level.height != level.height) {
      continue;  // a runs file of several levels: the first level's runs only
    }
    for (const PlayedTap& t : rec.game.taps) ++taps[static_cast<std::size_t>(t.cell)];
    ++runs;
  }
  // Without a run the grid was never sized, so WriteHeat must not be reached.
  if (runs == 0) throw UsageError{a.fromRun + " holds no run"};
  WriteHeat(level, taps, runs, a.heat);
  std::cerr << fmt::format("jollop-sim: heat map of {} run(s) of level {} written to {}\n", runs, level.id, a.heat);
  return 0;
}

// A negative run number means that no single run was chosen, and the whole file goes into one heat
// map. Otherwise the run is replayed on the driver, then on the scene, and both outcomes are
// reported.
int ReplayRun(const Args& a) {
  if (a.run < 0) return HeatOfFile(a);
  const nlohmann::json r = RunRecord(a.fromRun, a.run);
  try {
    const Recorded rec = PlayRecord(r);
    const Level& level = rec.level;
    const GameConfiguration& config = rec.config;
    const std::uint64_t seed = rec.seed;
    const GameResult& game = rec.game;
    if (!a.trace.empty()) WriteTrace(rec, a.trace);
    if (!a.heat.empty()) {
      std::vector<int> taps(static_cast<std::size_t>(level.width * level.height), 0);
      for (const PlayedTap& t : game.taps) ++taps[static_cast<std::size_t>(t.cell)];
      WriteHeat(level, taps, 1, a.heat);
    }
    if (game.continued)
      std::cerr << "jollop-sim: run " << a.run << " took a continue; the scene replay stops at the loss\n";
    SceneReplay replay;
  replay.parts = progress::BoardPopupParts();
    replay.parts = progress::BoardPopupParts();
    replay.level = level;
    replay.config = config;
    replay.resourceDir = platform::desktop::FindResourceDirectory();
    replay.seed = seed;
    // The three lists run in parallel: entry i of each describes the same tap, so they must grow
    // together.
    for (const PlayedTap& t : game.taps) {
      replay.taps.emplace_back(t.cell % level.width, t.cell / level.width);
      // Times are shifted to count from the end of the goals popup; endSeconds below uses the same
      // origin.
      replay.tapTimes.push_back(t.time - BoardDriver::kGoalsPopupTime);
      replay.armedBoosters.push_back(t.armedBooster);
    }
    replay.endSeconds = game.seconds - BoardDriver::kGoalsPopupTime;
    const std::string board = ReplayOnScene(replay);
    // The scene answers with JSON text. It is parsed just for the summary, where a missing field
    // reads as not won or score 0.
    const auto state = nlohmann::json::parse(board);
    std::cerr << fmt::format("jollop-sim: run {} (seed {}): {} taps; simulator: {} with score {}; scene: {} with score {}\n",
                             a.run, seed, game.taps.size(), game.wonWithContinue ? "won" : "lost", game.score,
                             state.value("won", false) ? "won" : "not won", state.value("score", 0));
    // The summary above goes to standard error, which leaves the board's JSON on standard output
    // for another program to read.
    std::cout << board << "\n";
    return 0;
  } catch (const nlohmann::json::exception& e) {
    throw UsageError{fmt::format("{} run {}: {}", a.fromRun, a.run, e.what())};
  }
}

}  // namespace

// A recorded run takes precedence over taps given by hand. Without one, the level is the first
// file argument, so there must be at least one.
int Replay(const Args& a) {
  if (!a.fromRun.empty()) return ReplayRun(a);
  const GameConfiguration config = LoadJsonFile<GameConfiguration>(ConfigPath(a));
  const Level level = LoadJsonFile<Level>(a.files[0]);
  // Coordinates count from 0, so a board 9 wide accepts x from 0 to 8. Checking all taps first
  // means that a bad one stops the command before the scene starts.
  for (const auto& [x, y] : a.taps)
    if (x < 0 || x >= level.width || y < 0 || y >= level.height)
      throw UsageError{fmt::format("tap {},{} is outside the {}x{} board", x, y, level.width, level.height)};
  // The real board scene, frame by frame on the headless host.
  SceneReplay replay;
  replay.parts = progress::BoardPopupParts();
  replay.level = level;
  replay.config = config;
  replay.resourceDir = platform::desktop::FindResourceDirectory();
  replay.seed = a.batch.seed;
  // Taps given by hand carry no times and no armed boosters, so those two lists keep their initial
  // state here.
  replay.taps = a.taps;
  std::cout << ReplayOnScene(replay) << "\n";
  return 0;
}

}  // namespace jollop::sim
