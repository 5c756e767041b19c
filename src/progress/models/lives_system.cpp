#include "progress/models/lives_system.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <limits>
#include <stdexcept>

#include "engine/core/host.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "server/time_manager.h"

namespace jollop::progress {
namespace {

// Layout of the date-time code.
constexpr std::uint64_t kLocalMask = 0x8000'0000'0000'0000ULL;
constexpr std::uint64_t kUtcMask = 0x4000'0000'0000'0000ULL;
constexpr std::uint64_t kTicksMask = 0x3FFF'FFFF'FFFF'FFFFULL;
constexpr std::int64_t kTicksCeiling = 0x4000'0000'0000'0000LL;
constexpr std::int64_t kTicksPerDay = 864'000'000'000LL;
constexpr std::int64_t kMaxTicks = 3'155'378'975'999'999'999LL;  // 9999-12-31 23:59:59.9999999
// Ticks from 0001-01-01 to 1970-01-01, the system clock's epoch.
constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000LL;

constexpr std::int64_t TicksPerSecond = Ticks::period::den;

std::int64_t TicksSinceYearOne(Instant instant) { return instant.time_since_epoch().count() + kUnixEpochTicks; }
Instant FromTicksSinceYearOne(std::int64_t ticks) { return Instant(Ticks(ticks - kUnixEpochTicks)); }

std::int64_t OffsetTicks(const DeviceClock& clock, Instant at) {
  return static_cast<std::int64_t>(clock.UtcOffset(at).count()) * TicksPerSecond;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

int ClampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Clock.

Instant SystemDeviceClock::Now() const {
  return std::chrono::time_point_cast<Ticks>(std::chrono::system_clock::now());
}

std::chrono::seconds SystemDeviceClock::UtcOffset(Instant at) const {
  const std::time_t seconds = static_cast<std::time_t>(
      std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count());
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return std::chrono::seconds(0);
  return std::chrono::seconds(local.tm_gmtoff);
}

const DeviceClock& SystemClock() {
  static const SystemDeviceClock clock;
  return clock;
}

Instant ServerAdjustedClock::Now() const {
  const Instant device = SystemClock().Now();
  const server::TimeManager& time = server::TimeManager::Instance();
  if (!time.UsesServerTime()) return device;
  // The server's reading runs on from when it was read, whatever the device clock does.
  const auto ahead = std::chrono::seconds(static_cast<std::int64_t>(time.TimeStamp()) -
                                          server::TimeManager::SystemTimeStamp());
  return device + ahead;
}

std::chrono::seconds ServerAdjustedClock::UtcOffset(Instant at) const { return SystemClock().UtcOffset(at); }

const DeviceClock& GameClock() {
  static const ServerAdjustedClock clock;
  return clock;
}

// ---------------------------------------------------------------------------------------
// Date-time code.

std::int64_t EncodeDateTimeCode(Instant instant) {
  std::int64_t ticks = TicksSinceYearOne(instant);
  if (ticks < 0) ticks += kTicksCeiling;  // instants just before year 1 wrap like the reader expects
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(ticks) & kTicksMask) | kLocalMask);
}

std::optional<Instant> DecodeDateTimeCode(std::int64_t code, const DeviceClock& clock) {
  const std::uint64_t bits = static_cast<std::uint64_t>(code);
  std::int64_t ticks = static_cast<std::int64_t>(bits & kTicksMask);
  if ((bits & kLocalMask) != 0) {
    // UTC ticks of a local time; the local reading must be a representable date.
    if (ticks > kTicksCeiling - kTicksPerDay) ticks -= kTicksCeiling;
    const Instant instant = FromTicksSinceYearOne(ticks);
    const std::int64_t localTicks = ticks + OffsetTicks(clock, instant);
    if (localTicks < 0 || localTicks > kMaxTicks) return std::nullopt;
    return instant;
  }
  if (ticks > kMaxTicks) return std::nullopt;
  if ((bits & kUtcMask) != 0) return FromTicksSinceYearOne(ticks);
  // A wall-clock reading in the device's zone.
  const Instant asUtc = FromTicksSinceYearOne(ticks);
  return FromTicksSinceYearOne(ticks - OffsetTicks(clock, asUtc));
}

std::optional<Instant> ParseDateTimeCode(std::string_view text, const DeviceClock& clock) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  std::int64_t code = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, code);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return DecodeDateTimeCode(code, clock);
}

