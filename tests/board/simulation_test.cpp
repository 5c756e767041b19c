/*
 * Plays whole games in process and through the simulator binary, and checks what they report. The
 * in-process tests call PlayGame with a seed and a bot name, then compare the results or pass them
 * to Summarise; the board JSON test reads the state before and after one tap. The command-line
 * tests go through RunSim, which gives back the exit code and stdout, and they skip when the
 * binary is not built. Files that one command writes, such as the runs file, are the input of the
 * next, so the order of calls inside a test matters.
 */
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "board/board_fixture.h"
#include "board/rules/board_json.h"
#include "board/bots/board_simulation.h"
#include "board/level/level_format.h"
#include "platform/test_temp_dir.h"

namespace jollop::board::test {
namespace {

const std::string kResources = JOLLOP_RESOURCE_DIR;

// Games store progress; an in-memory store stands in for the player's.
class SimulationWithPrefs : public ::testing::Test {
 protected:
  // The platform holds a plain pointer to prefs, so the destructor has to clear the services: its
  // body runs before the member is destroyed, and no pointer to a dead store is left for the next
  // test.
  SimulationWithPrefs() {
    platform::Services services;
    services.prefs = &prefs;
    platform::SetCurrent(services);
  }
  ~SimulationWithPrefs() override { platform::SetCurrent({}); }
  MemoryPreferences prefs;
};

TEST_F(SimulationWithPrefs, EveryShippedLevelCanBeWonByTheBot) {
  const auto config = LoadJsonFile<GameConfiguration>(ResourceFilePath(kResources, "game_configuration"));
  // The loop ends at the first number without a file, so the levels must be numbered from 1
  // without a gap for all of them to be played.
  for (int n = 1;; ++n) {
    const std::string path = ResourceFilePath(kResources, "Levels/" + std::to_string(n));
    if (!std::filesystem::exists(path)) break;
    const Level level = LoadJsonFile<Level>(path);
    // Up to 20 games, until the first win.
    std::vector<GameResult> results;
    // Only the last result needs a look, because the loop stops at the first win. A first win on
    // seed 4 leaves four results and a win rate of 0.25; twenty losses leave 0.0 and fail the
    // level.
    for (std::uint64_t seed = 1; seed <= 20 && (results.empty() || !results.back().won); ++seed)
      results.push_back(PlayGame(level, config, seed, "greedy"));
    EXPECT_GT(Summarise(results).winRate, 0.0) << path;
  }
}

TEST_F(SimulationWithPrefs, SameSeedSameGame) {
  const auto config = LoadJsonFile<GameConfiguration>(ResourceFilePath(kResources, "game_configuration"));
  const Level level = LoadJsonFile<Level>(ResourceFilePath(kResources, "Levels/12"));
  for (const char* bot : {"greedy", "random"}) {
    const GameResult a = PlayGame(level, config, 42, bot);
    const GameResult b = PlayGame(level, config, 42, bot);
    EXPECT_EQ(a.score, b.score);
    EXPECT_EQ(a.movesUsed, b.movesUsed);
    EXPECT_EQ(a.won, b.won);
  }
}

TEST(Simulation, SummaryPercentilesAndStarShares) {
  std::vector<GameResult> results;
  // Game i uses i moves and scores i * 100, and games 6 to 10 are won with 1, 2, 3, 1 and 2 stars.
  // That makes the mean 55 / 10 = 5.5 moves and the star shares 0.2, 0.2 and 0.1, which add up to
  // the win rate because lost games have no stars.
  for (int i = 1; i <= 10; ++i) results.push_back({i > 5, i, i * 100, i > 5 ? (i % 3) + 1 : 0, 0});
  const LevelSummary s = Summarise(results);
  EXPECT_DOUBLE_EQ(s.winRate, 0.5);
  EXPECT_DOUBLE_EQ(s.meanMoves, 5.5);
  EXPECT_EQ(s.scoreP10, 100);
  // A percentile is one of the real scores, not a value between two: of ten sorted scores P50 is
  // the fifth, 500, where interpolation would give 550.
  EXPECT_EQ(s.scoreP50, 500);
  EXPECT_EQ(s.scoreP90, 900);
  EXPECT_DOUBLE_EQ(s.oneStar + s.twoStars + s.threeStars, 0.5);
}

TEST(BoardJson, ListsCellsIceAndEveryCounter) {
  // Cells are listed row by row, so the ice mark at column 2 of the first row becomes index 2. The
  // ice picture has one row for a board of two, and the second row comes out without ice.
  Session s(MakeLevel({"11.", "HSC"}, {"  *"}), PlainConfig());
  const auto j = nlohmann::json::parse(BoardStateJson(s.flow()));
  EXPECT_EQ(j["width"], 3);
  EXPECT_EQ(j["height"], 2);
  EXPECT_EQ(j["cells"], nlohmann::json::parse(
                            R"(["Block1","Block1","Empty","HorizontalBomb","Stone","Collectable"])"));
  EXPECT_EQ(j["ice"], nlohmann::json::parse("[false,false,true,false,false,false]"));
  EXPECT_EQ(j["limit"], 10);
  EXPECT_EQ(j["finished"], false);
  EXPECT_EQ(j["won"], false);
  EXPECT_EQ(j["collectedBlocks"].size(), 11u);
  EXPECT_EQ(j["collectedBlockers"].size(), 2u);
  // The tap removes the pair of Block1 in the top row and also the stone under its right half,
  // which is why both counters move. A cleared cell is null in the JSON, while a cell that the
  // level leaves empty is the string "Empty".
  s.Tap(0, 0);
  const auto after = nlohmann::json::parse(BoardStateJson(s.flow()));
  EXPECT_TRUE(after["cells"][0].is_null());
  EXPECT_EQ(after["collectedBlocks"]["Block1"], 2);
  EXPECT_EQ(after["collectedBlocks"]["Stone"], 1);
}

// Runs the simulator binary; returns its exit code and stdout.
std::pair<int, std::string> RunSim(const std::string& args) {
  const std::string sim = std::string(JOLLOP_BINARY_DIR) + "/src/app/sim/jollop-sim";
  std::string out;
  // The shell splits args at spaces, so callers pass it as they would type it. Dropping stderr
  // leaves only the report in the output, which the tests parse as JSON.
  FILE* pipe = popen((sim + " " + args + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return {-1, ""};
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) out += buffer.data();
  // The pipe is read to its end first, so the child cannot block on a full pipe while pclose waits
  // for it. pclose returns a wait status, and WEXITSTATUS takes the exit code out of it.
  const int status = pclose(pipe);
  return {WEXITSTATUS(status), out};
}

TEST(SimulatorCli, ReplayPlayAndErrors) {
  if (!std::filesystem::exists(std::string(JOLLOP_BINARY_DIR) + "/src/app/sim/jollop-sim"))
    GTEST_SKIP() << "simulator not built";
  const std::string level = kResources + "/Levels/10.json";
  const std::string config = "--config " + kResources + "/game_configuration.json";
  // Level 10 is fixed stripes: (0,0) and (1,0) are a group of Block1.
  auto [rc, out] = RunSim("replay " + level + " " + config + " --seed 3 --tap 0,0");
  ASSERT_EQ(rc, 0);
  const auto j = nlohmann::json::parse(out);
  EXPECT_EQ(j["width"], 9);
  // One resolved tap costs one move, so the limit is one below the number in the level file.
  EXPECT_EQ(j["limit"], LoadJsonFile<Level>(level).limit - 1);
  EXPECT_GT(j["score"].get<int>(), 0);
  EXPECT_EQ(j["cells"].size(), 81u);

  auto [rcPlay, outPlay] = RunSim("play " + level + " " + config + " --runs 3 --seed 1 --json");
  ASSERT_EQ(rcPlay, 0);
  const auto report = nlohmann::json::parse(outPlay);
  EXPECT_EQ(report["levels"][0]["runs"], 3);

  const jollop::testing::TempDir temp;
  const std::filesystem::path bad = std::filesystem::path(temp.path()) / "jollop_bad_level.json";
  { std::ofstream(bad) << "{\"width\": 2"; }
  EXPECT_NE(RunSim("replay " + bad.string() + " " + config + " --seed 1").first, 0);
  // The board is 9 wide, so x runs from 0 to 8 and 9,0 is the first cell outside it.
  EXPECT_NE(RunSim("replay " + level + " " + config + " --seed 1 --tap 9,0").first, 0);
  EXPECT_NE(RunSim("play " + level + " --seed 1 --runs 0").first, 0);
  EXPECT_NE(RunSim("play " + level + " --jobs 0").first, 0);
  EXPECT_NE(RunSim("frobnicate").first, 0);
  // Every command answers --help.
  for (const char* command : {"--help", "play --help", "replay --help", "check --help", "report --help", "help play"}) {
    const auto [helpRc, help] = RunSim(command);
    EXPECT_EQ(helpRc, 0) << command;
    EXPECT_NE(help.find("usage: jollop-sim"), std::string::npos) << command;
  }
  // Values out of range are command-line errors, not wrapped or allocated.
  for (const char* args : {" --seed 1 --runs 0", " --seed 1 --runs -3", " --seed 1 --runs 100000000000",
                           " --seed -1 --runs 1"})
    EXPECT_EQ(RunSim("play " + level + " " + config + args).first, 2) << args;
  // 4294967296 is 2 to the power 32: cut to 32 bits it would become 0, and the tap would pass as
  // 0,0. Exit code 2 shows that it was refused as an argument.
  for (const char* args : {" --seed 1 --tap 4294967296,0", " --seed 1 --tap -1,0", " --seed 1 --tap 0,99999999999"})
    EXPECT_EQ(RunSim("replay " + level + " " + config + args).first, 2) << args;
}

TEST(SimulatorCli, PreviewTraceAndHeatMapOfARecordedRun) {
  if (!std::filesystem::exists(std::string(JOLLOP_BINARY_DIR) + "/src/app/sim/jollop-sim"))
    GTEST_SKIP() << "simulator not built";
  namespace fs = std::filesystem;
  const jollop::testing::TempDir temp;
  const fs::path dir = temp.path();
  const std::string level = kResources + "/Levels/3.json";
  const std::string config = " --config " + kResources + "/game_configuration.json";
  // The board as the game draws it.
  ASSERT_EQ(RunSim("preview " + level + config + " --out " + (dir / "board.png").string()).first, 0);
  std::ifstream png(dir / "board.png", std::ios::binary);
  // The eight bytes are the PNG signature. It contains a carriage return and line feeds, so the
  // file is opened in binary mode to compare them unchanged.
  std::string magic(8, '\0');
  png.read(magic.data(), 8);
  EXPECT_EQ(magic, "\x89PNG\r\n\x1a\n");
  EXPECT_NE(RunSim("preview " + level + config).first, 0);  // no --out

  // Run 1 of a runs file: its taps one a line, and its taps over the board.
  const fs::path runs = dir / "runs.jsonl";
  ASSERT_EQ(RunSim("play " + level + config + " --runs 4 --seed 2 --runs-out " + runs.string()).first, 0);
  // The replay is given neither a level nor a configuration, so the runs file has to lead it to
  // both.
  const auto [rc, out] = RunSim("replay --from-run " + runs.string() + " --run 1 --trace " + (dir / "trace.tsv").string() +
                                " --heat " + (dir / "one.svg").string());
  ASSERT_EQ(rc, 0);
  std::ifstream trace(dir / "trace.tsv");
  std::string header, first;
  std::getline(trace, header);
  std::getline(trace, first);
  EXPECT_EQ(header, "# tap\tseconds\tx\ty\tpiece\tarmed\tscore\tlimit");
  // rfind with position 0 tests only the start of the line: tap 1 is at 0.00 seconds, so the trace
  // counts its time from the first tap.
  EXPECT_EQ(first.rfind("1\t0.00\t", 0), 0u) << first;
  EXPECT_EQ(nlohmann::json::parse(out)["width"], 8);
  EXPECT_TRUE(fs::exists(dir / "one.svg"));
  // Every run of the file over the board: one count per cell.
  ASSERT_EQ(RunSim("replay --from-run " + runs.string() + " --heat " + (dir / "all.svg").string()).first, 0);
  std::ifstream svg(dir / "all.svg");
  std::stringstream text;
  text << svg.rdbuf();
  EXPECT_NE(text.str().find("over 4 run(s)"), std::string::npos);
  // A trace lists the taps of a single run, so it needs --run; the heat map above can take the
  // whole file.
  EXPECT_NE(RunSim("replay --from-run " + runs.string() + " --trace " + (dir / "t.tsv").string()).first, 0);  // no --run
}

TEST(SimulatorCli, CheckWarnsOfABoardShrunkToFitBetweenTheHudPanels) {
  if (!std::filesystem::exists(std::string(JOLLOP_BINARY_DIR) + "/src/app/sim/jollop-sim"))
    GTEST_SKIP() << "simulator not built";
  const std::string config = " --config " + kResources + "/game_configuration.json --runs 5";
  // The scene lays every board out between the HUD panels; a tall 5x12 board only fits there
  // much smaller than its zoom, which check reports. A 9x9 board fits as designed.
  std::ifstream in(kResources + "/Levels/30.json");
  // Level 30 supplies the other members of a valid level. The tile list has to match the new size,
  // 5 * 12 = 60, so the first tile is repeated, and the goals are emptied so that none asks for
  // something this board lacks.
  nlohmann::json tall = nlohmann::json::parse(in);
  tall["width"] = 5;
  tall["height"] = 12;
  nlohmann::json tiles = nlohmann::json::array();
  for (int i = 0; i < 60; ++i) tiles.push_back(tall["tiles"][0]);
  tall["tiles"] = tiles;
  tall["goals"] = nlohmann::json::array();
  const jollop::testing::TempDir temp;
  const std::filesystem::path file = std::filesystem::path(temp.path()) / "jollop_tall_level.json";
  { std::ofstream(file) << tall.dump(); }
  const auto [rc, out] = RunSim("check " + file.string() + " " + kResources + "/Levels/3.json" + config);
  EXPECT_EQ(rc, 1);
  EXPECT_NE(out.find("jollop_tall_level.json: warning: the board is shrunk to"), std::string::npos) << out;
  EXPECT_EQ(out.find("under the HUD"), std::string::npos) << "every cell stays clear of the HUD: " << out;
  // Both levels go through the same command, so this also shows that a warning names only the file
  // it belongs to.
  EXPECT_EQ(out.find("3.json: warning"), std::string::npos) << out;
}

}  // namespace
}  // namespace jollop::board::test
