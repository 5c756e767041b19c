/*
 * Keeps one clock for the process, set once from the server's answer or, failing that, from the
 * device. Configure builds the address, Init sends the request, and each outcome ends in Finish,
 * which fixes the base value and runs the waiting callbacks. The state moves from Unset, through
 * Fetching when a request is sent, to Set, and stays there until ResetInstance makes a new object.
 * TimeStamp adds running time to the base, so it needs no further requests. Configure must come
 * before the first Init, since a clock already set is not fetched again.
 */
#include "server/time_manager.h"

#include <charconv>
#include <chrono>
#include <ctime>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/instances.h"
#include "server/net_manager.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/web.h"

namespace jollop::server {
namespace {

// Taken when the program's static objects are built, that is at process start.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

// A steady clock does not follow changes to the device's date, so changing the date during a run
// does not move a clock already set.
double SecondsSinceProcessStart() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - kProcessStart).count();
}

std::unique_ptr<TimeManager>& InstanceSlot() {
  static std::unique_ptr<TimeManager> instance;
  return instance;
}

std::string_view TrimSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

}  // namespace

TimeManager& TimeManager::Instance() {
  auto& slot = InstanceSlot();
  if (!slot) slot = std::make_unique<TimeManager>();
  return *slot;
}

// Destroying the old object also drops its waiting callbacks and expires its alive_, which makes
// an answer still on its way return without touching it.
void TimeManager::ResetInstance() { InstanceSlot() = std::make_unique<TimeManager>(); }

TimeManager::TimeManager() : running_(&SecondsSinceProcessStart) {}

TimeManager::TimeManager(RunningClock runningSeconds) : running_(std::move(runningSeconds)) {
  if (!running_) running_ = &SecondsSinceProcessStart;
}

void TimeManager::SetRunningClock(RunningClock runningSeconds) {
  running_ = runningSeconds ? std::move(runningSeconds) : RunningClock(&SecondsSinceProcessStart);
}

std::string TimeManager::TimeUrlForHost(std::string_view host) {
  host = TrimSpace(host);
  while (!host.empty() && host.back() == '/') host.remove_suffix(1);
  std::string url = host.find("://") == std::string_view::npos ? "https://" + std::string(host) : std::string(host);
  return url + std::string(kTimePath);
}

bool TimeManager::Configure(std::string_view settingsJson) {
  std::string host;
  // Unreadable JSON gives a discarded value instead of an exception; it is not an object, so only
  // the program's own host can then supply the address.
  const auto json = nlohmann::json::parse(settingsJson, nullptr, /*allow_exceptions=*/false);
  if (json.is_object()) {
    if (auto it = json.find(kSettingsKey); it != json.end() && it->is_string()) host = it->get<std::string>();
  }
  // The same order as the network manager's: the program's host, then the settings.
  if (const std::string& given = ServerSettings::ProgramSettings().host; !given.empty()) host = given;
  if (TrimSpace(host).empty()) {
    platform::LogWarning("server time: no server host configured");
    return false;
  }
  timeUrl_ = TimeUrlForHost(host);
  return true;
}

bool TimeManager::ConfigureFromFile(const std::string& settingsPath) {
  std::ifstream in(settingsPath);
  std::stringstream text;
  // A file that cannot be opened leaves the text empty, and Configure can still succeed with the
  // program's host.
  if (in) text << in.rdbuf();
  return Configure(text.str());
}

std::optional<int> TimeManager::ParseServerTime(std::string_view body) {
  body = TrimSpace(body);
  if (body.empty()) return std::nullopt;
  long long value = 0;
  const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  // The whole text must be consumed: "1700000000" passes, while "1700000000.5", "12 34" and "+5"
  // are rejected. The range check then keeps the narrowing to int exact.
  if (error != std::errc() || end != body.data() + body.size()) return std::nullopt;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(value);
}

void TimeManager::Init(std::function<void()> done) {
  platform::WebClient* web = platform::Current().web;
  if (!web) {
    // If a request is already running, the callback just waits here for that request's Finish.
    if (done) waiting_.push_back(std::move(done));
    if (state_ == State::Unset) Finish(std::nullopt, "no web client");
    else if (state_ == State::Set) Finish(std::nullopt, {});
    return;
  }
  Init(*web, std::move(done));
}

void TimeManager::Init(platform::WebClient& web, std::function<void()> done) {
  if (done) waiting_.push_back(std::move(done));
  if (state_ == State::Fetching) return;
  if (state_ == State::Set) {
    // Set once per launch; later calls only wait for it.
    Finish(std::nullopt, {});
    return;
  }
  if (timeUrl_.empty()) {
    Finish(std::nullopt, "no server address");
    return;
  }
  state_ = State::Fetching;
  platform::WebRequest request;
  request.method = platform::WebRequest::Method::Get;
  request.url = timeUrl_;
  request.timeoutSeconds = timeoutSeconds_;
  web.Send(std::move(request), [this, alive = std::weak_ptr<int>(alive_)](const platform::WebResponse& response) {
    if (alive.expired()) return;  // this clock was replaced while the request ran
    if (!response.ok()) return Finish(std::nullopt, response.error.empty() ? "request failed" : response.error);
    const auto serverTime = ParseServerTime(response.body);
    Finish(serverTime, serverTime ? "" : "the answer is not a number of seconds");
  });
}

// Once the clock is set, both arguments are ignored and only the waiting callbacks run, which is
// how later Init calls complete.
void TimeManager::Finish(std::optional<int> serverTime, std::string_view reason) {
  if (state_ != State::Set) {
    fromServer_ = serverTime.has_value();
    timeStamp_ = serverTime ? *serverTime : SystemTimeStamp();
    state_ = State::Set;
    if (!fromServer_) platform::LogWarning("server time: " + std::string(reason) + "; using the device clock");
  }
  // The list is moved out first, so a callback that calls Init again can add to waiting_ without
  // disturbing this loop.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& done : waiting) done();
}

int TimeManager::TimeStamp() const {
  if (state_ != State::Set) return SystemTimeStamp();
  const double running = running_();
  // Negative running time counts as zero and fractions are dropped: a base of 1000 with 12.9
  // seconds running gives 1012. The 64-bit sum is capped at the largest int.
  const long long whole = running > 0 ? static_cast<long long>(running) : 0;
  const long long now = static_cast<long long>(timeStamp_) + whole;
  return static_cast<int>(std::min<long long>(now, std::numeric_limits<int>::max()));
}

int TimeManager::SystemTimeStamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto whole = floor<seconds>(now);
  const std::time_t t = system_clock::to_time_t(whole);
  std::tm local{};
  localtime_r(&t, &local);
  // Adds the zone's current offset, daylight saving included: at UTC+2 the result is 7200 above
  // epoch seconds. From half a second on it rounds up, so 10.5 becomes 11.
  long long seconds = static_cast<long long>(t) + local.tm_gmtoff;
  if (now - whole >= milliseconds(500)) ++seconds;
  return static_cast<int>(seconds);
}

// Each new engine host starts from a fresh instance.
const engine::InstanceReset kTimeManagerReset([] { TimeManager::ResetInstance(); });

}  // namespace jollop::server
