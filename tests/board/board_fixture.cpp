/*
 * Builds test levels from text rows and runs them in a Session. The session makes its own
 * preferences the current ones, then creates and starts the driver, and by default waits out the
 * goals popup so that a test can tap at once. A second session alive at the same time would
 * replace the first one's services.
 */
#include "board/board_fixture.h"

#include <stdexcept>

#include "board/rules/board_text.h"

namespace jollop::board::test {


Level MakeLevel(const std::vector<std::string>& rows, const std::vector<std::string>& ice) {
  Level level;
  level.id = 1;
  level.height = static_cast<int>(rows.size());
  // The first row gives the width, so there must be at least one row.
  level.width = static_cast<int>(rows[0].size());
  level.tiles = TilesFromRows(rows, ice);
  level.limitType = LimitType::Moves;
  level.limit = 10;
  // A single colour makes random cells and refills predictable.
  level.availableColors = {ColorBlockType::ColorBlock1};
  level.score1 = 100;
  level.score2 = 200;
  level.score3 = 300;
  for (int b = 0; b < kNumBoosterTypes; ++b) level.availableBoosters.Set(static_cast<BoosterType>(b), true);
  // An open goal by default, so a move does not end the level.
  auto goal = std::make_shared<ReachScoreGoal>();
  goal->score = 1000000;
  level.goals.push_back(goal);
  return level;
}

char CellChar(const GameModel& m, int x, int y) { return CellLetter(m, x, y); }

std::vector<std::string> Rows(const GameModel& m) { return BoardRows(m); }

GameConfiguration PlainConfig() {
  GameConfiguration c;
  c.defaultTileScore = 10;
  BlockerScore ice;
  ice.type = BlockerType::Ice;
  ice.score = 20;
  c.tileScoreOverrides.push_back(ice);
  c.numExtraMoves = 5;
  c.numExtraTime = 30;
  return c;
}

Session::Session(Level level, GameConfiguration config, std::uint64_t seed, bool startPlay) {
  platform::Services services;
  services.prefs = &prefs;
  platform::SetCurrent(services);
  // The driver keeps using the recorder and environment by pointer; both are declared before it in
  // Session and so outlive it.
  driver = std::make_unique<BoardDriver>(std::move(level), std::move(config), seed, &recorder,
                                         &environment);
  driver->Start();
  if (startPlay) driver->Advance(BoardDriver::kGoalsPopupTime);
}

// Runs before the members are destroyed, so the current services stop pointing at prefs while it
// still exists.
Session::~Session() { platform::SetCurrent({}); }

}  // namespace jollop::board::test
