/*
 * Spreads the games of all levels over threads that claim chunks from one shared counter and write
 * each result into its own preallocated slot. The calling thread plays games too and is the one
 * that reports progress. The preferences service is replaced before the threads start and restored
 * once they have joined; only then is a caught exception rethrown.
 */
#include "board/bots/board_batch.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "board/bots/memory_preferences.h"
#include "platform/cores.h"
#include "platform/platform.h"

namespace jollop::board {

namespace {

// Each thread sees a store of its own, emptied before every game.
class ThreadPreferences final : public platform::Preferences {
 public:
  static MemoryPreferences& Local() {
    thread_local MemoryPreferences store;
    return store;
  }
  int GetInt(std::string_view key, int fallback) override { return Local().GetInt(key, fallback); }
  void SetInt(std::string_view key, int value) override { Local().SetInt(key, value); }
  std::string GetString(std::string_view key, std::string_view fallback) override {
    return Local().GetString(key, fallback);
  }
  void SetString(std::string_view key, std::string_view value) override { Local().SetString(key, value); }
  bool HasKey(std::string_view key) override { return Local().HasKey(key); }
  void DeleteKey(std::string_view key) override { Local().DeleteKey(key); }
  void DeleteAll() override { Local().DeleteAll(); }
};

// Games claimed by a thread at a time.
constexpr std::size_t kChunk = 8;

}  // namespace

int ResolveJobs(int jobs) {
  if (jobs > 0) return jobs;
  return platform::UsableCores();
}

std::vector<std::vector<GameResult>> PlayBatch(
    const std::vector<const Level*>& levels, const GameConfiguration& config, const BatchPlan& plan,
    const std::function<void(std::size_t, std::size_t)>& progress) {
  // A negative run count becomes 0; total is then 0 and the workers stop before dividing by runs.
  const auto runs = static_cast<std::size_t>(std::max(0, plan.runs));
  std::vector<std::vector<GameResult>> results(levels.size(), std::vector<GameResult>(runs));
  const std::size_t total = runs * levels.size();

  ThreadPreferences prefs;
  const platform::Services saved = platform::Current();
  platform::Services services = saved;
  services.prefs = &prefs;
  platform::SetCurrent(services);

  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto work = [&](bool reports) {
    std::size_t reported = 0;
    // Relaxed order is enough: the flag only ends the loop early, and failure is read after the
    // joins.
    while (!failed.load(std::memory_order_relaxed)) {
      const std::size_t begin = next.fetch_add(kChunk);
      if (begin >= total) break;
      const std::size_t end = std::min(total, begin + kChunk);
      try {
        for (std::size_t item = begin; item < end; ++item) {
          // Items are numbered level by level: with 100 runs, item 257 is run 57 of level 2.
          const std::size_t l = item / runs;
          const std::size_t r = item % runs;
          ThreadPreferences::Local().DeleteAll();
          // The seed depends on the run alone, so run r uses the same seed on every level.
          results[l][r] = PlayGame(*levels[l], config, RunSeed(plan.seed, static_cast<int>(r)), plan.bot,
                                   plan.options);
        }
      } catch (...) {
        const std::lock_guard lock(failureLock);
        // The first exception is kept; other threads finish their current chunk and claim no more.
        if (!failure) failure = std::current_exception();
        failed = true;
      }
      // fetch_add returns the count before the addition, so this chunk is added again.
      const std::size_t now = done.fetch_add(end - begin) + (end - begin);
      if (reports && progress && now - reported >= 64) {
        reported = now;
        progress(now, total);
      }
    }
  };
  // No more threads than full chunks, but at least one: 20 games give at most 2.
  const int jobs = std::min<int>(ResolveJobs(plan.jobs), static_cast<int>(std::max<std::size_t>(1, total / kChunk)));
  std::vector<std::thread> threads;
  // Starts at 1 because the calling thread is the first worker.
  for (int t = 1; t < jobs; ++t) threads.emplace_back(work, false);
  work(true);
  for (auto& t : threads) t.join();
  platform::SetCurrent(saved);
  if (failure) std::rethrow_exception(failure);
  if (progress) progress(total, total);
  return results;
}

}  // namespace jollop::board
