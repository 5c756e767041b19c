#pragma once
// Named periodic claim timers, one per ClaimTimerData row, persisted in the preferences
// store under timerName + "_time_stamp", "_continue_periods" and "_trigger_times". A timer
// becomes claimable one period after its last claim and counts the periods claimed in a
// row; "now" is the server-based TimeManager clock.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace jollop::server {

// Seconds since 1970 as the claim timers see them.
using ClaimClock = std::function<int()>;

class ClaimTimerObject {
 public:
  ClaimTimerObject(std::string timerName, int period, bool startAvailable, ClaimClock clock);

  // Reads or creates the three stored values (see the class comment).
  void Init();
  // Recomputes IsReady from the stored claim time and reloads the counters, as of `at`
  // (seconds since 1970) when given, else now.
  void Refresh(std::optional<int> at = std::nullopt);
  // Claims the current period when ready, or always with forceClaim; the claim is stamped
  // `at` (seconds since 1970) when given, else now.
  void Claim(bool forceClaim = false, std::optional<int> at = std::nullopt);

  bool IsReady() const { return isReady; }
  int ContinuePeriods() const { return continuePeriods; }
  int TriggerTimes() const { return triggerTimes; }

  std::string timerName;
  int period = 0;
  bool startAvailable = false;
  std::string keyTimeStamp;
  std::string keyContinuePeriods;
  std::string keyTriggerTimes;
  int lastTimeStamp = 0;
  bool isReady = false;
  int continuePeriods = 0;
  int triggerTimes = 0;

 private:
  ClaimClock clock_;
};

class ClaimTimerHelper {
 public:
  static ClaimTimerHelper& Instance();
  static void ResetInstance();

  // Builds every timer from GameData's claim timer table (first row of a name wins; a
  // repeated name logs "Timer已经被添加，类型：" + name).
  void Init();
  // The timer of that name, or null.
  ClaimTimerObject* GetClaimTimer(std::string_view timerName);

  // The clock the timers read; TimeManager::Instance().TimeStamp() by default.
  void SetClock(ClaimClock clock) { clock_ = std::move(clock); }
  int Now() const;

  std::map<std::string, std::unique_ptr<ClaimTimerObject>, std::less<>> timers;

 private:
  ClaimClock clock_;
};

}  // namespace jollop::server
