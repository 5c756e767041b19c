// A player who keeps winning levels and collecting their coins is killed at random moments
// while the rewards are credited; after every kill the game starts again with the coin
// balance of the last credit or of the one being written, so no reward is paid twice.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "level_screen_world.h"
#include "progress/end_level/end_game_popup.h"

namespace jollop::progress {
namespace {

using testing::OneColourLevel;
using testing::ScoreGoal;

struct Note {
  int kind;  // 0: ready, 1: a credit of this balance is due, 2: this balance is credited
  int coin;
};

class RewardCrash : public testing::LevelScreenWorld {
 protected:
  void CloseAll() {
    headless.reset();
    platform::SetCurrent({});
    files.reset();
    prefs.reset();
  }

  [[noreturn]] void RunPlayer(int fd) {
    // Notes go out in one write each: a pipe write this small is never split, so a kill
    // lands before or after all of it.
    auto send = [fd](const Note* notes, int count) {
      const auto size = static_cast<ssize_t>(sizeof(Note) * static_cast<std::size_t>(count));
      if (::write(fd, notes, static_cast<std::size_t>(size)) != size) _exit(4);
    };
    auto note = [&send](int kind, int coin) {
      const Note n{kind, coin};
      send(&n, 1);
    };
    try {
      OpenStores();
      Boot();
      const int booted = Coins();
      // One win learns the reward of the level; the rewards are stored as soon as the win
      // popup shows them, so each later one is announced before its winning tap.
      int reward = -1;
      bool first = true;
      for (;;) {
        OpenLevel(OneColourLevel(6, 6, 5, {ScoreGoal(100)}));
        if (reward >= 0) note(1, Coins() + reward);
        TapAndSettle();
        engine::Node* popup = Find("GameCanvas/WinPopup");
        if (!popup) _exit(5);
        if (reward < 0) reward = popup->GetComponent<WinPopup>()->coinCount;
        if (first) {
          // This first reward is stored already: "ready" and its credit go out together,
          // so the test never holds the one without the other.
          first = false;
          const Note ready[] = {{0, booted}, {1, booted + reward}};
          send(ready, 2);
        }
        Press("GameCanvas/WinPopup/Panel/CollectButton");
        h().StepSeconds(1.0);
        note(2, Coins());
        CloseAd();  // the interstitial that follows the coins' landing
        h().StepSeconds(1.5);  // the fade to the map
      }
    } catch (...) {
      _exit(2);
    }
  }
};

TEST_F(RewardCrash, AKilledPlayerRestartsWithTheLastOrThePendingBalance) {
  std::random_device rd;
  const unsigned seed = rd();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delayMs(0, 400);

  Boot();
  int balance = Coins();
  int credited = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    CloseAll();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      RunPlayer(fds[1]);
    }
    ::close(fds[1]);
    // Kill only once the player is playing: a moment within its first rewards.
    pollfd p{fds[0], POLLIN, 0};
    // A deadline that only catches a hang: under ASan on a busy machine the player's start
    // and first win take many seconds.
    ASSERT_GT(::poll(&p, 1, 120000), 0) << "the player did not start";
    Note n{};
    ASSERT_EQ(::read(fds[0], &n, sizeof n), static_cast<ssize_t>(sizeof n));
    ASSERT_EQ(n.kind, 0);
    EXPECT_EQ(n.coin, balance);  // what the last round left
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the player stopped by itself, status " << status;

    int written = balance, pending = balance;
    while (::read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) {
      if (n.kind == 1) pending = n.coin;
      if (n.kind == 2) {
        EXPECT_EQ(n.coin, pending) << "the credit was not the reward shown";
        written = pending = n.coin;
        ++credited;
      }
    }
    ::close(fds[0]);

    OpenStores();
    Boot();
    const int coin = Coins();
    EXPECT_TRUE(coin == written || coin == pending) << coin << " not in {" << written << ", " << pending << "}";
    balance = coin;
  }
  EXPECT_GT(credited, 0) << "no reward was ever credited before a kill";
}

}  // namespace
}  // namespace jollop::progress