// ---------------------------------------------------------------------------------------
// LivesSystem.

LivesSystem::LivesSystem(LivesConfig config, const DeviceClock* clock)
    : clock_(clock != nullptr ? clock : &GameClock()) {
  SetConfig(config);
}

void LivesSystem::SetConfig(LivesConfig config) {
  if (config.timeToNextLife <= 0) {
    throw std::invalid_argument("timeToNextLife must be greater than 0, got " +
                                std::to_string(config.timeToNextLife));
  }
  config_ = config;
}

void LivesSystem::OnUpdate() { Update(host().time().deltaTime()); }

int LivesSystem::Lives() const { return platform::Prefs().GetInt(kNumLivesKey, 0); }

void LivesSystem::StoreLives(int lives) { platform::Prefs().SetInt(kNumLivesKey, lives); }

void LivesSystem::Start() {
  CheckLives();
  // A level that was playing when the game last ended (killed, crashed) and was neither won
  // nor charged costs its one life now. After CheckLives, so a running regeneration keeps
  // its due time.
  auto& prefs = platform::Prefs();
  if (prefs.HasKey(kLevelInPlayKey)) {
    platform::LogInfo("lives: level " + std::to_string(prefs.GetInt(kLevelInPlayKey, 0)) +
                      " was left unfinished when the game last ended; one life is spent");
    RemoveLife();
  }
}

void LivesSystem::BeginAttempt(int level) { platform::Prefs().SetInt(kLevelInPlayKey, level); }

void LivesSystem::SettleAttempt() { platform::Prefs().DeleteKey(kLevelInPlayKey); }

void LivesSystem::OnApplicationPause(bool paused) {
  if (!paused) CheckLives();
}

void LivesSystem::OnApplicationQuit(bool levelOnScreen) {
  if (levelOnScreen) RemoveLife();
}

void LivesSystem::CheckLives() {
  runningCountdown_ = false;
  const int lives = Lives();
  platform::Preferences& prefs = platform::Prefs();
  if (lives >= config_.maxLives || !prefs.HasKey(kNextLifeTimeKey)) return;

  const std::string stored = prefs.GetString(kNextLifeTimeKey);
  const std::optional<Instant> due = ParseDateTimeCode(stored, *clock_);
  if (!due) {
    // A damaged due time would stall regeneration for good; start a fresh full period.
    platform::LogWarning("lives: unreadable next_life_time \"" + stored + "\", restarting the countdown");
    StartCountdown(config_.timeToNextLife);
    return;
  }

  const Instant now = clock_->Now();
  if (*due > now) {
    // A clock turned back puts the due time further away than one period; the next life is
    // never more than one period off, and the stored due time is brought back with it.
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(*due - now).count();
    StartCountdown(ClampToInt(std::min<std::int64_t>(left, config_.timeToNextLife)));
    return;
  }

  const std::int64_t elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - *due).count();
  const std::int64_t period = config_.timeToNextLife;
  const std::int64_t gained = elapsed / period + 1;
  const std::int64_t reached = static_cast<std::int64_t>(lives) + gained;
  const int newLives = static_cast<int>(std::min<std::int64_t>(reached, config_.maxLives));
  StoreLives(newLives);
  if (reached < config_.maxLives) StartCountdown(static_cast<int>(period - elapsed % period));
  NotifyFinish(newLives);
}

void LivesSystem::Update(float frameTime) {
  if (!runningCountdown_) return;
  accTime_ += frameTime;
  if (accTime_ < 1.0f) return;
  accTime_ = 0;
  timeSpan_ -= std::chrono::seconds(1);
  const int remaining = ClampToInt(timeSpan_.count());
  SetTimeToNextLife(remaining);
  NotifyUpdate();
  // "<= 0" rather than "== 0": a countdown started with less than a second left (a due time
  // a fraction of a second ahead) would otherwise run into negative time and never end.
  if (remaining <= 0) {
    StopCountdown();
    AddLife();
  }
}

