#include "progress/models/lives_system.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "engine/headless_host.h"
#include "engine/core/node.h"
#include "platform/desktop/sqlite_preferences.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/test_temp_dir.h"
#include "server/scripted_web_client.h"
#include "server/time_manager.h"

namespace jollop::progress {
namespace {

using namespace std::chrono_literals;

// 2026-01-01 00:00:00 UTC.
const Instant kNewYear = Instant(std::chrono::seconds(1'767'225'600));
// The same instant as ticks since 0001-01-01 and as a local-time code.
constexpr std::int64_t kNewYearTicks = 639'028'224'000'000'000LL;
constexpr std::int64_t kNewYearLocalCode = -8'584'343'812'854'775'808LL;

class FakeClock final : public DeviceClock {
 public:
  Instant Now() const override { return now; }
  std::chrono::seconds UtcOffset(Instant) const override { return offset; }
  Instant now = kNewYear;
  std::chrono::seconds offset = 0s;
};

class QuietLog final : public platform::LogSink {
 public:
  void Write(platform::LogLevel level, std::string_view) override {
    if (level == platform::LogLevel::Warning) ++warnings;
  }
  int warnings = 0;
};

// ---------------------------------------------------------------------------------------
// The stored date-time code.

TEST(LivesDateTimeCode, EncodesUtcTicksWithTheLocalBit) {
  EXPECT_EQ(EncodeDateTimeCode(kNewYear), kNewYearLocalCode);
  EXPECT_EQ(static_cast<std::uint64_t>(kNewYearLocalCode) & 0x3FFF'FFFF'FFFF'FFFFULL,
            static_cast<std::uint64_t>(kNewYearTicks));

  FakeClock clock;
  for (auto offset : {0s, 7200s, -18000s}) {
    clock.offset = offset;
    const Instant t = kNewYear + Ticks(1'234'567);  // sub-second precision survives
    EXPECT_EQ(DecodeDateTimeCode(EncodeDateTimeCode(t), clock), t) << offset.count();
  }
}

TEST(LivesDateTimeCode, ReadsUtcAndWallClockCodes) {
  FakeClock clock;
  clock.offset = 2h;
  // Bit 62: a UTC time.
  EXPECT_EQ(DecodeDateTimeCode(kNewYearTicks | (1LL << 62), clock), kNewYear);
  // Neither bit: the device's wall clock, here two hours ahead of UTC.
  EXPECT_EQ(DecodeDateTimeCode(kNewYearTicks, clock), kNewYear - 2h);
}

TEST(LivesDateTimeCode, ParsesDecimalTextAndRejectsTheRest) {
  FakeClock clock;
  EXPECT_EQ(ParseDateTimeCode("-8584343812854775808", clock), kNewYear);
  EXPECT_EQ(ParseDateTimeCode("  -8584343812854775808\n", clock), kNewYear);
  EXPECT_EQ(ParseDateTimeCode("+5250714242427387904", clock), kNewYear);  // UTC code with a sign

  const char* bad[] = {
      "",
      "   ",
      "abc",
      "12abc",
      "1 2",
      "+-5",
      "--1",
      "99999999999999999999",   // beyond 64 bits
      "-9223372036854775809",   // below 64 bits
      "-1",                     // local bit with all tick bits set: out of range
      "4611686018427387903",    // UTC bit clear, ticks beyond 9999-12-31
      "8611686018427387903",    // UTC bit, ticks beyond 9999-12-31
      "0x10",
  };
  for (const char* text : bad) EXPECT_EQ(ParseDateTimeCode(text, clock), std::nullopt) << '"' << text << '"';
}

// ---------------------------------------------------------------------------------------
// The model.

class LivesSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = platform::Current();
    platform::Services services = saved_;
    services.prefs = &prefs_;
    platform::SetCurrent(services);
    platform::SetLogSink(&log_);
  }
  void TearDown() override {
    platform::SetLogSink(nullptr);
    platform::SetCurrent(saved_);
  }

  LivesSystem& Make(int maxLives = 5, int timeToNextLife = 1800) {
    lives_.emplace(LivesConfig{maxLives, timeToNextLife}, &clock_);
    return *lives_;
  }
  void StoreDue(Instant due) { prefs_.SetString("next_life_time", std::to_string(EncodeDateTimeCode(due))); }
  std::optional<Instant> StoredDue() { return ParseDateTimeCode(prefs_.GetString("next_life_time"), clock_); }
  int StoredLives() { return prefs_.GetInt("num_lives", -1); }

  // Records what the subscribers are told, as short strings.
  std::vector<std::string> events_;
  LivesSystem::SubscriptionId Record(LivesSystem& lives, const std::string& tag = "") {
    return lives.Subscribe(
        [this, tag](LivesSystem::TimeSpan span, int n) {
          events_.push_back(tag + "update " + std::to_string(span.count()) + " " + std::to_string(n));
        },
        [this, tag](int n) { events_.push_back(tag + "finish " + std::to_string(n)); });
  }

  jollop::testing::TempDir dir_;
  platform::desktop::SqlitePreferences prefs_{dir_ / "prefs.sqlite"};
  FakeClock clock_;
  QuietLog log_;
  std::optional<LivesSystem> lives_;
  platform::Services saved_;
};

TEST_F(LivesSystemTest, ResumeCreditsLivesEarnedWhileAway) {
  const struct {
    int lives;
    std::chrono::seconds dueFromNow;  // negative: in the past
    int expectedLives;
    bool countdown;
    int countdownSeconds;
  } cases[] = {
      {2, -4000s, 5, false, 0},      // 4000/1800 + 1 = 3 lives: full
      {1, -4000s, 4, true, 1400},    // 1800 - 4000 mod 1800
      {3, 90s, 3, true, 90},         // not due yet
      {4, 0s, 5, false, 0},          // due right now: one life
      {0, -1799s, 1, true, 1},       // just before the second life
      {0, -100'000'000s, 5, false, 0},  // years away: capped at the maximum
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dueFromNow.count());
    prefs_.SetInt("num_lives", c.lives);
    StoreDue(clock_.now + c.dueFromNow);
    LivesSystem& lives = Make();
    lives.CheckLives();
    EXPECT_EQ(StoredLives(), c.expectedLives);
    EXPECT_EQ(lives.runningCountdown(), c.countdown);
    if (c.countdown) {
      EXPECT_EQ(lives.timeSpan(), std::chrono::seconds(c.countdownSeconds));
      EXPECT_EQ(StoredDue(), clock_.now + std::chrono::seconds(c.countdownSeconds));
    }
  }
}

TEST_F(LivesSystemTest, ResumeDropsFractionsOfSeconds) {
  prefs_.SetInt("num_lives", 1);
  StoreDue(clock_.now + 90s + 900ms);
  LivesSystem& lives = Make();
  lives.CheckLives();
  EXPECT_EQ(lives.timeSpan(), 90s);

  StoreDue(clock_.now - 1799s - 900ms);  // 1799 whole seconds late
  lives.CheckLives();
  EXPECT_EQ(StoredLives(), 2);
  EXPECT_EQ(lives.timeSpan(), 1s);
}

TEST_F(LivesSystemTest, ResumeTellsFinishCallbacksAfterCrediting) {
  prefs_.SetInt("num_lives", 1);
  StoreDue(clock_.now - 4000s);
  LivesSystem& lives = Make();
  Record(lives);
  events_.clear();
  lives.CheckLives();
  // The countdown starts (update) before the finish callbacks hear the new stock.
  EXPECT_EQ(events_, (std::vector<std::string>{"update 1400 4", "finish 4"}));
}

TEST_F(LivesSystemTest, FullStockOrNoDueTimeLeavesTheModelIdle) {
  prefs_.SetInt("num_lives", 5);
  StoreDue(clock_.now - 4000s);
  LivesSystem& lives = Make();
  lives.Start();
  EXPECT_EQ(StoredLives(), 5);
  EXPECT_FALSE(lives.runningCountdown());

  prefs_.SetInt("num_lives", 2);
  prefs_.DeleteKey("next_life_time");
  lives.Start();
  EXPECT_EQ(StoredLives(), 2);
  EXPECT_FALSE(lives.runningCountdown());
  EXPECT_FALSE(prefs_.HasKey("next_life_time"));
}

TEST_F(LivesSystemTest, UnreadableDueTimeRestartsAFullCountdown) {
  const char* bad[] = {"garbage", "", "12:30", "99999999999999999999", "-1"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    prefs_.SetInt("num_lives", 2);
    prefs_.SetString("next_life_time", text);
    LivesSystem& lives = Make();
    const int warningsBefore = log_.warnings;
    lives.CheckLives();
    EXPECT_EQ(StoredLives(), 2);
    EXPECT_TRUE(lives.runningCountdown());
    EXPECT_EQ(lives.timeSpan(), 1800s);
    EXPECT_EQ(StoredDue(), clock_.now + 1800s);
    EXPECT_EQ(log_.warnings, warningsBefore + 1);
  }
  // A due time stored as an integer is just as unreadable.
  prefs_.SetInt("next_life_time", 42);
  Make().CheckLives();
  EXPECT_EQ(StoredDue(), clock_.now + 1800s);
}

TEST_F(LivesSystemTest, ClockGoingBackwardsResumesFromTheStoredDueTimeButNeverBeyondOnePeriod) {
  const struct {
    std::chrono::seconds back, expected;
  } cases[] = {{10min, 600s + 600s}, {1h, 1800s}, {24h, 1800s}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.back.count());
    prefs_.SetInt("num_lives", 3);
    LivesSystem& lives = Make();
    lives.StartCountdown(600);
    clock_.now -= c.back;
    lives.CheckLives();
    EXPECT_EQ(lives.timeSpan(), c.expected);
    EXPECT_EQ(StoredDue(), clock_.now + c.expected);
    EXPECT_EQ(StoredLives(), 3);
  }
}

