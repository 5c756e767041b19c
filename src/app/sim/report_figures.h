#pragma once
// The figures `jollop-sim report` prints beside its picture: what the stars reward, the
// obstacles asked for against those shipped, timed levels by pace, the difficulty
// dashboard and the funnel of model players through the levels.
#include <map>
#include <string>
#include <vector>

#include "board/design/level_design.h"
#include "board/level/level.h"
#include "board/bots/board_simulation.h"

namespace jollop::sim {

struct LevelFigures {
  const board::Level* level = nullptr;
  const board::design::DesignRow* row = nullptr;  // null without a design table
  int chapter = 0;
  board::LevelSummary summary;
  const std::vector<board::GameResult>* results = nullptr;
};

// Per chapter, over the move levels: mean moves of 1-star and of 3-star wins, how many
// levels give 3 stars to faster wins than 1 star, 0-star wins and the 3-star share.
std::string StarsTable(const std::vector<LevelFigures>& levels);

// Per chapter: ice, stones and balls per level that the table asks for and that ship.
std::string ObstaclesTable(const std::vector<LevelFigures>& levels);

// Ice, stones and balls on a board.
int ObstaclesOn(const board::Level& level);

// Pass rates of the timed levels at several median paces: rates[pace][timed level].
std::string PaceTable(const std::vector<LevelFigures>& timed, const std::vector<double>& paces,
                      const std::vector<std::vector<double>>& rates);

// Attempts per pass, near-miss rate (losses with the goals 80% met), moves left at the win
// (histogram over the move levels) and boosters used, per chapter.
std::string Dashboard(const std::vector<LevelFigures>& levels);

// How many of `players` model players reach each level: a player attempts a level until
// it is won; each attempt wins with the level's pass rate, or with one continue (for the
// share of players who take continues) with its rate after a continue; a loss costs a
// life, and each loss makes the player quit with a chance that is higher once the five
// lives are gone. reached[i] is the number who start level i+1.
struct FunnelModel {
  int players = 10000;
  int lives = 5;
  double continueTakers = 0.3;  // share of players who watch an advert for the continue
  double quitPerLoss = 0.04;
  double quitOutOfLives = 0.25;
  std::uint64_t seed = 1;
};
std::vector<int> Funnel(const std::vector<double>& passRate, const std::vector<double>& passWithContinue,
                        const FunnelModel& model);
std::string FunnelTable(const std::vector<int>& reached, int players);

}  // namespace jollop::sim
