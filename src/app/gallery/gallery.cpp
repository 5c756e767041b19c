/*
 * Collects the entries that static Registration objects hand in before main, gives them out
 * sorted, and writes the stored player state that many of them start from.
 */
#include "app/gallery/gallery.h"

#include <algorithm>
#include <chrono>

#include "progress/models/lives_system.h"

namespace jollop::app {
namespace {
// A function-local static is created on first use, so registrations in other source files can run
// in any order.
std::vector<GalleryEntry>& Registry() {
  static std::vector<GalleryEntry> entries;
  return entries;
}
}  // namespace

GalleryEntry::Registration::Registration(GalleryEntry entry) { Registry().push_back(std::move(entry)); }

std::vector<GalleryEntry> GalleryEntries() {
  // Sorts a copy, so the registry keeps its own order.
  std::vector<GalleryEntry> all = Registry();
  std::sort(all.begin(), all.end(), [](const GalleryEntry& a, const GalleryEntry& b) { return a.name < b.name; });
  return all;
}

void TypicalPlayer(platform::Preferences& prefs) {
  // Overwrites these keys, so an entry's own values must be set after this call.
  prefs.SetInt("next_level", 6);
  prefs.SetInt("last_level", 6);
  const int stars[] = {3, 2, 3, 1, 2};
  for (int level = 1; level <= 5; ++level) prefs.SetInt("level_stars_" + std::to_string(level), stars[level - 1]);
  prefs.SetInt("num_lives", 3);
  // The next life is 12:34 away.
  const auto due = progress::SystemClock().Now() + std::chrono::seconds(12 * 60 + 34);
  prefs.SetString("next_life_time", std::to_string(progress::EncodeDateTimeCode(due)));
  // Part-way through the game, the first-time guidance is behind them.
  prefs.SetInt("guide_first_group", 1);
  prefs.SetInt("guide_first_booster", 1);
}

}  // namespace jollop::app
