// A player process that keeps changing its coins and stage flags is killed at random
// moments; after every kill the game's data loads, every save file parses and the coin
// balance is the last value written or the one being written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "data/data_fixture.h"
#include "progress/models/level_progress.h"
#include "progress/models/wallets.h"

namespace jollop::progress {
namespace {

// Messages from the player: the balance about to be written, then the balance written.
struct Note {
  int kind;  // 0: about to write, 1: written
  int coin;
};

class WalletCrash : public jollop::testing::DataWorld {
 protected:
  void CloseStores() {
    data::GameData::ResetInstance();
    platform::SetCurrent({});
    files.reset();
    prefs.reset();
  }

  [[noreturn]] void RunPlayer(int fd, unsigned seed) {
    try {
      OpenStores();
      data::GameData& game = Start();
      data::Profile& profile = game.MainProfile();
      CoinsSystem coins;
      std::mt19937 rng(seed);
      auto note = [fd](int kind, int coin) {
        Note n{kind, coin};
        if (::write(fd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(4);
      };
      for (int i = 0;; ++i) {
        const int before = profile.Coin();
        if (rng() % 4 == 0 && before > 50) {
          note(0, before - 7);
          coins.SpendCoins(7);  // two writes of the same new balance
        } else {
          note(0, before + 3);
          coins.BuyCoins(3);
        }
        note(1, profile.Coin());
        data::StageData& stage = *game.stageDataList[static_cast<std::size_t>(i) % game.stageDataList.size()];
        stage.SetDollarFinish(1 - stage.DollarFinish());
        LevelProgress::SetLastSelectedLevel(i % 200 + 1);
      }
    } catch (...) {
      _exit(2);
    }
  }
};

TEST_F(WalletCrash, KilledPlayerAlwaysLoadsWithAWholeBalance) {
  std::random_device rd;
  const unsigned seed = rd();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delayMs(5, 120);

  Start();
  int balance = data::GameData::Instance().MainProfile().Coin();
  int changedRounds = 0;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    CloseStores();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      RunPlayer(fds[1], seed + static_cast<unsigned>(round));
    }
    ::close(fds[1]);
    int written = balance, pending = balance;
    Note n{};
    auto note = [&] {
      if (n.kind == 0) pending = n.coin;
      else written = pending = n.coin;
    };
    // Every other round waits for the player's first change, so that kills land in the
    // middle of its work even on a slow, loaded machine; the others may land at start-up.
    if (round % 2 == 1 && ::read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) note();
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "player stopped by itself, status " << status;

    while (::read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) note();
    ::close(fds[0]);

    OpenStores();
    for (const auto& entry : std::filesystem::directory_iterator(files->DataPath() + "/json")) {
      const std::string name = entry.path().filename().string();
      if (name.front() == '.') continue;  // a temporary file the kill left behind
      auto text = files->ReadAllText(entry.path().string());
      ASSERT_TRUE(text.has_value()) << name;
      auto json = nlohmann::json::parse(*text, nullptr, false);
      ASSERT_TRUE(json.is_object()) << name << " is torn: " << *text;
    }
    const std::string profileBefore = ReadSave("Profile_1");
    ASSERT_NO_THROW(Start());
    const int coin = data::GameData::Instance().MainProfile().Coin();
    EXPECT_TRUE(coin == written || coin == pending) << coin << " not in {" << written << ", " << pending << "}";
    EXPECT_EQ(ReadSave("Profile_1"), profileBefore);  // read back, not replaced
    for (const auto& stage : data::GameData::Instance().stageDataList)
      EXPECT_TRUE(stage->DollarFinish() == 0 || stage->DollarFinish() == 1);
    const int last = LevelProgress::LastSelectedLevel();
    EXPECT_TRUE(last >= 1 && last <= 200);
    if (coin != balance) ++changedRounds;
    balance = coin;
  }
  EXPECT_GT(changedRounds, 5);
}

}  // namespace
}  // namespace jollop::progress
