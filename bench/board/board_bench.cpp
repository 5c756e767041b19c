// Moves per second of the board logic on a 9x9 level with the random bot (tap, resolve,
// settle, refill, the bot's own choice included), and heap allocations per move in steady
// state, counted by replacing the global allocation functions of this binary; and the bytes
// a board of each size allocates when it is set up, per cell (flat when the scratch memory
// grows linearly with the cell count).
#include <atomic>
#include <cstdint>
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
    if (idx >= 0) {
      driver.TapIndex(idx);
      ++taps;
    }
    driver.Advance(0.6);
    ++moves;
  }
  MemoryPreferences prefs;
  jollop::platform::Services services;
  BoardDriver driver;
  RandomBot bot;
  long long moves = 0;
  long long taps = 0;  // moves in which the bot found something to tap
};

void BM_MovesRandomBot(benchmark::State& state) {
  Session s(static_cast<int>(state.range(0)));
  for (int i = 0; i < 1000; ++i) s.Move();
  const long long tapsBefore = s.taps;
  for (auto _ : state) s.Move();
  state.SetItemsProcessed(state.iterations());
  state.counters["moves_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // The share of the timed moves that tapped something (the rest found no move).
  state.counters["taps_per_move"] =
      static_cast<double>(s.taps - tapsBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MovesRandomBot)->Arg(5)->Arg(6);

// The yardstick for the figure above: a bare same-game board in flat arrays (a colour byte
// per cell, no pieces, goals, boosters, events or views), played by the same probing bot
// (16 random probes, then a full scan and a random pick among the moves found) with the
// same random source. A tap clears the group, the columns fall and the gaps refill at random.
// Nothing reshuffles it: see taps_per_move.
class BareBoard {
 public:
  static constexpr int kSide = 9;
  static constexpr int kCells = kSide * kSide;

  BareBoard(int colours, std::uint64_t seed) : colours_(colours), random_(seed) {
    for (auto& c : cell_) c = static_cast<std::uint8_t>(random_.Range(0, colours_));
  }
  bool IsMove(int i) const {
    const int x = i % kSide, y = i / kSide;
    const std::uint8_t c = cell_[i];
    return (y > 0 && cell_[i - kSide] == c) || (y + 1 < kSide && cell_[i + kSide] == c) ||
           (x > 0 && cell_[i - 1] == c) || (x + 1 < kSide && cell_[i + 1] == c);
  }
  int ChooseMove(Random& bot) {
    for (int tries = 0; tries < 16; ++tries) {
      const int i = bot.Range(0, kCells);
      if (IsMove(i)) return i;
    }
    int n = 0;
    for (int i = 0; i < kCells; ++i)
      if (IsMove(i)) candidates_[n++] = i;
    return n == 0 ? -1 : candidates_[bot.Range(0, n)];
  }
  // Clears the group at i (two or more cells), lets the columns fall and refills them.
  void Tap(int i) {
    const std::uint8_t c = cell_[i];
    int top = 0;
    stack_[top++] = i;
    cleared_[i] = true;
    int count = 0;
    while (top > 0) {
      const int at = stack_[--top];
      ++count;
      const int x = at % kSide, y = at / kSide;
      auto visit = [&](int n) {
        if (!cleared_[n] && cell_[n] == c) {
          cleared_[n] = true;
          stack_[top++] = n;
        }
      };
      if (y > 0) visit(at - kSide);
      if (y + 1 < kSide) visit(at + kSide);
      if (x > 0) visit(at - 1);
      if (x + 1 < kSide) visit(at + 1);
    }
    score_ += count * 10;
    for (int x = 0; x < kSide; ++x) {
      // Row 0 is the top: survivors move down to the lowest free rows.
      int write = kSide - 1;
      for (int y = kSide - 1; y >= 0; --y) {
        const int at = y * kSide + x;
        if (cleared_[at]) {
          cleared_[at] = false;
          continue;
        }
        cell_[write * kSide + x] = cell_[at];
        --write;
      }
      for (; write >= 0; --write) cell_[write * kSide + x] = static_cast<std::uint8_t>(random_.Range(0, colours_));
    }
  }
  long long score() const { return score_; }
  // Draws every cell anew (for a board left without a move).
  void Reshuffle() {
    for (auto& c : cell_) c = static_cast<std::uint8_t>(random_.Range(0, colours_));
  }

 private:
  int colours_;
  Random random_;
  std::uint8_t cell_[kCells];
  bool cleared_[kCells] = {};
  int stack_[kCells];
  int candidates_[kCells];
  long long score_ = 0;
};

// The bare board under the probing bot. `kRedraw`: a board with no move left is drawn anew
// (as a stuck level board is regenerated), so that every timed move but those is a tap that
// clears, falls and refills: the cost of play rather than of searching a dead board.
// Without it the board is never reshuffled: once it has no move left, every move is the
// bot's failed search of a board that no longer changes. `taps_per_move`, the share of
// timed moves that tapped, tells how much of the figure is play.
template <bool kRedraw>
void BareMoves(benchmark::State& state) {
  BareBoard board(static_cast<int>(state.range(0)), 7);
  Random bot(11);
  long long taps = 0;
  auto move = [&] {
    const int i = board.ChooseMove(bot);
    if (i >= 0) {
      board.Tap(i);
      ++taps;
    } else if constexpr (kRedraw) {
      board.Reshuffle();
    }
  };
  for (int i = 0; i < 1000; ++i) move();
  const long long tapsBefore = taps;
  for (auto _ : state) move();
  benchmark::DoNotOptimize(board.score());
  state.SetItemsProcessed(state.iterations());
  state.counters["moves_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["taps_per_move"] =
      static_cast<double>(taps - tapsBefore) / static_cast<double>(state.iterations());
}

void BM_BareMovesRandomBot(benchmark::State& state) { BareMoves<false>(state); }
BENCHMARK(BM_BareMovesRandomBot)->Arg(5)->Arg(6);

void BM_BarePlayingMovesRandomBot(benchmark::State& state) { BareMoves<true>(state); }
BENCHMARK(BM_BarePlayingMovesRandomBot)->Arg(5)->Arg(6);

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
