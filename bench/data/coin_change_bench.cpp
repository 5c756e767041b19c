// One coin change as the player makes it: the wallet adds a coin, the profile saves its
// whole file atomically and durably (temporary file, flush, rename, flush of the folder),
// the change goes out on the event bus and to the wallet's listeners. Measured one by one
// over 10,000 changes on a real data folder, with p50/p95/p99 in microseconds; beside it,
// in the same run and folder, a plain write-then-rename of the same bytes (no flushes),
// which is what the durability costs on top.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "data/tables/game_data.h"
#include "data/startup/text_resources.h"
#include "data/utility.h"
#include "framework/orra_event_manager.h"
#include "platform/desktop/local_file_store.h"
#include "platform/desktop/sqlite_preferences.h"
#include "platform/platform.h"
#include "progress/models/wallets.h"

namespace {

namespace fs = std::filesystem;
using namespace jollop;
using Clock = std::chrono::steady_clock;

constexpr int kChanges = 10'000;

// A fresh data folder with the shipped tables loaded, for the whole run.
struct World {
  World() {
    std::string pattern = (fs::temp_directory_path() / "jollop-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
    files = std::make_unique<platform::desktop::LocalFileStore>(dir + "/data");
    prefs = std::make_unique<platform::desktop::SqlitePreferences>(dir + "/prefs.db");
    platform::Services s;
    s.files = files.get();
    s.prefs = prefs.get();
    platform::SetCurrent(s);
    data::TextResources::SetRoot(JOLLOP_RESOURCE_DIR);
    data::Utility::SetDataKey(data::Utility::LoadDataKey());
    data::GameData::Instance().Init();
  }
  ~World() {
    platform::SetCurrent({});
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string dir;
  std::unique_ptr<platform::desktop::LocalFileStore> files;
  std::unique_ptr<platform::desktop::SqlitePreferences> prefs;
};

World& TheWorld() {
  static World world;
  return world;
}

void Report(benchmark::State& state, std::vector<double>& micros) {
  std::sort(micros.begin(), micros.end());
  const auto at = [&](double q) { return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))]; };
  state.counters["p50_us"] = at(0.50);
  state.counters["p95_us"] = at(0.95);
  state.counters["p99_us"] = at(0.99);
  state.counters["changes"] = static_cast<double>(micros.size());
}

void BM_CoinChangeAsThePlayerMakesIt(benchmark::State& state) {
  World& world = TheWorld();
  (void)world;
  progress::CoinsSystem coins;
  int heard = 0, listened = 0;
  framework::OrraEventManager::Instance().AddListener(
      framework::OrraEventType::CoinChanged,
      framework::OrraEventHandler::Make(&heard, &heard, [&heard](const std::any&) { ++heard; }));
  coins.Subscribe(&listened, [&listened](int) { ++listened; });
  std::vector<double> micros;
  micros.reserve(kChanges);
  for (auto _ : state) {
    for (int i = 0; i < kChanges; ++i) {
      const auto start = Clock::now();
      coins.BuyCoins(1);
      micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
  }
  coins.Unsubscribe(&listened);
  if (heard != kChanges || listened != kChanges) state.SkipWithError("a change was not announced");
  Report(state, micros);
}
BENCHMARK(BM_CoinChangeAsThePlayerMakesIt)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PlainWriteThenRenameOfTheSameBytes(benchmark::State& state) {
  World& world = TheWorld();
  const std::string bytes = data::GameData::Instance().MainProfile().SaveText();
  const std::string target = world.dir + "/data/json/Plain_1";
  const std::string temp = target + ".tmp";
  std::vector<double> micros;
  micros.reserve(kChanges);
  for (auto _ : state) {
    for (int i = 0; i < kChanges; ++i) {
      const auto start = Clock::now();
      const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
          ::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0) {
        state.SkipWithError("plain write failed");
        return;
      }
      micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
  }
  Report(state, micros);
}
BENCHMARK(BM_PlainWriteThenRenameOfTheSameBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
