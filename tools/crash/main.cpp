// jollop-crash: the crash-safety harness. A child process plays the player's part on the
// real save paths (coin wallet and profile file, stage records, preferences store) in a
// data folder, and is killed with SIGKILL at a random moment; the harness then starts the
// game's data as a launch would and checks:
//   - every save file reads whole (no file is found damaged or kept aside);
//   - the coin balance, the stage records and the preference are each the last value the
//     child saw written or the one it was writing;
//   - no temporary file is read (a decoy temporary file holding another balance is left
//     beside the profile before each start) and none is left after the start.
//
//   jollop-crash [--kills N] [--seed S] [--max-delay-ms M] [--dir DIR]
//
// Prints one line of totals; exits 1 when any check failed, 2 on a usage error.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/command_line.h"
#include "platform/desktop/resource_location.h"
#include "data/tables/game_data.h"
#include "data/startup/text_resources.h"
#include "data/utility.h"
#include "framework/orra_event_manager.h"
#include "platform/desktop/local_file_store.h"
#include "platform/desktop/sqlite_preferences.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "progress/models/level_progress.h"
#include "progress/models/wallets.h"

namespace {

namespace fs = std::filesystem;
using namespace jollop;

// What the child tells the harness through a pipe: before a round of writes the values
// it is about to write, after it the same values again, now written.
struct Note {
  int written;  // 0: about to write, 1: written
  int coin;
  int stage;  // index into the stage list
  int stageValue;
  int level;  // the last selected level preference
};

struct Options {
  long long kills = 1000;
  unsigned seed = 0;
  int maxDelayMs = 60;
  std::string dir;
};

// Counts lines that report a damaged save or store.
class Watch final : public platform::LogSink {
 public:
  void Write(platform::LogLevel, std::string_view text) override {
    if (text.find("damaged") != std::string_view::npos) {
      ++damaged;
      last = std::string(text);
    }
  }
  int damaged = 0;
  std::string last;
};

struct Stores {
  explicit Stores(const std::string& dir)
      : files(dir + "/data"), prefs(platform::desktop::SqlitePreferences::OpenOrRecover(dir + "/prefs.db")) {
    platform::Services s;
    s.files = &files;
    s.prefs = prefs.get();
    platform::SetCurrent(s);
  }
  ~Stores() { platform::SetCurrent({}); }
  platform::desktop::LocalFileStore files;
  std::unique_ptr<platform::desktop::SqlitePreferences> prefs;
};

data::GameData& StartData() {
  data::GameData::ResetInstance();
  framework::OrraEventManager::ResetInstance();
  data::GameData::Instance().Init();
  return data::GameData::Instance();
}

[[noreturn]] void RunPlayer(const std::string& dir, int fd, unsigned seed) {
  try {
    Stores stores(dir);
    data::GameData& game = StartData();
    data::Profile& profile = game.MainProfile();
    progress::CoinsSystem coins;
    std::mt19937 rng(seed);
    auto tell = [fd](const Note& n) {
      if (::write(fd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(4);
    };
    for (int i = 0;; ++i) {
      Note n{};
      const int before = profile.Coin();
      const bool spend = rng() % 4 == 0 && before > 50;
      n.coin = spend ? before - 7 : before + 3;
      n.stage = static_cast<int>(rng() % game.stageDataList.size());
      n.stageValue = 1 - game.stageDataList[static_cast<std::size_t>(n.stage)]->DollarFinish();
      n.level = static_cast<int>(rng() % 200) + 1;
      tell(n);
      if (spend) coins.SpendCoins(7);  // two saves of the same new balance
      else coins.BuyCoins(3);
      game.stageDataList[static_cast<std::size_t>(n.stage)]->SetDollarFinish(n.stageValue);
      progress::LevelProgress::SetLastSelectedLevel(n.level);
      n.written = 1;
      tell(n);
    }
  } catch (...) {
    _exit(2);
  }
}

std::vector<fs::path> TemporaryFiles(const std::string& jsonDir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(jsonDir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().find(".tmp-") != std::string::npos) out.push_back(it->path());
  return out;
}

// A fault of the harness itself (no temporary folder, no pipe, no child): not a usage error.
int Fail(const std::string& why) {
  std::fprintf(stderr, "jollop-crash: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  o.seed = std::random_device{}();
  CLI::App app("The crash-safety harness: kills a player process at random moments and checks the saves.",
               "jollop-crash");
  jollop::platform::PrepareApp(app);
  app.add_option("--kills", o.kills, "kills to run (1..1000000)")->check(CLI::Range(1, 1'000'000));
  app.add_option("--seed", o.seed, "seed of the kill moments (default: random)");
  app.add_option("--max-delay-ms", o.maxDelayMs, "longest wait before a kill, in milliseconds (1..10000)")
      ->check(CLI::Range(1, 10'000));
  app.add_option("--dir", o.dir, "data folder to play in (default: a new temporary folder)")
      ->check(jollop::platform::PathValue());
  app.footer("Exit codes: 0 every check held, 1 a check failed, 2 bad command line.");
  if (auto code = jollop::platform::ParseCommandLine(app, argc, argv)) return *code;
  bool ownDir = false;
  if (o.dir.empty()) {
    std::string pattern = (fs::temp_directory_path() / "jollop-crash-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return Fail("cannot make a temporary folder");
    o.dir = pattern;
    ownDir = true;
  }
  data::TextResources::SetRoot(platform::desktop::FindResourceDirectory());
  // The key the game would use: JOLLOP_DATA_KEY when set, else the shipped settings'.
  if (const char* key = std::getenv("JOLLOP_DATA_KEY"); key && *key) data::Utility::SetProgramDataKey(key);
  data::Utility::SetDataKey(data::Utility::LoadDataKey());
  Watch watch;
  platform::SetLogSink(&watch);

  std::mt19937 rng(o.seed);
  std::uniform_int_distribution<int> delayMs(1, o.maxDelayMs);
  const auto began = std::chrono::steady_clock::now();
  const std::string jsonDir = o.dir + "/data/json";

  // The state the harness has seen written: coin, stage records, level preference.
  int coin = 0, level = 0;
  std::map<int, int> stages;
  {
    Stores stores(o.dir);
    data::GameData& game = StartData();
    coin = game.MainProfile().Coin();
    for (std::size_t s = 0; s < game.stageDataList.size(); ++s) stages[static_cast<int>(s)] = game.stageDataList[s]->DollarFinish();
    level = progress::LevelProgress::LastSelectedLevel();
  }

  long long killsMidWrite = 0, torn = 0, lost = 0, leftover = 0, decoysRead = 0, rounds = 0;
  for (long long k = 0; k < o.kills; ++k) {
    int fds[2];
    if (::pipe(fds) != 0) return Fail("pipe failed");
    const pid_t child = ::fork();
    if (child < 0) return Fail("fork failed");
    if (child == 0) {
      ::close(fds[0]);
      RunPlayer(o.dir, fds[1], o.seed + static_cast<unsigned>(k));
    }
    ::close(fds[1]);
    // Every other kill waits for the child's first finished round, so that most kills land
    // in the middle of its writes; the others may land during its start.
    Note n{};
    Note pending{0, coin, -1, 0, level};
    if (k % 2 == 1) {
      while (::read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) {
        if (n.written) break;
      }
      if (n.written) {
        coin = n.coin;
        stages[n.stage] = n.stageValue;
        level = n.level;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    pending = Note{0, coin, -1, 0, level};
    while (::read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) {
      ++rounds;
      if (n.written) {
        coin = n.coin;
        stages[n.stage] = n.stageValue;
        level = n.level;
        pending = Note{0, coin, -1, 0, level};
      } else {
        pending = n;
      }
    }
    ::close(fds[0]);
    if (!WIFSIGNALED(status)) {
      std::fprintf(stderr, "jollop-crash: the player stopped by itself (status %d)\n", status);
      return 1;
    }

    if (!TemporaryFiles(jsonDir).empty()) ++killsMidWrite;
    // A decoy beside the profile: a start that read temporary files would take its balance.
    { std::FILE* f = std::fopen((jsonDir + "/.Profile_1.tmp-decoy1").c_str(), "w");
      if (f) { std::fputs(R"({"coin":-424242})", f); std::fclose(f); } }

    const int damagedBefore = watch.damaged;
    Stores stores(o.dir);
    data::GameData& game = StartData();
    const int loaded = game.MainProfile().Coin();
    if (watch.damaged != damagedBefore) {
      ++torn;
      std::fprintf(stderr, "kill %lld: %s\n", k, watch.last.c_str());
    }
    if (loaded == -424242) ++decoysRead;
    if (loaded != coin && loaded != pending.coin) {
      ++lost;
      std::fprintf(stderr, "kill %lld: coin %d is neither %d nor %d\n", k, loaded, coin, pending.coin);
    }
    for (const auto& [s, value] : stages) {
      const int now = game.stageDataList[static_cast<std::size_t>(s)]->DollarFinish();
      if (now != value && !(s == pending.stage && now == pending.stageValue)) {
        ++lost;
        std::fprintf(stderr, "kill %lld: stage %d is %d, expected %d\n", k, s, now, value);
      }
    }
    const int storedLevel = progress::LevelProgress::LastSelectedLevel();
    if (storedLevel != level && storedLevel != pending.level) {
      ++lost;
      std::fprintf(stderr, "kill %lld: level %d is neither %d nor %d\n", k, storedLevel, level, pending.level);
    }
    leftover += static_cast<long long>(TemporaryFiles(jsonDir).size());
    // What was loaded is the truth from here on.
    coin = loaded;
    for (auto& [s, value] : stages) value = game.stageDataList[static_cast<std::size_t>(s)]->DollarFinish();
    level = storedLevel;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf(
      "jollop-crash: seed %u, %lld kills (%lld in the middle of a write), %lld rounds of writes seen, "
      "%lld torn files, %lld lost values, %lld temporary files read, %lld left after a start, %.1f s\n",
      o.seed, o.kills, killsMidWrite, rounds, torn, lost, decoysRead, leftover, seconds);
  platform::SetLogSink(nullptr);
  if (ownDir) {
    std::error_code ec;
    fs::remove_all(o.dir, ec);
  }
  return torn == 0 && lost == 0 && decoysRead == 0 && leftover == 0 ? 0 : 1;
}
