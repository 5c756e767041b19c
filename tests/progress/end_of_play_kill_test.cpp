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
#include <filesystem>
#include <functional>

#include "data/saves/stage_data.h"
#include "level_screen_world.h"
#include "progress/end_level/end_game_popup.h"
#include "progress/game/cash_out_switch.h"
#include "progress/models/level_progress.h"
#include "server/claim_timer_helper.h"
#include "server/earnings_queue.h"
#include "server/time_manager.h"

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


// Forwards to the real stores and kills the process right after the `killAfter`-th write
// that reached them (a write of several values in one step counts once): the game ends in
// each gap between two durable steps in turn.
class WriteCountdown {
 public:
  explicit WriteCountdown(int killAfter) : left_(killAfter) {}
  void Wrote() {
    if (--left_ == 0) ::kill(::getpid(), SIGKILL);
  }

 private:
  int left_;
};

class CountingFiles final : public platform::FileStore {
 public:
  CountingFiles(platform::FileStore& inner, WriteCountdown& countdown) : inner_(inner), countdown_(countdown) {}
  std::string DataPath() const override { return inner_.DataPath(); }
  bool DirectoryExists(std::string_view p) override { return inner_.DirectoryExists(p); }
  bool CreateDirectory(std::string_view p) override { return inner_.CreateDirectory(p); }
  bool FileExists(std::string_view p) override { return inner_.FileExists(p); }
  std::optional<std::string> ReadAllText(std::string_view p) override { return inner_.ReadAllText(p); }
  ReadResult Read(std::string_view p) override { return inner_.Read(p); }
  bool PathExists(std::string_view p) override { return inner_.PathExists(p); }
  bool WriteAllText(std::string_view p, std::string_view content) override { return Count(inner_.WriteAllText(p, content)); }
  bool DeleteFile(std::string_view p) override { return Count(inner_.DeleteFile(p)); }
  bool MoveFile(std::string_view from, std::string_view to) override { return Count(inner_.MoveFile(from, to)); }

 private:
  bool Count(bool done) {
    if (done) countdown_.Wrote();
    return done;
  }
  platform::FileStore& inner_;
  WriteCountdown& countdown_;
};

class CountingPrefs final : public platform::Preferences {
 public:
  CountingPrefs(platform::Preferences& inner, WriteCountdown& countdown) : inner_(inner), countdown_(countdown) {}
  int GetInt(std::string_view key, int fallback) override { return inner_.GetInt(key, fallback); }
  std::string GetString(std::string_view key, std::string_view fallback) override { return inner_.GetString(key, fallback); }
  bool HasKey(std::string_view key) override { return inner_.HasKey(key); }
  void SetInt(std::string_view key, int value) override { inner_.SetInt(key, value), countdown_.Wrote(); }
  void SetInts(const IntValues& values) override { inner_.SetInts(values), countdown_.Wrote(); }
  void SetString(std::string_view key, std::string_view value) override { inner_.SetString(key, value), countdown_.Wrote(); }
  void DeleteKey(std::string_view key) override { inner_.DeleteKey(key), countdown_.Wrote(); }
  void DeleteAll() override { inner_.DeleteAll(), countdown_.Wrote(); }

 private:
  platform::Preferences& inner_;
  WriteCountdown& countdown_;
};

// An offer the player takes: `reach` plays a booted game to the moment before the offer is
// taken and returns what the balance is then (in coins or cents); `take` takes it (pressing
// what the player presses) and lets it run to its end (false when a press missed); `paid` reads the balance
// and `queued` the amount waiting for the server; `flagged`
// whether the offer is stored as taken; `open` whether a launched game offers it again (and
// leaves it ready for `take`).
struct Offer {
  const char* name;
  int amount;
  std::function<int(class KillWorld&)> reach;
  std::function<bool(KillWorld&)> take;
  std::function<int(KillWorld&)> paid;
  std::function<int(KillWorld&)> queued;  // what the server is to credit for it
  std::function<bool(KillWorld&)> flagged;
  std::function<bool(KillWorld&)> open;
};