TEST_F(LivesSystemTest, DaylightSavingChangeDoesNotMoveTheDueTime) {
  // The code holds an absolute instant, so a change of the local offset while the app is
  // away (a daylight-saving switch, a trip) neither adds nor removes an hour.
  prefs_.SetInt("num_lives", 3);
  clock_.offset = 1h;
  LivesSystem& lives = Make();
  lives.StartCountdown(1000);
  clock_.offset = 2h;
  clock_.now += 400s;
  lives.CheckLives();
  EXPECT_EQ(lives.timeSpan(), 600s);
  EXPECT_EQ(StoredLives(), 3);
}

TEST_F(LivesSystemTest, CountdownStepsOncePerSecondAndAddsALife) {
  prefs_.SetInt("num_lives", 3);
  LivesSystem& lives = Make();
  lives.StartCountdown(3);
  Record(lives);
  events_.clear();

  lives.Update(0.5f);
  EXPECT_TRUE(events_.empty());
  lives.Update(0.5f);  // one second gathered
  EXPECT_EQ(lives.timeSpan(), 2s);
  EXPECT_EQ(StoredDue(), clock_.now + 2s) << "the stored due time follows the remaining time";
  lives.Update(30.0f);  // a long frame still takes a single step
  EXPECT_EQ(lives.timeSpan(), 1s);
  EXPECT_EQ(lives.accTime(), 0.0f);
  EXPECT_EQ(events_, (std::vector<std::string>{"update 2 3", "update 1 3"}));

  events_.clear();
  lives.Update(1.0f);
  EXPECT_EQ(StoredLives(), 4);
  EXPECT_TRUE(lives.runningCountdown());
  EXPECT_EQ(lives.timeSpan(), 1800s);
  EXPECT_EQ(events_, (std::vector<std::string>{"update 0 3", "finish 3", "update 1800 4", "finish 4"}));
}

