/*
 * Keeps named timers that can be claimed once per period and remember their claims across
 * launches. ClaimTimerHelper::Init builds one ClaimTimerObject per table row and gives each a
 * clock that calls back into the helper. A timer's state lives in the preferences and is mirrored
 * in its members: Refresh reads the store and decides isReady, and Claim writes the new time and
 * counters back. Init leaves isReady false, so Refresh has to run before an unforced Claim can do
 * anything.
 */
#include "server/claim_timer_helper.h"

#include <cstdint>
#include <ctime>
#include <limits>

#include "engine/core/instances.h"
#include "data/tables/game_data.h"
#include "platform/platform.h"

#if __has_include("server/time_manager.h")
#include "server/time_manager.h"
#define JOLLOP_HAS_TIME_MANAGER 1
#endif

namespace jollop::server {
namespace {

std::unique_ptr<ClaimTimerHelper> g_helper;

int DefaultNow() {
#ifdef JOLLOP_HAS_TIME_MANAGER
  return TimeManager::Instance().TimeStamp();
#else
  // Until the server clock is linked in: the device clock.
  return static_cast<int>(std::time(nullptr));
#endif
}

}  // namespace

ClaimTimerObject::ClaimTimerObject(std::string name, int periodSeconds, bool available, ClaimClock clock)
    : timerName(std::move(name)),
      period(periodSeconds),
      startAvailable(available),
      keyTimeStamp(timerName + "_time_stamp"),
      keyContinuePeriods(timerName + "_continue_periods"),
      keyTriggerTimes(timerName + "_trigger_times"),
      clock_(std::move(clock)) {}

void ClaimTimerObject::Init() {
  auto& prefs = platform::Prefs();
  const int now = clock_();
  if (prefs.HasKey(keyTimeStamp)) {
    lastTimeStamp = prefs.GetInt(keyTimeStamp);
  } else {
    // With now 5000 and a period of 300 an available timer stores 4700, so the first Refresh sees
    // a full period elapsed; otherwise the wait starts now.
    lastTimeStamp = startAvailable ? now - period : now;
    prefs.SetInt(keyTimeStamp, lastTimeStamp);
  }
  auto counter = [&prefs](const std::string& key) {
    if (prefs.HasKey(key)) return prefs.GetInt(key);
    prefs.SetInt(key, 0);
    return 0;
  };
  continuePeriods = counter(keyContinuePeriods);
  triggerTimes = counter(keyTriggerTimes);
  isReady = false;
}

void ClaimTimerObject::Refresh(std::optional<int> at) {
  auto& prefs = platform::Prefs();
  const int now = at ? *at : clock_();
  const int stored = prefs.GetInt(keyTimeStamp);
  lastTimeStamp = stored;
  // Widened before subtracting, because the difference of two ints can overflow an int.
  const std::int64_t elapsed = static_cast<std::int64_t>(now) - stored;
  // A claim time in the future (a clock that moved back) counts as claimable.
  isReady = elapsed >= period || elapsed < 0;
  if (!isReady) return;
  // With period 100 and a claim at 1000, the timer is ready from 1100, keeps its run up to 1200
  // and loses it from 1201. A negative elapsed time takes the other branch and keeps the run.
  if (elapsed > 2 * static_cast<std::int64_t>(period)) {
    continuePeriods = 0;
    prefs.SetInt(keyContinuePeriods, 0);
  } else {
    continuePeriods = prefs.GetInt(keyContinuePeriods);
  }
  triggerTimes = prefs.GetInt(keyTriggerTimes);
}

void ClaimTimerObject::Claim(bool forceClaim, std::optional<int> at) {
  if (!isReady && !forceClaim) return;
  auto& prefs = platform::Prefs();
  const int now = at ? *at : clock_();
  // Stored counters may hold any value; they stop at the largest int instead of wrapping.
  const int continued = continuePeriods < std::numeric_limits<int>::max() ? continuePeriods + 1 : continuePeriods;
  const int triggered = triggerTimes < std::numeric_limits<int>::max() ? triggerTimes + 1 : triggerTimes;
  // The claim time and its counters are one step: a claim is stored whole or not at all.
  prefs.SetInts({{keyTimeStamp, now}, {keyContinuePeriods, continued}, {keyTriggerTimes, triggered}});
  // The members change after the store call returns, so an exception from it leaves them as they
  // were.
  lastTimeStamp = now;
  continuePeriods = continued;
  triggerTimes = triggered;
}

ClaimTimerHelper& ClaimTimerHelper::Instance() {
  if (!g_helper) g_helper = std::make_unique<ClaimTimerHelper>();
  return *g_helper;
}

void ClaimTimerHelper::ResetInstance() { g_helper.reset(); }

int ClaimTimerHelper::Now() const { return clock_ ? clock_() : DefaultNow(); }

void ClaimTimerHelper::Init() {
  decltype(timers) built;
  for (const auto& row : data::GameData::Instance().claimTimerDataList) {
    // Tested before a timer is built, so a repeated row never touches the stored values of the
    // first.
    if (built.count(row->timerName)) {
      platform::LogWarning("Timer已经被添加，类型：" + row->timerName);
      continue;
    }
    // The lambda asks the helper at each reading, so a clock set later reaches timers already
    // built.
    auto timer = std::make_unique<ClaimTimerObject>(row->timerName, row->period, row->startAvailable == 1,
                                                    [this] { return Now(); });
    timer->Init();
    built.emplace(row->timerName, std::move(timer));
  }
  // Replacing the map destroys the old timers; pointers from an earlier GetClaimTimer are invalid
  // after this.
  timers = std::move(built);
}

ClaimTimerObject* ClaimTimerHelper::GetClaimTimer(std::string_view timerName) {
  auto it = timers.find(timerName);
  return it == timers.end() ? nullptr : it->second.get();
}

// Each new engine host starts from a fresh instance.
const engine::InstanceReset kClaimTimerHelperReset([] { ClaimTimerHelper::ResetInstance(); });

}  // namespace jollop::server