class KillWorld : public testing::LevelScreenWorld {
 public:
  board::Level Winnable() { return OneColourLevel(6, 6, 5, {ScoreGoal(100)}); }
  board::Level Losable() { return OneColourLevel(4, 4, 1, {CollectGoal(board::BlockType::Block2, 50)}); }
  int DollarCents() { return static_cast<int>(std::lround(profile().Dollar() * 100)); }
  int DollarFinish() { return data::GameData::Instance().stageDataDictionary.at("3")->DollarFinish(); }
  int Claims() { return prefs->GetInt("daily_reward_trigger_times"); }
  int StreakDays() { return prefs->GetInt("daily_reward_continue_periods"); }
  int Dynamites() { return prefs->GetInt("num_boosters_2"); }
  void SetDynamites(int count) { prefs->SetInt("num_boosters_2", count); }
  void SetCoinsTo(int coins) { profile().SetCoin(coins); }
  using LevelScreenWorld::Boot;
  using LevelScreenWorld::Coins;
  using LevelScreenWorld::Find;
  using LevelScreenWorld::Lives;
  using LevelScreenWorld::OpenLevel;
  using LevelScreenWorld::Press;
  using LevelScreenWorld::TapAndSettle;
  using LevelScreenWorld::TopPopup;
  using LevelScreenWorld::Watch;
  engine::HeadlessHost& host() { return h(); }

 protected:
  void CloseAll() {
    headless.reset();
    platform::SetCurrent({});
    files.reset();
    prefs.reset();
  }

  // What a forked child sent its parent, and how it ended.
  template <typename T>
  struct ChildRun {
    T value{};
    bool noted = false;
    int status = 0;
  };

  // Runs `play(note)` in a forked child on the stores of the data folder; `play` sends one
  // value to the parent with `note` and ends the child as its case needs (returning ends it
  // with status 0, a throw with 2). The parent opens the stores again once the child ended.
  template <typename T, typename Play>
  ChildRun<T> RunChild(Play play) {
    CloseAll();
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(fds[0]);
      const auto note = [&fds](const T& value) {
        if (::write(fds[1], &value, sizeof value) != static_cast<ssize_t>(sizeof value)) _exit(4);
      };
      try {
        OpenStores();
        play(note);
      } catch (...) {
        _exit(2);
      }
      _exit(0);
    }
    ::close(fds[1]);
    ChildRun<T> run;
    run.noted = ::read(fds[0], &run.value, sizeof run.value) == static_cast<ssize_t>(sizeof run.value);
    ::close(fds[0]);
    EXPECT_EQ(::waitpid(child, &run.status, 0), child);
    OpenStores();
    return run;
  }

  // Runs `c` in a child that kills itself at the moment; returns what it expected.
  Expect KillAt(const KillCase& c) {
    const auto run = RunChild<Expect>([&](const auto& note) {
      note(c.playTo(*this));
      ::kill(::getpid(), SIGKILL);
      _exit(3);
    });
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL)
        << "the child ended by itself, status " << run.status;
    EXPECT_TRUE(run.noted) << "the child did not reach its moment";
    return run.value;
  }

  // Forks a game that reaches the offer, then takes it and is killed after the
  // `killAfter`-th durable write from then on. Returns the balance before the offer, and
  // sets `finished` when the offer ran to its end before that write came.
  int TakeAndKill(const Offer& offer, int killAfter, bool& finished) {
    const auto run = RunChild<int>([&](const auto& note) {
      note(offer.reach(*this));
      WriteCountdown countdown(killAfter);
      CountingFiles countingFiles(*files, countdown);
      CountingPrefs countingPrefs(*prefs, countdown);
      platform::Services s = platform::Current();
      s.files = &countingFiles;
      s.prefs = &countingPrefs;
      platform::SetCurrent(s);
      if (!offer.take(*this)) _exit(6);
      // Returning: the offer ran to its end before that write.
    });
    finished = WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
    EXPECT_TRUE(finished || (WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL))
        << "the child failed, status " << run.status;
    EXPECT_TRUE(run.noted) << "the child did not reach the offer";
    return run.noted ? run.value : -1;
  }

  // A new data folder for the next game.
  void ClearData() {
    CloseAll();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path(), ec)) std::filesystem::remove_all(entry, ec);
    OpenStores();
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