TEST_F(LivesSystemTest, LastLifeStopsTheCountdownAndTellsFinishTwice) {
  prefs_.SetInt("num_lives", 4);
  LivesSystem& lives = Make();
  lives.StartCountdown(1);
  Record(lives);
  events_.clear();
  lives.Update(1.0f);
  EXPECT_EQ(StoredLives(), 5);
  EXPECT_FALSE(lives.runningCountdown());
  EXPECT_EQ(events_, (std::vector<std::string>{"update 0 4", "finish 4", "finish 5", "finish 5"}));
  lives.Update(1.0f);  // idle now
  EXPECT_EQ(events_.size(), 4u);
}

TEST_F(LivesSystemTest, CountdownWithUnderASecondLeftStillEnds) {
  prefs_.SetInt("num_lives", 1);
  StoreDue(clock_.now + 400ms);
  LivesSystem& lives = Make();
  lives.CheckLives();
  ASSERT_TRUE(lives.runningCountdown());
  EXPECT_EQ(lives.timeSpan(), 0s);
  lives.Update(1.0f);
  EXPECT_EQ(StoredLives(), 2);
  EXPECT_EQ(lives.timeSpan(), 1800s);
  EXPECT_EQ(StoredDue(), clock_.now + 1800s);
}

TEST_F(LivesSystemTest, RemoveLifeStartsACountdownOnlyWhenNoneRuns) {
  prefs_.SetInt("num_lives", 5);
  LivesSystem& lives = Make();
  lives.Start();
  lives.RemoveLife();
  EXPECT_EQ(StoredLives(), 4);
  EXPECT_TRUE(lives.runningCountdown());
  EXPECT_EQ(lives.timeSpan(), 1800s);

  // Losing another life while regenerating does not delay the next one.
  for (int i = 0; i < 600; ++i) lives.Update(1.0f);
  clock_.now += 600s;
  const auto due = StoredDue();
  lives.RemoveLife();
  EXPECT_EQ(StoredLives(), 3);
  EXPECT_EQ(lives.timeSpan(), 1200s);
  EXPECT_EQ(StoredDue(), due);

  prefs_.SetInt("num_lives", 0);
  lives.RemoveLife();
  EXPECT_EQ(StoredLives(), 0);
  // A stored count at either end of the range does not wrap.
  prefs_.SetInt("num_lives", std::numeric_limits<int>::min());
  lives.RemoveLife();
  EXPECT_EQ(StoredLives(), 0);
  prefs_.SetInt("num_lives", std::numeric_limits<int>::max());
  lives.AddLife();
  EXPECT_EQ(StoredLives(), std::numeric_limits<int>::max());
}

