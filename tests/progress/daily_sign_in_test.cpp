// The daily sign-in's rules on the "daily_reward" claim timer, on real preferences and
// tables, with the claim clock in the test's hands.
#include "progress/signin/daily_sign_in.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "data/data_fixture.h"

namespace jollop::progress {
namespace {

constexpr int kDay = 86400;
constexpr int kT = 1'700'000'000;

struct Step {
  int at;             // seconds after kT
  int press;          // day button pressed, 0 = only open
  int claimedDays;    // state on opening
  int claimableSlot;
  bool claimed;       // the press's outcome
  int day;
  std::optional<int> coins;
};

class SignIn : public jollop::testing::DataWorld {
 protected:
  void SetUp() override {
    DataWorld::SetUp();
    auto tables = jollop::testing::SmallTables();
    tables[4] = "0\t1\t50\n1\t2\t100\n2\t3\t150\n3\t4\t200\n4\t5\t250\n5\t6\t300\n";  // no row for day 7
    UseTables(tables);
    Launch();
  }
  void TearDown() override {
    server::ClaimTimerHelper::ResetInstance();
    DataWorld::TearDown();
  }
  // A new launch: tables, timers and the sign-in rebuilt on the stored values.
  void Launch() {
    Start();
    server::ClaimTimerHelper::ResetInstance();
    server::ClaimTimerHelper::Instance().SetClock([this] { return now; });
    server::ClaimTimerHelper::Instance().Init();
    signIn.reset();
    auto found = DailySignIn::FromHelper(7);
    ASSERT_TRUE(found.has_value());
    signIn.emplace(*found);
  }
  // Opens the sign-in at each step's time and presses its day button.
  void Play(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      SCOPED_TRACE("at +" + std::to_string(s.at) + " press " + std::to_string(s.press));
      now = kT + s.at;
      const DailySignIn::State state = signIn->Open();
      EXPECT_EQ(state.claimedDays, s.claimedDays);
      EXPECT_EQ(state.claimableSlot, s.claimableSlot);
      if (s.press == 0) continue;
      const DailySignIn::ClaimResult r = signIn->ClaimDay(s.press);
      EXPECT_EQ(r.claimed, s.claimed);
      if (!r.claimed) continue;
      EXPECT_EQ(r.day, s.day);
      EXPECT_EQ(r.coins, s.coins);
    }
  }
  int Claims() const { return prefs->GetInt("daily_reward_trigger_times"); }

