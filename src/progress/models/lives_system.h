#pragma once
// The lives model: a stock of lives that regenerates one at a time on the device's wall
// clock up to a maximum, spent by lost or abandoned levels and refilled by a rewarded ad.
//
// The stock lives in the preferences store ("num_lives", read afresh by every operation);
// while regeneration runs, "next_life_time" holds the instant the next life is due, as the
// decimal text of a 64-bit date-time code (see EncodeDateTimeCode).
//
// It is a component of the persistent game-manager object: the engine runs CheckLives when
// it starts and the countdown step every frame; the game manager forwards the app's pause
// and quit. Every operation also works on a free-standing instance (no node), driven by
// hand through Start() and Update(frameTime).
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/component.h"

namespace jollop::progress {

// 100-nanosecond ticks, the unit of the stored date-time code.
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
// An absolute instant (UTC based), with a range wide enough for any stored code.
using Instant = std::chrono::time_point<std::chrono::system_clock, Ticks>;

// The device's own clock (not the server time).
class DeviceClock {
 public:
  virtual ~DeviceClock() = default;
  virtual Instant Now() const = 0;
  // Local time minus UTC at the given instant (time zone and daylight saving).
  virtual std::chrono::seconds UtcOffset(Instant at) const = 0;
};

// The real clock of this machine and its local time zone.
class SystemDeviceClock final : public DeviceClock {
 public:
  Instant Now() const override;
  std::chrono::seconds UtcOffset(Instant at) const override;
};

const DeviceClock& SystemClock();
// The device clock corrected by the server's, once start-up has read the server time (as the
// daily sign-in's claim timer does): the device clock turned back or forward after that does
// not move the next life. Without the server time it is the device clock.
class ServerAdjustedClock final : public DeviceClock {
 public:
  Instant Now() const override;
  std::chrono::seconds UtcOffset(Instant at) const override;
};
// The clock the lives run on unless given another: ServerAdjustedClock.
const DeviceClock& GameClock();

// The date-time code: the instant converted to UTC, counted in 100-ns ticks since
// 0001-01-01 00:00, with the top bit set to mark a local time. Codes without the top bit
// are also read: bit 62 marks a UTC time, neither bit a wall-clock time of the device's
// zone. Decoding fails (nothing) for codes outside 0001-01-01 .. 9999-12-31.
std::int64_t EncodeDateTimeCode(Instant instant);
std::optional<Instant> DecodeDateTimeCode(std::int64_t code, const DeviceClock& clock);
// Decimal text (surrounding blanks and a leading sign allowed) -> instant; nothing when the
// text is not a 64-bit integer or not a valid code.
std::optional<Instant> ParseDateTimeCode(std::string_view text, const DeviceClock& clock);

struct LivesConfig {
  int maxLives = 5;          // regeneration stops here
  int timeToNextLife = 1800;  // seconds per life; must be > 0
};

class LivesSystem : public engine::Component {
 public:
  using TimeSpan = std::chrono::seconds;
  using UpdateCallback = std::function<void(TimeSpan timeSpan, int lives)>;
  using FinishCallback = std::function<void(int lives)>;
  using SubscriptionId = std::uint64_t;

  static constexpr std::string_view kNumLivesKey = "num_lives";
  static constexpr std::string_view kNextLifeTimeKey = "next_life_time";
  // The level whose attempt is playing and not yet won or charged (absent when none).
  static constexpr std::string_view kLevelInPlayKey = "level_in_play";

  // `clock` is not owned; null means GameClock(). Throws std::invalid_argument when
  // timeToNextLife is not positive (the regeneration arithmetic divides by it).
  explicit LivesSystem(LivesConfig config = {}, const DeviceClock* clock = nullptr);
  // Takes the configuration read after creation (same check as the constructor).
  void SetConfig(LivesConfig config);

  // Lifecycle.
  void Start();                                // recomputes the stock (CheckLives)
  void Update(float frameTime);                // the per-frame countdown step
  void OnApplicationPause(bool paused);        // coming back runs CheckLives; pausing is free
  void OnApplicationQuit(bool levelOnScreen);  // quitting during a level costs one life

  // Recomputes the stock from the stored due time: lives gained while the app was away are
  // added and the countdown resumes. An unreadable due time restarts a full countdown.
  void CheckLives();
  void AddLife();
  // One life fewer; it also pays for the level attempt in play.
  void RemoveLife();
  // A level attempt began / was won: an attempt still open at the next Start (the game was
  // killed on the board or the lose popup) costs one life then.
  void BeginAttempt(int level);
  void SettleAttempt();
  void RefillLives();
  void StartCountdown(int timeToNextLife);
  void StopCountdown();
  // "next_life_time" := now + seconds.
  void SetTimeToNextLife(int seconds);

  // Adds the callbacks (either may be empty) and reports the current state at once: below
  // the maximum every update callback gets (timeSpan, lives), otherwise every finish
  // callback gets (lives). Callbacks run in subscription order.
  SubscriptionId Subscribe(UpdateCallback update, FinishCallback finish);
  void Unsubscribe(SubscriptionId id);

  int Lives() const;  // the stored "num_lives"
  const LivesConfig& Config() const { return config_; }
  TimeSpan timeSpan() const { return timeSpan_; }
  bool runningCountdown() const { return runningCountdown_; }
  float accTime() const { return accTime_; }

 protected:
  void OnStart() override { Start(); }
  void OnUpdate() override;

 private:
  void StoreLives(int lives);
  void NotifyUpdate();
  void NotifyFinish(int lives);

  LivesConfig config_;
  const DeviceClock* clock_;
  TimeSpan timeSpan_{0};
  bool runningCountdown_ = false;
  float accTime_ = 0;
  SubscriptionId nextId_ = 1;
  std::vector<std::pair<SubscriptionId, UpdateCallback>> onCountdownUpdated_;
  std::vector<std::pair<SubscriptionId, FinishCallback>> onCountdownFinished_;
};

}  // namespace jollop::progress
