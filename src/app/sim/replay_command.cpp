// jollop-sim replay: taps, or a recorded run, on the real board scene.
#include <fstream>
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

nlohmann::json RunRecord(const std::string& file, int run) {
  std::ifstream in(file);
  if (!in) throw UsageError{"cannot read " + file};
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

int ReplayRun(const Args& a) {
  const nlohmann::json r = RunRecord(a.fromRun, a.run);
  try {
    const Level level = LoadJsonFile<Level>(r.at("file").get<std::string>());
    const GameConfiguration config = LoadJsonFile<GameConfiguration>(r.at("config").get<std::string>());
    SimulationOptions o;
    o.secondsPerMove = r.at("secondsPerMove").get<double>();
    o.maxSeconds = r.at("maxSeconds").get<double>();
    o.continueOffer = r.at("continueOffer").get<bool>();
    const auto& p = r.at("player");
    o.player.mistakeRate = p.at("mistakeRate").get<double>();
    o.player.lookAhead = p.at("lookAhead").get<int>();
    o.player.boosterTapRate = p.at("boosterTapRate").get<double>();
    o.player.penaltyTapRate = p.at("penaltyTapRate").get<double>();
    o.player.boosterStock = p.at("boosterStock").get<int>();
    o.recordTaps = true;
    const auto seed = r.at("seed").get<std::uint64_t>();
    // The bots are deterministic: playing the run again on the logic driver gives its taps.
    const GameResult game = PlayGame(level, config, seed, r.at("bot").get<std::string>(), o);
    if (game.continued)
      std::cerr << "jollop-sim: run " << a.run << " took a continue; the scene replay stops at the loss\n";
    SceneReplay replay;
  replay.parts = progress::BoardPopupParts();
    replay.parts = progress::BoardPopupParts();
    replay.level = level;
    replay.config = config;
    replay.resourceDir = platform::desktop::FindResourceDirectory();
    replay.seed = seed;
    for (const PlayedTap& t : game.taps) {
      replay.taps.emplace_back(t.cell % level.width, t.cell / level.width);
      replay.tapTimes.push_back(t.time - BoardDriver::kGoalsPopupTime);
      replay.armedBoosters.push_back(t.armedBooster);
    }
    replay.endSeconds = game.seconds - BoardDriver::kGoalsPopupTime;
    const std::string board = ReplayOnScene(replay);
    const auto state = nlohmann::json::parse(board);
    std::cerr << fmt::format("jollop-sim: run {} (seed {}): {} taps; simulator: {} with score {}; scene: {} with score {}\n",
                             a.run, seed, game.taps.size(), game.wonWithContinue ? "won" : "lost", game.score,
                             state.value("won", false) ? "won" : "not won", state.value("score", 0));
    std::cout << board << "\n";
    return 0;
  } catch (const nlohmann::json::exception& e) {
    throw UsageError{fmt::format("{} run {}: {}", a.fromRun, a.run, e.what())};
  }
}

}  // namespace

int Replay(const Args& a) {
  if (!a.fromRun.empty()) return ReplayRun(a);
  const GameConfiguration config = LoadJsonFile<GameConfiguration>(ConfigPath(a));
  const Level level = LoadJsonFile<Level>(a.files[0]);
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
  replay.taps = a.taps;
  std::cout << ReplayOnScene(replay) << "\n";
  return 0;
}

}  // namespace jollop::sim
