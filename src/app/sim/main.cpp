// jollop-sim: plays levels with a bot on the board logic, or replays a list of taps.
//   jollop-sim play LEVEL_FILE... [--config FILE] --runs N --seed N [--bot greedy|random] [--json]
//   jollop-sim replay LEVEL_FILE [--config FILE] --seed N --tap X,Y [--tap X,Y ...]
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "board/board_driver.h"
#include "board/board_json.h"
#include "board/scene_replay.h"
#include "board/board_simulation.h"
#include "board/level_format.h"
#include "board/memory_preferences.h"
#include "platform/platform.h"

namespace {

using namespace jollop::board;

struct UsageError {
  std::string text;
};

struct Args {
  std::string command;
  std::vector<std::string> files;
  std::string config;
  std::optional<long long> runs;
  std::optional<std::uint64_t> seed;
  std::string bot = "greedy";
  bool json = false;
  std::vector<std::pair<int, int>> taps;
};

long long ParseNumber(const std::string& text, const std::string& what, long long low, long long high) {
  long long value = 0;
  const auto* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  if (r.ec != std::errc() || r.ptr != end || value < low || value > high)
    throw UsageError{fmt::format("{} must be a whole number from {} to {}, got \"{}\"", what, low, high, text)};
  return value;
}

constexpr long long kMaxRuns = 1'000'000;

Args ParseArgs(int argc, char** argv) {
  Args a;
  if (argc < 2) throw UsageError{"missing command (play or replay)"};
  a.command = argv[1];
  if (a.command != "play" && a.command != "replay")
    throw UsageError{"unknown command \"" + a.command + "\" (play or replay)"};
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError{arg + " needs a value"};
      return argv[++i];
    };
    if (arg == "--config") {
      a.config = value();
    } else if (arg == "--runs") {
      a.runs = ParseNumber(value(), "--runs", 1, kMaxRuns);
    } else if (arg == "--seed") {
      const long long s = ParseNumber(value(), "--seed", 0, std::numeric_limits<long long>::max());
      a.seed = static_cast<std::uint64_t>(s);
    } else if (arg == "--bot") {
      a.bot = value();
    } else if (arg == "--json") {
      a.json = true;
    } else if (arg == "--tap") {
      const std::string v = value();
      const auto comma = v.find(',');
      if (comma == std::string::npos) throw UsageError{"--tap needs X,Y, got \"" + v + "\""};
      constexpr long long kLast = FileBounds::kMaxBoardSide - 1;
      a.taps.emplace_back(static_cast<int>(ParseNumber(v.substr(0, comma), "--tap X", 0, kLast)),
                          static_cast<int>(ParseNumber(v.substr(comma + 1), "--tap Y", 0, kLast)));
    } else if (arg.rfind("--", 0) == 0) {
      throw UsageError{"unknown option " + arg};
    } else {
      a.files.push_back(arg);
    }
  }
  if (a.files.empty()) throw UsageError{"no level file given"};
  if (!a.seed) throw UsageError{"--seed is required"};
  if (a.command == "play") {
    if (!a.runs || *a.runs < 1) throw UsageError{"--runs N (at least 1) is required"};
    if (a.bot != "greedy" && a.bot != "random") throw UsageError{"--bot must be greedy or random"};
  } else if (a.files.size() != 1) {
    throw UsageError{"replay takes one level file"};
  }
  return a;
}

std::string ConfigPath(const Args& a) {
  if (!a.config.empty()) return a.config;
  const std::string local = "resources/game_configuration.json";
  if (std::filesystem::exists(local)) return local;
  return std::string(JOLLOP_RESOURCE_DIR) + "/game_configuration.json";
}

void Progress(std::size_t done, std::size_t total) {
  constexpr int kWidth = 40;
  const int filled = static_cast<int>(kWidth * done / total);
  std::fprintf(stderr, "\r[%s%s] %zu/%zu", std::string(static_cast<std::size_t>(filled), '#').c_str(),
               std::string(static_cast<std::size_t>(kWidth - filled), ' ').c_str(), done, total);
  if (done == total) std::fputc('\n', stderr);
  std::fflush(stderr);
}

int Play(const Args& a) {
  const GameConfiguration config = LoadJsonFile<GameConfiguration>(ConfigPath(a));
  std::vector<Level> levels;
  for (const auto& f : a.files) levels.push_back(LoadJsonFile<Level>(f));
  const bool bar = isatty(STDERR_FILENO) != 0;
  const auto runs = static_cast<std::size_t>(*a.runs);
  const std::size_t total = runs * levels.size();
  std::size_t done = 0;
  nlohmann::ordered_json report = nlohmann::ordered_json::array();
  for (std::size_t l = 0; l < levels.size(); ++l) {
    std::vector<GameResult> results;
    results.reserve(runs);
    for (std::size_t r = 0; r < runs; ++r) {
      results.push_back(PlayGame(levels[l], config, *a.seed + r * 0x9e3779b97f4a7c15ULL, a.bot));
      ++done;
      if (bar && (done % 8 == 0 || done == total)) Progress(done, total);
    }
    const LevelSummary s = Summarise(results);
    if (a.json) {
      report.push_back({{"file", a.files[l]}, {"level", levels[l].id}, {"runs", s.runs},
                        {"winRate", s.winRate}, {"meanMoves", s.meanMoves},
                        {"scoreP10", s.scoreP10}, {"scoreP50", s.scoreP50}, {"scoreP90", s.scoreP90},
                        {"stars1", s.oneStar}, {"stars2", s.twoStars}, {"stars3", s.threeStars}});
    } else {
      fmt::print("{}: runs {}, win rate {:.1f}%, mean moves {:.1f}, score p10 {} p50 {} p90 {}, "
                 "stars 1: {:.1f}% 2: {:.1f}% 3: {:.1f}%\n",
                 a.files[l], s.runs, 100 * s.winRate, s.meanMoves, s.scoreP10, s.scoreP50,
                 s.scoreP90, 100 * s.oneStar, 100 * s.twoStars, 100 * s.threeStars);
    }
  }
  if (a.json) std::cout << nlohmann::ordered_json{{"bot", a.bot}, {"levels", report}}.dump(2) << "\n";
  return 0;
}

int Replay(const Args& a) {
  const GameConfiguration config = LoadJsonFile<GameConfiguration>(ConfigPath(a));
  const Level level = LoadJsonFile<Level>(a.files[0]);
  for (const auto& [x, y] : a.taps)
    if (x < 0 || x >= level.width || y < 0 || y >= level.height)
      throw UsageError{fmt::format("tap {},{} is outside the {}x{} board", x, y, level.width,
                                   level.height)};
  // The real board scene, frame by frame on the headless host.
  SceneReplay replay;
  replay.level = level;
  replay.config = config;
  replay.resourceDir = JOLLOP_RESOURCE_DIR;
  replay.seed = *a.seed;
  replay.taps = a.taps;
  std::cout << ReplayOnScene(replay) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  MemoryPreferences prefs;
  jollop::platform::Services services;
  services.prefs = &prefs;
  jollop::platform::SetCurrent(services);
  try {
    const Args a = ParseArgs(argc, argv);
    return a.command == "play" ? Play(a) : Replay(a);
  } catch (const UsageError& e) {
    std::cerr << "jollop-sim: " << e.text << "\n";
    return 2;
  } catch (const LevelFormatError& e) {
    std::cerr << "jollop-sim: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "jollop-sim: " << e.what() << "\n";
    return 1;
  }
}
