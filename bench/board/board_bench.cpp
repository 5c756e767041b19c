// Moves per second of the board logic on a 9x9 level with the random bot (tap, resolve,
// settle, refill, the bot's own choice included), and heap allocations per move in steady
// state, counted by replacing the global allocation functions of this binary; and the bytes
// a board of each size allocates when it is set up, per cell (flat when the scratch memory
// grows linearly with the cell count).
#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "board/bots/board_bot.h"
#include "board/bots/board_driver.h"
#include "board/bots/memory_preferences.h"
#include "platform/platform.h"

namespace {
std::atomic<long long> g_allocations{0};
std::atomic<long long> g_bytes{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  g_bytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {
using namespace jollop::board;

Level BenchLevel(int colours, int side = 9) {
  Level level;
  level.id = 1;
  level.width = side;
  level.height = side;
  BlockTile random;
  random.type = BlockType::RandomBlock;
  level.tiles.assign(static_cast<std::size_t>(side * side), random);
  level.limitType = LimitType::Moves;
  level.limit = 1 << 30;
  auto goal = std::make_shared<ReachScoreGoal>();
  goal->score = 1 << 30;
  level.goals.push_back(goal);
  for (int c = 0; c < colours; ++c) level.availableColors.push_back(static_cast<ColorBlockType>(c));
  level.score1 = 1;
  level.score2 = 2;
  level.score3 = 3;
  for (int b = 0; b < kNumBoosterTypes; ++b) level.availableBoosters.Set(static_cast<BoosterType>(b), true);
  return level;
}

GameConfiguration BenchConfig() {
  GameConfiguration config;
  config.defaultTileScore = 10;
  return config;
}

struct Session {
  explicit Session(int colours) : driver(BenchLevel(colours), BenchConfig(), 7), bot(11) {
    services.prefs = &prefs;
    jollop::platform::SetCurrent(services);
    driver.Start();
    driver.Advance(BoardDriver::kGoalsPopupTime);
  }
  // One move: the bot chooses, the tap resolves, the board settles and refills.
  void Move() {
    const int idx = bot.ChooseMove(driver.model());
    if (idx >= 0) driver.TapIndex(idx);
    driver.Advance(0.6);
    ++moves;
  }
  MemoryPreferences prefs;
  jollop::platform::Services services;
  BoardDriver driver;
  RandomBot bot;
  long long moves = 0;
};

void BM_MovesRandomBot(benchmark::State& state) {
  Session s(static_cast<int>(state.range(0)));
  for (int i = 0; i < 1000; ++i) s.Move();
  for (auto _ : state) s.Move();
  state.SetItemsProcessed(state.iterations());
  state.counters["moves_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MovesRandomBot)->Arg(5)->Arg(6);

void BM_AllocationsPerMove(benchmark::State& state) {
  Session s(5);
  for (int i = 0; i < 5000; ++i) s.Move();  // pools and scratch lists reach their sizes
  long long allocations = 0;
  long long moves = 0;
  for (auto _ : state) {
    const long long before = g_allocations.load(std::memory_order_relaxed);
    for (int i = 0; i < 1000; ++i) s.Move();
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    moves += 1000;
  }
  state.counters["allocs_per_move"] =
      static_cast<double>(allocations) / static_cast<double>(moves);
  state.counters["allocs_total"] = static_cast<double>(allocations);
}
BENCHMARK(BM_AllocationsPerMove);

void BM_SetUpBytesPerCell(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const Level level = BenchLevel(5, side);
  const GameConfiguration config = BenchConfig();
  MemoryPreferences prefs;
  jollop::platform::Services services;
  services.prefs = &prefs;
  jollop::platform::SetCurrent(services);
  long long bytes = 0, boards = 0;
  for (auto _ : state) {
    const long long before = g_bytes.load(std::memory_order_relaxed);
    BoardDriver driver(level, config, 7);
    driver.Start();
    bytes += g_bytes.load(std::memory_order_relaxed) - before;
    ++boards;
  }
  state.counters["bytes_per_cell"] = static_cast<double>(bytes) / static_cast<double>(boards * side * side);
}
BENCHMARK(BM_SetUpBytesPerCell)->Arg(4)->Arg(9)->Arg(16)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
