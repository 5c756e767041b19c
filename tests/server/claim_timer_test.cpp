/*
 * Checks when a repeating reward timer becomes ready, how its streak and claim counters move, and
 * that its state survives in the preferences. Time is a plain integer in the fixture, read through
 * an injected clock, so a test moves time by assigning it. Start and Init must come before a timer
 * is looked up; after that Refresh updates readiness and breaks an old streak, while Claim stores
 * the time and raises the counters.
 */
#include "server/claim_timer_helper.h"

#include <gtest/gtest.h>

#include <limits>

#include "data/data_fixture.h"

namespace jollop::server {
namespace {

constexpr int kDay = 86400;
// Leaves room in an int for the latest time used here, two days and a second later.
constexpr int kT = 1'700'000'000;

class ClaimTimers : public jollop::testing::DataWorld {
 protected:
  void SetUp() override {
    DataWorld::SetUp();
    // The helper is shared between tests, and a reset drops its clock, so the clock is set
    // afterwards.
    ClaimTimerHelper::ResetInstance();
    ClaimTimerHelper::Instance().SetClock([this] { return now; });
  }
  void TearDown() override {
    // The clock captures this fixture, so the helper must let go of it before the fixture is
    // destroyed.
    ClaimTimerHelper::ResetInstance();
    DataWorld::TearDown();
  }
  ClaimTimerObject& Daily() {
    Start();
    ClaimTimerHelper::Instance().Init();
    ClaimTimerObject* timer = ClaimTimerHelper::Instance().GetClaimTimer("daily_reward");
    EXPECT_NE(timer, nullptr);
    return *timer;
  }
  int now = kT;
};

TEST_F(ClaimTimers, StartAvailableTimerIsReadyOnFirstLaunch) {
  ClaimTimerObject& daily = Daily();
  EXPECT_FALSE(daily.IsReady());  // until refreshed
  // The first stamp is set one period back, so a whole period has already passed at launch and the
  // first refresh finds the timer ready.
  EXPECT_EQ(prefs->GetInt("daily_reward_time_stamp"), kT - kDay);
  EXPECT_TRUE(prefs->HasKey("daily_reward_continue_periods"));
  EXPECT_TRUE(prefs->HasKey("daily_reward_trigger_times"));
  daily.Refresh();
  EXPECT_TRUE(daily.IsReady());
  EXPECT_EQ(daily.ContinuePeriods(), 0);
  EXPECT_EQ(ClaimTimerHelper::Instance().GetClaimTimer("weekly"), nullptr);
}

TEST_F(ClaimTimers, TimerWithoutStartAvailableWaitsOnePeriod) {
  auto tables = jollop::testing::SmallTables();
  // The columns end with the period in seconds and the start-available flag. The third row repeats
  // a name, so it is skipped with a warning and the first row's 86400 stands.
  tables[0] = "1\tdaily_reward\t86400\t1\n2\tchest\t3600\t0\n3\tdaily_reward\t60\t0\n";
  UseTables(tables);
  log.lines.clear();
  Start();
  ClaimTimerHelper::Instance().Init();
  EXPECT_EQ(log.lines, std::vector<std::string>{"warning: Timer已经被添加，类型：daily_reward"});
  EXPECT_EQ(ClaimTimerHelper::Instance().GetClaimTimer("daily_reward")->period, kDay);
  ClaimTimerObject& chest = *ClaimTimerHelper::Instance().GetClaimTimer("chest");
  chest.Refresh();
  EXPECT_FALSE(chest.IsReady());
  now += 3600;
  chest.Refresh();
  EXPECT_TRUE(chest.IsReady());
}

TEST_F(ClaimTimers, StreakIsKeptUpToTwoPeriodsAndBrokenAfter) {
  struct Case { int after; bool ready; int continuePeriods; };
  // With the claim at T, 86399 seconds is too early and 86400 is ready. The streak still holds at
  // 172800 and breaks at 172801. A clock set back by 5 seconds counts as ready and keeps the
  // streak.
  const Case cases[] = {
      {kDay - 1, false, 1}, {kDay, true, 1}, {2 * kDay, true, 1}, {2 * kDay + 1, true, 0}, {-5, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    // Clearing the preferences makes each case a first launch, without the stamp and streak of the
    // case before.
    prefs->DeleteAll();
    now = kT;
    ClaimTimerObject& daily = Daily();
    daily.Refresh();
    daily.Claim();  // claimed at T: streak 1
    ASSERT_EQ(daily.ContinuePeriods(), 1);
    now = kT + c.after;
    daily.Refresh();
    EXPECT_EQ(daily.IsReady(), c.ready);
    EXPECT_EQ(daily.ContinuePeriods(), c.continuePeriods);
    // A broken streak is stored by the refresh itself, without waiting for the next claim.
    EXPECT_EQ(prefs->GetInt("daily_reward_continue_periods"), c.continuePeriods);
  }
}

TEST_F(ClaimTimers, StoredCountersAtTheLimitStayThereOnAClaim) {
  // Stored before Daily, because the timer takes its counters from the preferences at Init. One
  // more claim would overflow them.
  prefs->SetInt("daily_reward_continue_periods", std::numeric_limits<int>::max());
  prefs->SetInt("daily_reward_trigger_times", std::numeric_limits<int>::max());
  ClaimTimerObject& daily = Daily();
  daily.Claim(true);
  EXPECT_EQ(daily.ContinuePeriods(), std::numeric_limits<int>::max());
  EXPECT_EQ(prefs->GetInt("daily_reward_trigger_times"), std::numeric_limits<int>::max());
}

TEST_F(ClaimTimers, ClaimCountsOnlyWhenReadyUnlessForced) {
  ClaimTimerObject& daily = Daily();
  daily.Refresh();
  daily.Claim();
  EXPECT_EQ(prefs->GetInt("daily_reward_time_stamp"), kT);
  EXPECT_EQ(daily.lastTimeStamp, kT);
  EXPECT_TRUE(daily.IsReady());  // unchanged until the next refresh
  daily.Refresh();
  EXPECT_FALSE(daily.IsReady());
  // Not ready, so this claim changes nothing and the trigger count stays at 1.
  daily.Claim();
  EXPECT_EQ(daily.TriggerTimes(), 1);
  now += 10;
  daily.Claim(true);
  EXPECT_EQ(daily.ContinuePeriods(), 2);
  EXPECT_EQ(daily.TriggerTimes(), 2);
  EXPECT_EQ(prefs->GetInt("daily_reward_trigger_times"), 2);
  EXPECT_EQ(prefs->GetInt("daily_reward_time_stamp"), kT + 10);
}

TEST_F(ClaimTimers, StateSurvivesARestart) {
  {
    // The inner scope ends this reference before the helper that owns the timer is reset.
    ClaimTimerObject& daily = Daily();
    daily.Refresh();
    daily.Claim();
  }
  OpenStores();
  ClaimTimerHelper::ResetInstance();
  ClaimTimerHelper::Instance().SetClock([this] { return now; });
  // One day and 5 seconds after the claim lies between one and two periods, so the timer is ready
  // and the streak goes from 1 to 2.
  now = kT + kDay + 5;
  ClaimTimerObject& daily = Daily();
  EXPECT_EQ(daily.lastTimeStamp, kT);
  EXPECT_EQ(daily.ContinuePeriods(), 1);
  daily.Refresh();
  EXPECT_TRUE(daily.IsReady());
  daily.Claim();
  EXPECT_EQ(daily.ContinuePeriods(), 2);
}

}  // namespace
}  // namespace jollop::server
