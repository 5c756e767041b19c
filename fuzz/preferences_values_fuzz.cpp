// Every preference value the game reads back, taken from the input (one value a line, in
// the order of the keys below; a line that is an integer is stored as one), then the models
// that read them: lives with their due time, the claim timers, level progress, boosters.
#include <charconv>

#include "board/bots/memory_preferences.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "progress/models/booster_model.h"
#include "progress/models/level_progress.h"
#include "progress/models/lives_system.h"
#include "server/claim_timer_helper.h"

namespace {

// Time stands still at one instant, one hour ahead of UTC, so the same input replays the same way
// whatever the machine's clock says.
class FixedClock final : public jollop::progress::DeviceClock {
 public:
  jollop::progress::Instant Now() const override {
    return jollop::progress::Instant(std::chrono::duration_cast<jollop::progress::Ticks>(std::chrono::seconds(1767225600)));
  }
  std::chrono::seconds UtcOffset(jollop::progress::Instant) const override { return std::chrono::seconds(3600); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace jollop;
  fuzz::Quiet();
  static const char* const kKeys[] = {"num_lives", "next_life_time", "next_level", "last_level", "lose_level_num",
                                      "level_stars_1", "level_score_1", "num_boosters_0", "num_boosters_3",
                                      "daily_reward_time_stamp", "daily_reward_continue_periods",
                                      "daily_reward_trigger_times"};
  board::MemoryPreferences prefs;
  std::string_view input = fuzz::Text(data, size);
  for (const char* key : kKeys) {
    // Keys left over when the input runs out stay unset, so the models also run with missing
    // preferences.
    if (input.empty()) break;
    // Without a newline, find gives npos and the minimum makes the rest of the input the value.
    const std::size_t end = std::min(input.find('\n'), input.size());
    const std::string_view value = input.substr(0, end);
    // Skips the newline too, but never past the end, which remove_prefix doesn't allow: "5\n7"
    // drops 2 characters, then min(2, 1) = 1.
    input.remove_prefix(std::min(end + 1, input.size()));
    int n = 0;
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // The whole line must be an integer that fits an int: "12" is stored as a number, while "12x",
    // an out-of-range number or an empty line is stored as text.
    if (ec == std::errc() && ptr == value.data() + value.size() && !value.empty()) prefs.SetInt(key, n);
    else prefs.SetString(key, value);
  }
  platform::Services services;
  services.prefs = &prefs;
  platform::SetCurrent(services);

  // Whatever input remains after the twelve keys' lines is parsed as a date code, often an empty
  // string.
  static const FixedClock clock;
  (void)progress::ParseDateTimeCode(input, clock);
  progress::LivesSystem lives({5, 1200}, &clock);
  lives.Start();
  for (int i = 0; i < 3; ++i) lives.Update(1.0f);
  lives.RemoveLife();
  lives.OnApplicationPause(false);

  // Uses the same second as FixedClock, so both time sources agree.
  server::ClaimTimerObject timer("daily_reward", 86400, true, [] { return 1767225600; });
  timer.Init();
  timer.Refresh();
  timer.Claim(false);

  (void)progress::LevelProgress::NextLevel();
  (void)progress::LevelProgress::LastSelectedLevel();
  (void)progress::LevelProgress::StoreResult(1, 1000, 100, 500, 900);
  for (int level : {1, 57, 200}) {  // what callers pass: level numbers
    (void)progress::LevelProgress::UnlockAfterWin(level);
    progress::LevelProgress::UnlockAfterPass(level);
  }
  progress::LevelProgress::SetLoseLevelCount(progress::LevelProgress::LoseLevelCount());

  progress::BoosterModel boosters;
  // The keys above include booster entries for 0 and 3 only.
  for (int type = 0; type < 4; ++type) {
    boosters.UseBoosterCountByType(type);
  }
  // The installed services point at the local prefs, so they are replaced before it goes out of
  // scope.
  platform::SetCurrent({});
  return 0;
}