TEST_F(LivesSystemTest, RefillFillsAndStops) {
  prefs_.SetInt("num_lives", 1);
  LivesSystem& lives = Make();
  lives.StartCountdown(100);
  Record(lives);
  events_.clear();
  lives.RefillLives();
  EXPECT_EQ(StoredLives(), 5);
  EXPECT_FALSE(lives.runningCountdown());
  EXPECT_EQ(events_, (std::vector<std::string>{"finish 5"}));
}

TEST_F(LivesSystemTest, SubscribeReportsTheCurrentState) {
  prefs_.SetInt("num_lives", 5);
  LivesSystem& lives = Make();
  Record(lives, "a:");
  EXPECT_EQ(events_, (std::vector<std::string>{"a:finish 5"}));

  events_.clear();
  prefs_.SetInt("num_lives", 2);
  lives.StartCountdown(59);
  events_.clear();
  const auto b = Record(lives, "b:");
  EXPECT_EQ(events_, (std::vector<std::string>{"a:update 59 2", "b:update 59 2"}));

  events_.clear();
  lives.Unsubscribe(b);
  lives.Update(1.0f);
  EXPECT_EQ(events_, (std::vector<std::string>{"a:update 58 2"}));

  // A finish-only subscriber below the maximum: the update callbacks are told again.
  events_.clear();
  lives.Subscribe(nullptr, [this](int n) { events_.push_back("c:finish " + std::to_string(n)); });
  EXPECT_EQ(events_, (std::vector<std::string>{"a:update 58 2"}));
}

TEST_F(LivesSystemTest, ASubscriberRemovedDuringANotificationIsNotCalled) {
  prefs_.SetInt("num_lives", 5);
  LivesSystem& lives = Make();
  LivesSystem::SubscriptionId second = 0;
  lives.Subscribe(nullptr, [&](int) {
    events_.push_back("first");
    lives.Unsubscribe(second);
  });
  second = lives.Subscribe(nullptr, [&](int) { events_.push_back("second"); });
  events_.clear();
  lives.RemoveLife();
  EXPECT_EQ(events_, (std::vector<std::string>{"first"}));
}

TEST_F(LivesSystemTest, QuittingDuringALevelCostsOneLifeAndPausingNothing) {
  prefs_.SetInt("num_lives", 5);
  LivesSystem& lives = Make();
  lives.Start();
  lives.OnApplicationPause(true);
  EXPECT_EQ(StoredLives(), 5);
  lives.OnApplicationQuit(/*levelOnScreen=*/true);
  EXPECT_EQ(StoredLives(), 4);
  lives.OnApplicationQuit(/*levelOnScreen=*/false);
  EXPECT_EQ(StoredLives(), 4);

  // Back from the background after an hour: the missing life has grown back.
  clock_.now += 3600s;
  lives.OnApplicationPause(false);
  EXPECT_EQ(StoredLives(), 5);
}

