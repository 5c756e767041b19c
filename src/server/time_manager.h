#pragma once
// The game's notion of "now" for claim timers: the game server's clock, read once per
// launch from the time endpoint and advanced by the game's own running time, with the
// device clock as the fallback whenever the server cannot be read.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jollop::platform {
class WebClient;
}

namespace jollop::server {

class TimeManager {
 public:
  // Seconds of running time since the process started; stands still while the app is
  // suspended. The engine's frame clock in the game.
  using RunningClock = std::function<double()>;

  static constexpr std::string_view kTimePath = "/times.php";
  static constexpr std::string_view kSettingsKey = "serverHost";
  static constexpr double kDefaultTimeoutSeconds = 5.0;

  // The process-wide clock, created on first use.
  static TimeManager& Instance();
  // Replaces the process-wide clock by a fresh one (a new host, or a test).
  static void ResetInstance();

  // Running time from a monotonic clock started with the process.
  TimeManager();
  explicit TimeManager(RunningClock runningSeconds);

  // Reads the server host from the settings JSON (member "serverHost"); the program's own
  // host (ServerSettings::SetProgramSettings) overrides it. False, and the address left as
  // it was, when neither gives a host.
  bool Configure(std::string_view settingsJson);
  bool ConfigureFromFile(const std::string& settingsPath);
  // "https://HOST/times.php" for a bare host; a host given with its scheme
  // ("http://127.0.0.1:8080") keeps it. A trailing slash is dropped.
  static std::string TimeUrlForHost(std::string_view host);
  void SetTimeUrl(std::string url) { timeUrl_ = std::move(url); }
  const std::string& timeUrl() const { return timeUrl_; }
  void SetTimeoutSeconds(double seconds) { timeoutSeconds_ = seconds; }
  void SetRunningClock(RunningClock runningSeconds);

  // Fetches the server time once per launch. `done` runs when the clock is set, from
  // the web client's Poll() on the main thread; at once when there is nothing to wait
  // for (no address or web client: the device clock is used; already set). A second
  // call while the request runs only adds its `done`.
  void Init(std::function<void()> done = {});  // through platform::Web()
  void Init(platform::WebClient& web, std::function<void()> done = {});

  bool IsInitialized() const { return state_ == State::Set; }
  bool IsFetching() const { return state_ == State::Fetching; }
  // True when the clock came from the server, false for the device fallback.
  bool UsesServerTime() const { return fromServer_; }

  // The clock value set at the time answer (server seconds or the device fallback).
  int timeStamp() const { return timeStamp_; }
  // "Now" for claim timers: timeStamp() + whole seconds of running time. Before the
  // clock has been set it is the device clock (SystemTimeStamp), so it is usable
  // without a network.
  int TimeStamp() const;
  // Whole seconds from 1970-01-01 00:00 to the device's local date and time read as if
  // it were UTC (so it differs from epoch seconds by the time-zone offset), rounded.
  static int SystemTimeStamp();

  // The server's answer as seconds, or nothing when the body is not one decimal integer
  // (white space around it allowed) that fits in 32 bits.
  static std::optional<int> ParseServerTime(std::string_view body);

 private:
  enum class State { Unset, Fetching, Set };
  void Finish(std::optional<int> serverTime, std::string_view reason);

  RunningClock running_;
  std::string timeUrl_;
  double timeoutSeconds_ = kDefaultTimeoutSeconds;
  State state_ = State::Unset;
  bool fromServer_ = false;
  int timeStamp_ = 0;
  std::vector<std::function<void()>> waiting_;
  // Lets a request that outlives this object see that it is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace jollop::server
