#pragma once
// Plays many games of many levels on several threads. Every game depends only on its level
// and its run seed, and has a preferences store of its own, so the results are the same
// whatever the number of threads.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/bots/board_simulation.h"

namespace jollop::board {

struct BatchPlan {
  std::uint64_t seed = 1;
  int runs = 100;
  std::string bot = "player";
  SimulationOptions options;
  // Threads; 0 uses every core this process may run on.
  int jobs = 0;
};

// The seed of run `run` (from 0) of a batch seeded with `seed`.
constexpr std::uint64_t RunSeed(std::uint64_t seed, int run) {
  return seed + static_cast<std::uint64_t>(run) * 0x9e3779b97f4a7c15ULL;
}

// Threads `jobs` stands for (0: the cores this process may use, at least 1).
int ResolveJobs(int jobs);

// Plays plan.runs games of each level; the result is indexed [level][run]. `progress`, if
// given, is called on the calling thread with the games done and the total, now and then
// and once at the end. Installs its own preferences stores while it runs (platform::Prefs()
// is restored afterwards).
std::vector<std::vector<GameResult>> PlayBatch(
    const std::vector<const Level*>& levels, const GameConfiguration& config, const BatchPlan& plan,
    const std::function<void(std::size_t done, std::size_t total)>& progress = {});

}  // namespace jollop::board