TEST_F(LivesSystemTest, RejectsANonPositiveRegenerationTime) {
  EXPECT_THROW(LivesSystem(LivesConfig{5, 0}, &clock_), std::invalid_argument);
  EXPECT_THROW(LivesSystem(LivesConfig{5, -3}, &clock_), std::invalid_argument);
}

TEST_F(LivesSystemTest, StateSurvivesARestartOfTheApp) {
  prefs_.SetInt("num_lives", 5);
  LivesSystem& first = Make();
  first.Start();
  first.RemoveLife();
  first.RemoveLife();  // 3 lives, the next one due in 30 minutes
  {
    // A new process opens the same store 45 minutes later.
    platform::desktop::SqlitePreferences reopened(dir_ / "prefs.sqlite");
    platform::Services services = platform::Current();
    services.prefs = &reopened;
    platform::SetCurrent(services);
    clock_.now += 45min;
    LivesSystem& lives = Make();
    lives.Start();
    EXPECT_EQ(reopened.GetInt("num_lives"), 4);
    EXPECT_EQ(lives.timeSpan(), 15min);
    services.prefs = &prefs_;
    platform::SetCurrent(services);
  }
}

TEST_F(LivesSystemTest, RunsAsAComponentOnTheFrameLoop) {
  prefs_.SetInt("num_lives", 2);
  StoreDue(clock_.now + 3s);
  engine::HeadlessHost h;
  engine::Node& manager = h.host().CreateNode("PuzzleMatchManager");
  LivesSystem& lives = manager.AddComponent<LivesSystem>(LivesConfig{5, 1800}, &clock_);
  EXPECT_FALSE(lives.runningCountdown());
  h.StepFrame();  // start: CheckLives
  EXPECT_TRUE(lives.runningCountdown());
  EXPECT_EQ(lives.timeSpan(), 3s);
  h.StepSeconds(3.1);
  EXPECT_EQ(StoredLives(), 3);
  EXPECT_EQ(lives.timeSpan(), 1800s);
}

TEST_F(LivesSystemTest, SystemClockRoundTripsThroughTheStore) {
  prefs_.SetInt("num_lives", 1);
  LivesSystem lives(LivesConfig{5, 1800});
  lives.SetTimeToNextLife(90);
  const auto due = ParseDateTimeCode(prefs_.GetString("next_life_time"), SystemClock());
  ASSERT_TRUE(due.has_value());
  const auto left = *due - SystemClock().Now();
  EXPECT_GT(left, 80s);
  EXPECT_LE(left, 90s);
}

}  // namespace
}  // namespace jollop::progress

namespace jollop::progress {
namespace {

// Once start-up has the server's time, the lives run on it: a device clock a day behind
// the server does not put the next life a day away.
TEST(LivesOnTheServerClock, ADeviceClockBehindTheServerDoesNotDelayTheNextLife) {
  jollop::testing::TempDir dir;
  platform::desktop::SqlitePreferences prefs{dir / "prefs.sqlite"};
  const platform::Services saved = platform::Current();
  platform::Services services = saved;
  services.prefs = &prefs;
  platform::SetCurrent(services);
  server::TimeManager::ResetInstance();
  jollop::testing::ScriptedWebClient web;
  server::TimeManager& time = server::TimeManager::Instance();
  // The server's "now" runs on from process start; pinned, it does not depend on how long
  // this program ran before the answer.
  time.SetRunningClock([] { return 0.0; });
  time.SetTimeUrl("https://time.invalid/times.php");
  time.Init(web);
  ASSERT_EQ(web.PendingCount(), 1u);
  web.AnswerBody(std::to_string(server::TimeManager::SystemTimeStamp() + 86400));
  ASSERT_TRUE(time.UsesServerTime());

  prefs.SetInt("num_lives", 3);
  // Due 600 s after the server's now, as stored before the device clock was turned back.
  const Instant serverNow = SystemClock().Now() + 86400s;
  prefs.SetString("next_life_time", std::to_string(EncodeDateTimeCode(serverNow + 600s)));
  LivesSystem lives(LivesConfig{5, 1800});
  lives.CheckLives();
  EXPECT_GE(lives.timeSpan(), 598s);
  EXPECT_LE(lives.timeSpan(), 601s);
  server::TimeManager::ResetInstance();
  platform::SetCurrent(saved);
}

}  // namespace
}  // namespace jollop::progress
