// 1,000 plays of each of the 200 shipped levels by the player model, on one thread and on
// every core: what a calibration of the whole game costs.
//   jollop_levels_bench --benchmark_filter=PlayAllLevels
#include <benchmark/benchmark.h>

#include <thread>

#include "board/bots/board_batch.h"
#include "board/level/level_format.h"
#include "board/bots/memory_preferences.h"
#include "platform/platform.h"

namespace {

using namespace jollop::board;

void PlayAllLevels(benchmark::State& state) {
  MemoryPreferences prefs;
  jollop::platform::Services services;
  services.prefs = &prefs;
  jollop::platform::SetCurrent(services);
  const std::string dir = JOLLOP_RESOURCE_DIR;
  const auto config = LoadJsonFile<GameConfiguration>(ResourceFilePath(dir, "game_configuration"));
  std::vector<Level> levels;
  for (int n = 1; n <= 200; ++n) levels.push_back(LoadJsonFile<Level>(ResourceFilePath(dir, "Levels/" + std::to_string(n))));
  std::vector<const Level*> pointers;
  for (const auto& l : levels) pointers.push_back(&l);
  BatchPlan plan;
  plan.runs = static_cast<int>(state.range(0));
  plan.jobs = static_cast<int>(state.range(1));
  std::size_t games = 0;
  for (auto _ : state) {
    const auto results = PlayBatch(pointers, config, plan);
    games += results.size() * results.front().size();
    benchmark::DoNotOptimize(results.data());
  }
  state.counters["games"] = static_cast<double>(games);
  state.counters["threads"] = ResolveJobs(plan.jobs);
  state.counters["games/s"] = benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
  jollop::platform::SetCurrent({});
}
// Arguments: plays per level, threads (0: every core the process may use, by its affinity).
BENCHMARK(PlayAllLevels)->Args({1000, 1})->Args({1000, 0})->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
