// The game killed (SIGKILL: no quit handler, no destructor) at the moments where a reward or
// a charge is between being shown and being settled. Each case plays to its moment in a
// child process, which then kills itself; the next launch on the same data folder must hold
// what the player was shown: the dollar reward with its paid mark, the sign-in day with its
// coins, the win popup's coins with no life spent, and one life (only one) for a level left
// on its lose popup.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <functional>

#include "data/saves/stage_data.h"
#include "level_screen_world.h"
#include "progress/end_level/end_game_popup.h"
#include "progress/game/cash_out_switch.h"
#include "progress/models/level_progress.h"

namespace jollop::progress {
namespace {

using testing::CollectGoal;
using testing::OneColourLevel;
using testing::ScoreGoal;

// What the next launch must find; -1: not checked.
struct Expect {
  int coins = -1;
  int dollarCents = -1;
  int dollarFinish = -1;
  int claims = -1;
  int lives = -1;
  int losses = -1;
};

struct KillCase {
  const char* name;
  // Plays to the moment (a booted game on the level map) and says what must survive.
  std::function<Expect(class KillWorld&)> playTo;
};

class KillWorld : public testing::LevelScreenWorld {
 public:
  board::Level Winnable() { return OneColourLevel(6, 6, 5, {ScoreGoal(100)}); }
  board::Level Losable() { return OneColourLevel(4, 4, 1, {CollectGoal(board::BlockType::Block2, 50)}); }
  int DollarCents() { return static_cast<int>(std::lround(profile().Dollar() * 100)); }
  int DollarFinish() { return data::GameData::Instance().stageDataDictionary.at("3")->DollarFinish(); }
  int Claims() { return prefs->GetInt("daily_reward_trigger_times"); }
  using LevelScreenWorld::Boot;
  using LevelScreenWorld::Coins;
  using LevelScreenWorld::Find;
  using LevelScreenWorld::Lives;
  using LevelScreenWorld::OpenLevel;
  using LevelScreenWorld::Press;
  using LevelScreenWorld::TapAndSettle;
  using LevelScreenWorld::TopPopup;
  engine::HeadlessHost& host() { return h(); }

 protected:
  void CloseAll() {
    headless.reset();
    platform::SetCurrent({});
    files.reset();
    prefs.reset();
  }

  // Runs `c` in a child that kills itself at the moment; returns what it expected.
  Expect KillAt(const KillCase& c) {
    CloseAll();
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(fds[0]);
      try {
        OpenStores();
        const Expect e = c.playTo(*this);
        if (::write(fds[1], &e, sizeof e) != static_cast<ssize_t>(sizeof e)) _exit(4);
      } catch (...) {
        _exit(2);
      }
      ::kill(::getpid(), SIGKILL);
      _exit(3);
    }
    ::close(fds[1]);
    Expect e;
    const bool noted = ::read(fds[0], &e, sizeof e) == static_cast<ssize_t>(sizeof e);
    ::close(fds[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself, status " << status;
    EXPECT_TRUE(noted) << "the child did not reach its moment";
    OpenStores();
    return e;
  }

  void CheckLaunch(const Expect& e) {
    Boot();
    if (e.coins >= 0) {
      EXPECT_EQ(Coins(), e.coins);
    }
    if (e.dollarCents >= 0) {
      EXPECT_EQ(DollarCents(), e.dollarCents);
    }
    if (e.dollarFinish >= 0) {
      EXPECT_EQ(DollarFinish(), e.dollarFinish);
    }
    if (e.claims >= 0) {
      EXPECT_EQ(Claims(), e.claims);
    }
    if (e.lives >= 0) {
      EXPECT_EQ(Lives(), e.lives);
    }
    if (e.losses >= 0) {
      EXPECT_EQ(LevelProgress::LoseLevelCount(), e.losses);
    }
  }
};

const KillCase kCases[] = {
    {"between the dollar video's reward and the dollars landing",
     [](KillWorld& w) {
       w.Boot();
       SetCashOutSource([] { return true; });
       w.OpenLevel(w.Winnable());
       data::GameData::Instance().stageDataDictionary.at("3")->SetDollarFinish(0);
       const int cents = w.DollarCents();
       w.TapAndSettle();
       if (w.TopPopup() != "DollarPopup") _exit(5);
       if (!w.host().ClickPath("GameCanvas/DollarPopup/Panel/AdsButton")) _exit(6);
       w.host().StepSeconds(16.2);  // the video has paid; the dollars are in the air
       if (w.DollarFinish() != 1 || w.TopPopup() == "WinPopup") _exit(7);
       Expect e;
       e.dollarCents = cents + 1000;
       e.dollarFinish = 1;
       return e;
     }},
    {"with the sign-in day's coin popup open",
     [](KillWorld& w) {
       w.Boot();
       const int coins = w.Coins();
       if (!w.Press("LevelCanvas/SignInButton") || !w.Press("LevelCanvas/SignInPopup/Panel/Day1")) _exit(5);
       if (!w.Find("LevelCanvas/CoinPopup") || w.Claims() != 1) _exit(6);
       Expect e;
       e.coins = coins + 50;
       e.claims = 1;
       return e;
     }},
    {"with the win popup open",
     [](KillWorld& w) {
       w.Boot();
       w.OpenLevel(w.Winnable());
       const int coins = w.Coins(), lives = w.Lives();
       w.TapAndSettle();
       engine::Node* popup = w.Find("GameCanvas/WinPopup");
       if (!popup) _exit(5);
       Expect e;
       e.coins = coins + popup->GetComponent<WinPopup>()->coinCount;
       e.lives = lives;
       return e;
     }},
    {"with the lose popup open",
     [](KillWorld& w) {
       w.Boot();
       w.OpenLevel(w.Losable());
       const int lives = w.Lives(), losses = LevelProgress::LoseLevelCount();
       w.TapAndSettle();
       if (w.TopPopup() != "LosePopup") _exit(5);
       Expect e;
       e.lives = lives - 1;
       e.losses = losses;
       return e;
     }},
};

class EndOfPlayKill : public KillWorld {};

TEST_F(EndOfPlayKill, TheNextLaunchHoldsWhatThePlayerWasShown) {
  for (const KillCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const Expect e = KillAt(c);
    CheckLaunch(e);
    // A second launch settles nothing more: a level left unfinished costs one life, once.
    CloseAll();
    OpenStores();
    CheckLaunch(e);
    CloseAll();
    OpenStores();
  }
}

}  // namespace
}  // namespace jollop::progress