  int now = kT;
  std::optional<DailySignIn> signIn;
};

TEST_F(SignIn, StreakGrowsOncePerPeriodAndAMissedPeriodStartsAgain) {
  Play({
      {0, 1, 0, 0, true, 1, 50},                      // first opening: day 1 pays row "0"
      {3600, 2, 1, -1, false, 0, {}},                 // twice in one period: refused
      {kDay, 2, 1, 1, true, 2, 100},                  // next period: day 2
      {2 * kDay + 100, 3, 2, 2, true, 3, 150},
      {3 * kDay + 7200, 4, 3, 3, true, 4, 200},    // between one and two periods later: kept
      {3 * kDay + 7200 + 2 * kDay + 1, 0, 0, 0, false, 0, {}},  // more than two periods: reset
  });
  EXPECT_EQ(Claims(), 4);
  EXPECT_EQ(prefs->GetInt("daily_reward_continue_periods"), 0);
}

TEST_F(SignIn, ClockTurnedBackPaysNothingExtra) {
  Play({
      {0, 1, 0, 0, true, 1, 50},
      {-3600, 2, 1, -1, false, 0, {}},        // before the last claim
      {-30 * kDay, 2, 1, -1, false, 0, {}},   // far before it
      {kDay - 1, 2, 1, -1, false, 0, {}},     // back to the true time: still the same period
      {kDay, 2, 1, 1, true, 2, 100},
  });
  EXPECT_EQ(Claims(), 2);
  EXPECT_TRUE(log.lines.end() != std::find_if(log.lines.begin(), log.lines.end(), [](const std::string& l) {
    return l.find("clock is behind the last claim") != std::string::npos;
  }));
}

TEST_F(SignIn, StateSurvivesARestartAndAFullStreakStartsAtDayOne) {
  for (int day = 1; day <= 3; ++day) {
    now = kT + (day - 1) * kDay;
    signIn->Open();
    ASSERT_TRUE(signIn->ClaimDay(day).claimed);
  }
  OpenStores();
  now = kT + 3 * kDay;
  Launch();
  EXPECT_EQ(signIn->Open().claimedDays, 3);
  for (int day = 4; day <= 7; ++day) {
    now = kT + (day - 1) * kDay;
    ASSERT_EQ(signIn->Open().claimableSlot, day - 1);
    const auto r = signIn->ClaimDay(day);
    EXPECT_TRUE(r.pays);
    // The table has no row for day 7: the reward opens without an amount.
    EXPECT_EQ(r.coins.has_value(), day < 7);
  }
  now = kT + 6 * kDay + 60;
  EXPECT_EQ(signIn->Open().claimedDays, 7);  // all covered, nothing claimable
  now = kT + 7 * kDay;
  const auto state = signIn->Open();
  EXPECT_EQ(state.claimedDays, 0);
  EXPECT_EQ(state.claimableSlot, 0);
  const auto r = signIn->ClaimDay(1);
  EXPECT_EQ(r.day, 1);
  EXPECT_EQ(r.coins, 50);
}

TEST_F(SignIn, ADayPaidButNotClaimedWhenTheGameEndedIsClaimedAsOfItsPaymentOnce) {
  // Day 1 at kT, then day 2 paid at kT + 1 day and the game killed before its claim.
  signIn->Open();
  ASSERT_TRUE(signIn->ClaimDay(1).claimed);
  now = kT + kDay;
  signIn->Open();
  data::Profile& profile = data::GameData::Instance().MainProfile();
  profile.SetCoin(profile.Coin() + 100, signIn->OfferId(now));
  const int coins = profile.Coin();
  struct Case {
    const char* name;
    int launchAt;  // after the payment
    int claimedDays, claimableSlot;
  };
  // As if claimed at the payment: day 3 is due a period after it, not a period after the
  // launch; a launch more than two periods on finds the streak broken, as always.
  const Case cases[] = {
      {"the same period", 600, 2, -1},
      {"the next period", kDay + 600, 2, 2},
      {"three periods on", 3 * kDay, 0, 0},
  };
  const std::string saved = ReadSave("Profile_1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each launch starts from the moment of the kill.
    prefs->SetInts({{"daily_reward_time_stamp", kT}, {"daily_reward_continue_periods", 1},
                    {"daily_reward_trigger_times", 1}});
    ASSERT_TRUE(files->WriteAllText(SaveFile("Profile_1"), saved));
    OpenStores();
    now = kT + kDay + c.launchAt;
    Launch();
    const DailySignIn::State state = signIn->Open();
    EXPECT_EQ(state.claimedDays, c.claimedDays);
    EXPECT_EQ(state.claimableSlot, c.claimableSlot);
    EXPECT_EQ(Claims(), 2) << "the paid day is claimed once";
    EXPECT_EQ(prefs->GetInt("daily_reward_time_stamp"), kT + kDay);
    EXPECT_EQ(data::GameData::Instance().MainProfile().Coin(), coins) << "and not paid again";
  }
}

TEST_F(SignIn, PressingAnotherDayStillClaimsButPaysNothing) {
  signIn->Open();
  const auto r = signIn->ClaimDay(3);
  EXPECT_TRUE(r.claimed);
  EXPECT_EQ(r.day, 1);
  EXPECT_FALSE(r.pays);
  EXPECT_FALSE(r.coins.has_value());
  EXPECT_EQ(Claims(), 1);
}

TEST_F(SignIn, MissingTimerIsLoggedAndGivesNoSignIn) {
  auto tables = jollop::testing::SmallTables();
  tables[0] = "1\tweekly\t604800\t1\n";
  UseTables(tables);
  Start();
  server::ClaimTimerHelper::ResetInstance();
  server::ClaimTimerHelper::Instance().Init();
  EXPECT_FALSE(DailySignIn::FromHelper(7).has_value());
  EXPECT_EQ(log.lines.back(), "error: daily sign-in: the claim timer table has no \"daily_reward\" timer");
}

}  // namespace
}  // namespace jollop::progress
