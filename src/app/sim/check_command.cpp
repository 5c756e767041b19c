// jollop-sim check: static faults of each level, and boards the bot never wins.
#include <fmt/format.h>

#include "board/bots/board_batch.h"
#include "board/bots/level_check.h"
#include "board/level/level_format.h"
#include "sim_commands.h"

namespace jollop::sim {

using namespace jollop::board;

int Check(const Args& a) {
  const GameConfiguration config = LoadJsonFile<GameConfiguration>(ConfigPath(a));
  std::vector<Level> levels;
  std::vector<std::vector<std::string>> warnings;
  int faulty = 0;
  for (const auto& f : a.files) {
    try {
      levels.push_back(LoadJsonFile<Level>(f));
      warnings.push_back(CheckLevel(levels.back()));
    } catch (const LevelFormatError& e) {
      fmt::print("{}: does not load: {}\n", f, e.fault());
      ++faulty;
      levels.emplace_back();
      warnings.push_back({});
    }
  }
  std::vector<const Level*> playable;
  std::vector<std::size_t> index;
  for (std::size_t i = 0; i < levels.size(); ++i)
    if (levels[i].width > 0) {
      playable.push_back(&levels[i]);
      index.push_back(i);
    }
  const auto results = PlayBatch(playable, config, a.batch, Progress);
  for (std::size_t p = 0; p < playable.size(); ++p) {
    const LevelSummary s = Summarise(results[p]);
    auto& w = warnings[index[p]];
    if (s.wins == 0 && s.winRateWithContinue == 0)
      w.push_back(fmt::format("unwinnable: the {} bot won none of {} games", a.batch.bot, s.runs));
    if (s.stuck > 0) w.push_back(fmt::format("{} of {} games did not end (stuck)", s.stuck, s.runs));
  }
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (warnings[i].empty()) continue;
    ++faulty;
    for (const auto& line : warnings[i]) fmt::print("{}: warning: {}\n", a.files[i], line);
  }
  fmt::print("{} level(s) checked, {} with warnings\n", a.files.size(), faulty);
  return faulty == 0 ? 0 : 1;
}

}  // namespace jollop::sim
