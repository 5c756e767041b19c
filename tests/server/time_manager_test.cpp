/*
 * Runs the game's server clock against a real HTTP server on the loopback address, through the
 * real curl web client. A test sets the reply, calls Init and then polls the client, because an
 * answer is delivered only from Poll. Running time is a plain number the test changes, so the
 * clock's advance can be checked exactly. Replies that are late, malformed or failed must leave
 * the clock on device time. The last tests need no server and cover the shared instance, time
 * zones, parsing and the choice of host.
 */
#include "server/time_manager.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/desktop/curl_web_client.h"
#include "server/net_manager.h"
#include "platform/platform.h"

namespace jollop::server {
namespace {

using namespace std::chrono_literals;

// Serves the time endpoint on 127.0.0.1 with a body and status chosen per test.
class TimeServer {
 public:
  // Binds before the thread starts, so the port is known to Host(), and returns only once the
  // server is running, so no request or stop can come too early.
  TimeServer() {
    server_.Get("/times.php", [this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      if (slow_) {
        // A slow reply is held until Release or destruction. The 10 s cap ends the wait even if
        // neither comes.
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!released_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
      }
      res.status = status_;
      res.set_content(body_, "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~TimeServer() {
    // Frees a handler that is still holding its reply; otherwise the join below could wait for its
    // 10 s to run out.
    released_ = true;
    server_.stop();
    thread_.join();
  }
  // Call this while no request is being served: body_ is a plain string that the server thread
  // reads, unlike the atomic fields beside it.
  void Answer(int status, std::string body, bool slow = false) {
    status_ = status;
    body_ = std::move(body);
    slow_ = slow;
  }
  void Release() { released_ = true; }
  std::string Host() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int hits() const { return hits_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<int> status_{200};
  std::string body_;
  std::atomic<bool> slow_{false}, released_{false};
  std::atomic<int> hits_{0};
};

class TimeManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetCurrent({.web = &web_}); }
  // Clears the services so that they don't keep pointing at web_ after the fixture is gone.
  void TearDown() override { platform::SetCurrent({}); }

  // Runs Init and polls the web client until it reports done (at most 15 s).
  void InitAndWait(TimeManager& clock) {
    bool done = false;
    clock.Init([&] { done = true; });
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!done && std::chrono::steady_clock::now() < deadline) {
      // The callback runs inside this call, on the test's thread, so done needs no locking.
      web_.Poll();
      std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(done);
  }

  // The server outlives the client, whose kept-alive connections would hold it open.
  TimeServer server_;
  platform::desktop::CurlWebClient web_;
  // Seconds of running time, read by the clocks through a lambda at the moment they need it.
  double running_ = 0;
};

TEST_F(TimeManagerTest, ServerAnswerSetsTheClockAndRunningTimeAdvancesIt) {
  server_.Answer(200, "1700000000\n");
  TimeManager clock([this] { return running_; });
  clock.SetTimeUrl(TimeManager::TimeUrlForHost(server_.Host()));
  // Set before the fetch and still counted afterwards: the clock adds the whole running time to
  // the server's value, not just the time since the answer. 1700000000 + 3 gives 1700000003.
  running_ = 3.7;
  InitAndWait(clock);
  EXPECT_TRUE(clock.UsesServerTime());
  EXPECT_EQ(clock.timeStamp(), 1700000000);
  EXPECT_EQ(clock.TimeStamp(), 1700000003) << "whole seconds of running time, fraction dropped";
  running_ = 86400.99;
  EXPECT_EQ(clock.TimeStamp(), 1700086400);
}

TEST_F(TimeManagerTest, FailuresFallBackToTheDeviceClock) {
  struct Case {
    const char* what;
    int status;
    std::string body;
    bool slow;
  };
  const Case cases[] = {
      {"empty body", 200, "", false},
      {"blank body", 200, " \n", false},
      {"not a number", 200, "<html>maintenance</html>", false},
      {"number with trailing text", 200, "1700000000s", false},
      {"fraction", 200, "1700000000.5", false},
      {"beyond 32 bits", 200, "99999999999", false},
      {"HTTP error with a number", 500, "1700000000", false},
      {"not found", 404, "", false},
      {"time-out", 200, "1700000000", true},
  };
  // The time-out case stays last, because its handler is still holding the reply when the loop
  // ends and a further Answer would change body_ under it.
  for (const Case& c : cases) {
    server_.Answer(c.status, c.body, c.slow);
    // A new clock for each case, since one that is already set would not fetch again.
    TimeManager clock([this] { return running_; });
    clock.SetTimeUrl(TimeManager::TimeUrlForHost(server_.Host()));
    // Far below the 10 s for which a slow reply is held, so that case ends by time-out.
    clock.SetTimeoutSeconds(0.3);
    InitAndWait(clock);
    EXPECT_TRUE(clock.IsInitialized()) << c.what;
    EXPECT_FALSE(clock.UsesServerTime()) << c.what;
    EXPECT_NEAR(clock.timeStamp(), TimeManager::SystemTimeStamp(), 2) << c.what;
  }
}

TEST_F(TimeManagerTest, UnreachableServerFallsBack) {
  TimeManager clock;
  // Relies on nothing listening on port 1, so the connection itself fails and no reply is
  // involved.
  clock.SetTimeUrl("http://127.0.0.1:1/times.php");
  InitAndWait(clock);
  EXPECT_FALSE(clock.UsesServerTime());
  EXPECT_NEAR(clock.timeStamp(), TimeManager::SystemTimeStamp(), 2);
}

TEST_F(TimeManagerTest, CompletionComesFromPollAndTheClockIsFetchedOnce) {
  server_.Answer(200, "1700000000");
  TimeManager clock([this] { return running_; });
  clock.SetTimeUrl(TimeManager::TimeUrlForHost(server_.Host()));
  int firstDone = 0, secondDone = 0;
  clock.Init([&] { ++firstDone; });
  clock.Init([&] { ++secondDone; });  // joins the running request
  EXPECT_TRUE(clock.IsFetching());
  while (server_.hits() < 1) std::this_thread::sleep_for(2ms);
  // Leaves time for the reply to reach the client unpolled, so that the next check means
  // something.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(firstDone, 0) << "nothing happens outside Poll";
  EXPECT_NEAR(clock.TimeStamp(), TimeManager::SystemTimeStamp(), 1) << "device clock while fetching";
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (firstDone == 0 && std::chrono::steady_clock::now() < deadline) web_.Poll();
  EXPECT_EQ(firstDone, 1);
  EXPECT_EQ(secondDone, 1);

  // A different value, so that a second fetch would show up in timeStamp().
  server_.Answer(200, "1800000000");
  int lateDone = 0;
  clock.Init([&] { ++lateDone; });
  EXPECT_EQ(lateDone, 1) << "already set: done at once";
  EXPECT_EQ(clock.timeStamp(), 1700000000) << "never re-fetched";
  EXPECT_EQ(server_.hits(), 1);
}

TEST_F(TimeManagerTest, ReplacedClockIgnoresItsLateAnswer) {
  server_.Answer(200, "1700000000", /*slow=*/true);
  auto clock = std::make_unique<TimeManager>();
  clock->SetTimeUrl(TimeManager::TimeUrlForHost(server_.Host()));
  bool done = false;
  clock->Init([&] { done = true; });
  while (server_.hits() < 1) std::this_thread::sleep_for(2ms);
  // The request has reached the server but its reply is held back, so the clock is destroyed with
  // its answer still to come.
  clock.reset();
  server_.Release();
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (web_.PendingCount() > 0 && std::chrono::steady_clock::now() < deadline) {
    web_.Poll();
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(web_.PendingCount(), 0u) << "the answer arrived";
  EXPECT_FALSE(done);
}

TEST(TimeManagerClock, UsableWithoutNetworkOrConfiguration) {
  platform::SetCurrent({});
  // The instance is shared by the whole process. It is reset here to start fresh, and again at the
  // end because its running clock refers to a local variable.
  TimeManager::ResetInstance();
  TimeManager& clock = TimeManager::Instance();
  EXPECT_EQ(&clock, &TimeManager::Instance());
  EXPECT_NEAR(clock.TimeStamp(), TimeManager::SystemTimeStamp(), 1);
  double running = 0.4;
  clock.SetRunningClock([&] { return running; });
  bool done = false;
  clock.Init([&] { done = true; });  // no web client: falls back at once
  EXPECT_TRUE(done);
  EXPECT_FALSE(clock.UsesServerTime());
  EXPECT_NEAR(clock.timeStamp(), TimeManager::SystemTimeStamp(), 1);
  running = 60.5;
  EXPECT_EQ(clock.TimeStamp(), clock.timeStamp() + 60);
  TimeManager::ResetInstance();
}

TEST(TimeManagerClock, SystemTimeStampIsLocalWallClockReadAsUtc) {
  const char* old = std::getenv("TZ");
  // Copied, because the setenv calls below may invalidate the pointer that getenv returned.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  // POSIX zone strings count westwards, so "UTC-3" lies three hours east of UTC and its wall clock
  // reads 10800 s ahead.
  for (const auto& [zone, offset] : {std::pair{"UTC0", 0}, std::pair{"UTC-3", 3 * 3600}, std::pair{"UTC+5", -5 * 3600}}) {
    setenv("TZ", zone, 1);
    tzset();
    const long long epoch = std::time(nullptr);
    EXPECT_NEAR(TimeManager::SystemTimeStamp() - epoch, offset, 1) << zone;
  }
  if (saved) setenv("TZ", saved->c_str(), 1); else unsetenv("TZ");
  tzset();
}

TEST(TimeManagerClock, ParsesOnlyWholeDecimalSeconds) {
  EXPECT_EQ(TimeManager::ParseServerTime("1700000000\n"), 1700000000);
  EXPECT_EQ(TimeManager::ParseServerTime("\t 42 \r\n"), 42);
  // The two long numbers are one step outside the signed 32-bit range on either side. A sign, hex
  // digits, an exponent or an inner space is refused even though common number parsers take some
  // of them.
  for (const char* bad : {"", "  ", "0x10", "+5", "1e9", "12 34", "2147483648", "-2147483649", "abc"})
    EXPECT_FALSE(TimeManager::ParseServerTime(bad).has_value()) << bad;
}

TEST(TimeManagerClock, HostComesFromSettingsOrTheProgram) {
  ServerSettings::SetProgramSettings({});
  // A bare host gets https, while an address with a scheme keeps its own; a trailing slash is not
  // doubled.
  EXPECT_EQ(TimeManager::TimeUrlForHost("api.jollop.example"), "https://api.jollop.example/times.php");
  EXPECT_EQ(TimeManager::TimeUrlForHost("http://127.0.0.1:8080/"), "http://127.0.0.1:8080/times.php");

  TimeManager clock;
  EXPECT_TRUE(clock.Configure(R"({"otherKey": 1, "serverHost": "https://game.example"})"));
  EXPECT_EQ(clock.timeUrl(), "https://game.example/times.php");
  EXPECT_FALSE(clock.Configure(R"({"serverHost": 7})"));
  EXPECT_FALSE(clock.Configure("not json"));
  EXPECT_EQ(clock.timeUrl(), "https://game.example/times.php") << "a bad setting keeps the address";

  ServerSettings program;
  program.host = "http://127.0.0.1:9";
  // The program's host outranks the one in the settings text. It is static, so it is emptied again
  // below for the checks and tests that follow.
  ServerSettings::SetProgramSettings(program);
  EXPECT_TRUE(clock.Configure(R"({"serverHost": "https://game.example"})"));
  EXPECT_EQ(clock.timeUrl(), "http://127.0.0.1:9/times.php");
  EXPECT_TRUE(clock.Configure(R"({"otherKey": 1})")) << "the program's host needs no setting";
  ServerSettings::SetProgramSettings({});

  // The shipped settings name a host.
  EXPECT_TRUE(clock.ConfigureFromFile(std::string(JOLLOP_RESOURCE_DIR) + "/settings.json"));
  EXPECT_TRUE(clock.timeUrl().ends_with("/times.php"));
}

}  // namespace
}  // namespace jollop::server