void LivesSystem::SetTimeToNextLife(int seconds) {
  const Instant due = clock_->Now() + std::chrono::seconds(seconds);
  platform::Prefs().SetString(kNextLifeTimeKey, std::to_string(EncodeDateTimeCode(due)));
}

void LivesSystem::StartCountdown(int timeToNextLife) {
  SetTimeToNextLife(timeToNextLife);
  timeSpan_ = std::chrono::seconds(timeToNextLife);
  runningCountdown_ = true;
  if (!onCountdownUpdated_.empty()) NotifyUpdate();
}

void LivesSystem::StopCountdown() {
  runningCountdown_ = false;
  NotifyFinish(Lives());
}

void LivesSystem::AddLife() {
  const int stored = Lives();  // the store may hold any value: no wrap at either end
  const int lives = stored < std::numeric_limits<int>::max() ? stored + 1 : stored;
  StoreLives(lives);
  if (lives < config_.maxLives && !runningCountdown_) {
    StartCountdown(config_.timeToNextLife);
  } else if (lives >= config_.maxLives) {
    StopCountdown();
  }
  NotifyFinish(lives);
}

void LivesSystem::RemoveLife() {
  const int stored = Lives();
  const int lives = stored > 0 ? stored - 1 : 0;
  StoreLives(lives);
  // Every life spent pays for the level attempt in play, if any.
  platform::Prefs().DeleteKey(kLevelInPlayKey);
  if (lives < config_.maxLives && !runningCountdown_) StartCountdown(config_.timeToNextLife);
  NotifyFinish(lives);
}

void LivesSystem::RefillLives() {
  StoreLives(config_.maxLives);
  StopCountdown();
}

LivesSystem::SubscriptionId LivesSystem::Subscribe(UpdateCallback update, FinishCallback finish) {
  const SubscriptionId id = nextId_++;
  if (update) onCountdownUpdated_.emplace_back(id, std::move(update));
  if (finish) onCountdownFinished_.emplace_back(id, std::move(finish));
  const int lives = Lives();
  if (lives < config_.maxLives) {
    NotifyUpdate();
  } else {
    NotifyFinish(lives);
  }
  return id;
}

void LivesSystem::Unsubscribe(SubscriptionId id) {
  std::erase_if(onCountdownUpdated_, [id](const auto& entry) { return entry.first == id; });
  std::erase_if(onCountdownFinished_, [id](const auto& entry) { return entry.first == id; });
}

// Callbacks may subscribe or unsubscribe while being told (a screen that closes itself).
// Each round tells the subscribers present when it began and still present when their turn
// comes, so a removed screen is never called.
void LivesSystem::NotifyUpdate() {
  std::vector<SubscriptionId> ids;
  ids.reserve(onCountdownUpdated_.size());
  for (const auto& entry : onCountdownUpdated_) ids.push_back(entry.first);
  const TimeSpan span = timeSpan_;
  for (SubscriptionId id : ids) {
    auto it = std::find_if(onCountdownUpdated_.begin(), onCountdownUpdated_.end(),
                           [id](const auto& entry) { return entry.first == id; });
    if (it == onCountdownUpdated_.end()) continue;
    UpdateCallback callback = it->second;  // the entry may go away during the call
    callback(span, Lives());
  }
}

void LivesSystem::NotifyFinish(int lives) {
  std::vector<SubscriptionId> ids;
  ids.reserve(onCountdownFinished_.size());
  for (const auto& entry : onCountdownFinished_) ids.push_back(entry.first);
  for (SubscriptionId id : ids) {
    auto it = std::find_if(onCountdownFinished_.begin(), onCountdownFinished_.end(),
                           [id](const auto& entry) { return entry.first == id; });
    if (it == onCountdownFinished_.end()) continue;
    FinishCallback callback = it->second;
    callback(lives);
  }
}

}  // namespace jollop::progress
