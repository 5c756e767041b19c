#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "board/board_fixture.h"
#include "board/rules/board_json.h"
#include "board/bots/board_simulation.h"
#include "board/level/level_format.h"

namespace jollop::board::test {
namespace {

const std::string kResources = JOLLOP_RESOURCE_DIR;

// Games store progress; an in-memory store stands in for the player's.
class SimulationWithPrefs : public ::testing::Test {
 protected:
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
  for (int n = 1;; ++n) {
    const std::string path = ResourceFilePath(kResources, "Levels/" + std::to_string(n));
    if (!std::filesystem::exists(path)) break;
    const Level level = LoadJsonFile<Level>(path);
    // Up to 20 games, until the first win.
    std::vector<GameResult> results;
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
  for (int i = 1; i <= 10; ++i) results.push_back({i > 5, i, i * 100, i > 5 ? (i % 3) + 1 : 0, 0});
  const LevelSummary s = Summarise(results);
  EXPECT_DOUBLE_EQ(s.winRate, 0.5);
  EXPECT_DOUBLE_EQ(s.meanMoves, 5.5);
  EXPECT_EQ(s.scoreP10, 100);
  EXPECT_EQ(s.scoreP50, 500);
  EXPECT_EQ(s.scoreP90, 900);
  EXPECT_DOUBLE_EQ(s.oneStar + s.twoStars + s.threeStars, 0.5);
}

TEST(BoardJson, ListsCellsIceAndEveryCounter) {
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
  FILE* pipe = popen((sim + " " + args + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return {-1, ""};
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) out += buffer.data();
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
  EXPECT_EQ(j["limit"], LoadJsonFile<Level>(level).limit - 1);
  EXPECT_GT(j["score"].get<int>(), 0);
  EXPECT_EQ(j["cells"].size(), 81u);

  auto [rcPlay, outPlay] = RunSim("play " + level + " " + config + " --runs 3 --seed 1 --json");
  ASSERT_EQ(rcPlay, 0);
  const auto report = nlohmann::json::parse(outPlay);
  EXPECT_EQ(report["levels"][0]["runs"], 3);

  const std::filesystem::path bad = std::filesystem::temp_directory_path() / "jollop_bad_level.json";
  { std::ofstream(bad) << "{\"width\": 2"; }
  EXPECT_NE(RunSim("replay " + bad.string() + " " + config + " --seed 1").first, 0);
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
  for (const char* args : {" --seed 1 --tap 4294967296,0", " --seed 1 --tap -1,0", " --seed 1 --tap 0,99999999999"})
    EXPECT_EQ(RunSim("replay " + level + " " + config + args).first, 2) << args;
  std::filesystem::remove(bad);
}

}  // namespace
}  // namespace jollop::board::test