const Offer kOffers[] = {
    {"the level's dollar reward", 1000,
     [](KillWorld& w) {
       w.Boot();
       SetCashOutSource([] { return true; });
       w.OpenLevel(w.Winnable());
       data::GameData::Instance().stageDataDictionary.at("3")->SetDollarFinish(0);
       w.TapAndSettle();
       if (w.TopPopup() != "DollarPopup") _exit(5);
       return w.DollarCents();
     },
     [](KillWorld& w) {
       if (!w.Watch("GameCanvas/DollarPopup/Panel/AdsButton")) return false;
       w.host().StepSeconds(2);  // the dollars land and the win popup opens
       return true;
     },
     [](KillWorld& w) { return w.DollarCents(); },
     [](KillWorld&) { return static_cast<int>(std::lround(server::EarningsQueue::Instance().PendingDollars() * 100)); },
     [](KillWorld& w) { return w.DollarFinish() == 1; },
     [](KillWorld& w) {
       SetCashOutSource([] { return true; });
       w.OpenLevel(w.Winnable());
       w.TapAndSettle();
       return w.TopPopup() == "DollarPopup";
     }},
    {"the sign-in day's coins", 50,
     [](KillWorld& w) {
       w.Boot();
       return w.Coins();
     },
     [](KillWorld& w) {
       if (!w.Press("LevelCanvas/SignInButton") || !w.Press("LevelCanvas/SignInPopup/Panel/Day1")) return false;
       if (!w.Press("LevelCanvas/CoinPopup/Panel/DeclineButton")) return false;
       w.host().StepSeconds(2);
       return true;
     },
     [](KillWorld& w) { return w.Coins(); },
     [](KillWorld&) { return server::EarningsQueue::Instance().PendingCoins(); },
     [](KillWorld& w) {
       // The day is covered and the streak counts it, all in one.
       const bool claimed = w.Claims() == 1;
       EXPECT_EQ(claimed, w.StreakDays() == 1) << "a claim stored in part";
       return claimed;
     },
     [](KillWorld& w) {
       // The launch after the kill comes a minute later.
       server::ClaimTimerHelper::Instance().SetClock([] { return server::TimeManager::SystemTimeStamp() + 60; });
       if (!w.Press("LevelCanvas/SignInButton")) return false;
       const bool due = w.Find("LevelCanvas/SignInPopup/Panel/Day1/Claim") &&
                        w.Find("LevelCanvas/SignInPopup/Panel/Day1/Claim")->activeInHierarchy();
       w.Press("LevelCanvas/SignInPopup/Panel/CloseButton");
       w.host().StepSeconds(1);  // the popup closes
       return due;
     }},
    {"a dynamite bought with coins", -150,
     [](KillWorld& w) {
       w.Boot();
       w.SetDynamites(0);
       w.OpenLevel(w.Winnable());
       w.SetCoinsTo(157);
       return w.Coins();
     },
     [](KillWorld& w) {
       if (!w.Press("GameCanvas/Hud/BoosterBar/Booster2")) return false;
       w.host().StepSeconds(0.4);
       if (w.TopPopup() != "BuyBoostersPopup") return false;
       w.host().ClickPath("GameCanvas/BuyBoostersPopup/Panel/BuyButton");
       w.host().StepSeconds(0.6);
       return true;
     },
     [](KillWorld& w) { return w.Coins(); },
     [](KillWorld&) { return server::EarningsQueue::Instance().PendingCoins(); },
     [](KillWorld& w) { return w.Dynamites() == 1; },
     [](KillWorld& w) {
       w.OpenLevel(w.Winnable());
       return w.Dynamites() == 0;
     }},
};

class EndOfPlayKill : public KillWorld {};

TEST_F(EndOfPlayKill, AnOfferKilledAfterAnyOfItsWritesIsPaidOnce) {
  for (const Offer& offer : kOffers) {
    SCOPED_TRACE(offer.name);
    bool finished = false;
    int kills = 0;
    for (int killAfter = 1; !finished && killAfter <= 40; ++killAfter) {
      SCOPED_TRACE("killed after write " + std::to_string(killAfter));
      ClearData();
      const int before = TakeAndKill(offer, killAfter, finished);
      if (!finished) ++kills;
      Boot();
      // Paid and marked taken, or neither and offered again. (A payment whose mark the kill
      // cut off is marked by the game: at start-up, or when the offer's screen opens.)
      const bool open = offer.open(*this);
      const bool flagged = offer.flagged(*this);
      EXPECT_NE(open, flagged);
      EXPECT_EQ(offer.paid(*this), flagged ? before + offer.amount : before);
      if (open) {
        EXPECT_TRUE(offer.take(*this));
        EXPECT_TRUE(offer.flagged(*this));
        EXPECT_EQ(offer.paid(*this), before + offer.amount);
      }
      // A launch after that pays nothing more and offers nothing.
      CloseAll();
      OpenStores();
      Boot();
      EXPECT_EQ(offer.paid(*this), before + offer.amount);
      EXPECT_EQ(offer.queued(*this), offer.amount) << "the server is to credit it once";
      EXPECT_TRUE(offer.flagged(*this));
      EXPECT_FALSE(offer.open(*this));
    }
    EXPECT_TRUE(finished) << "the offer did not end within 40 writes";
    EXPECT_GE(kills, 3) << "the kills missed the offer's writes";
  }
}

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
