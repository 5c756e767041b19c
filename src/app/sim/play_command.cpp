// jollop-sim play: statistics of many games per level, and the record of every run.
#include <fstream>
#include <iostream>
#include <stdexcept>

#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "board/bots/board_batch.h"
#include "board/level/level_format.h"
#include "sim_commands.h"

namespace jollop::sim {

using namespace jollop::board;

namespace {

// The bot's player settings, copied into every line of the runs file so that each record carries
// what its game was played with.
nlohmann::ordered_json PlayerJson(const BatchPlan& b) {
  const auto& p = b.options.player;
  return {{"mistakeRate", p.mistakeRate}, {"lookAhead", p.lookAhead}, {"boosterTapRate", p.boosterTapRate},
          {"penaltyTapRate", p.penaltyTapRate}, {"boosterStock", p.boosterStock}};
}

// Gives "?" for an index outside the level's goals instead of reading past the list.
std::string GoalName(const Level& level, int g) {
  if (g < 0 || g >= static_cast<int>(level.goals.size())) return "?";
  return level.goals[static_cast<std::size_t>(g)]->Description();
}

}  // namespace

int Play(const Args& a) {
  const GameConfiguration config = LoadJsonFile<GameConfiguration>(ConfigPath(a));
  std::vector<Level> levels;
  // A level that does not load throws out of Play before any game is run, unlike Check, which
  // reports the file and goes on.
  for (const auto& f : a.files) levels.push_back(LoadJsonFile<Level>(f));
  // Taken only once levels is full: push_back can move the vector's elements, which would leave
  // earlier pointers dangling.
  std::vector<const Level*> pointers;
  for (const auto& l : levels) pointers.push_back(&l);
  // results[l] belongs to levels[l] and a.files[l]; the loop below relies on the three sharing one
  // index.
  const auto results = PlayBatch(pointers, config, a.batch, Progress);

  std::ofstream runs;
  if (!a.runsOut.empty()) {
    // An existing file is emptied, so it holds the records of this call alone.
    runs.open(a.runsOut, std::ios::trunc);
    if (!runs) throw std::runtime_error("cannot write " + a.runsOut);
  }
  // Made an array from the start, so a report without levels prints as [] and not null.
  nlohmann::ordered_json report = nlohmann::ordered_json::array();
  for (std::size_t l = 0; l < levels.size(); ++l) {
    const Level& level = levels[l];
    const LevelSummary s = Summarise(results[l]);
    // Names the limit in both forms of output: a level limited by moves gives the key "movesLeft",
    // any other "secondsLeft".
    const char* unit = level.limitType == LimitType::Moves ? "moves" : "seconds";
    if (runs) {
      for (std::size_t r = 0; r < results[l].size(); ++r) {
        const GameResult& g = results[l][r];
        // Absolute paths: a runs file is replayed from any directory.
        nlohmann::ordered_json line{{"file", std::filesystem::absolute(a.files[l]).string()},
                                    {"config", std::filesystem::absolute(ConfigPath(a)).string()}, {"level", level.id},
                                    {"run", r}, {"seed", g.seed}, {"bot", a.batch.bot},
                                    {"secondsPerMove", a.batch.options.secondsPerMove},
                                    {"paceSpread", a.batch.options.paceSpread},
                                    {"maxSeconds", a.batch.options.maxSeconds},
                                    {"continueOffer", a.batch.options.continueOffer},
                                    {"player", PlayerJson(a.batch)}, {"won", g.won},
                                    {"wonWithContinue", g.wonWithContinue}, {"stuck", g.stuck},
                                    {"score", g.score}, {"movesUsed", g.movesUsed}};
        // dump() without an indent puts the whole record on one line, so the file can be read one
        // run per line.
        runs << line.dump() << "\n";
      }
    }
    nlohmann::ordered_json failed = nlohmann::ordered_json::array();
    // Goals that lost no game are left out. Losses of {0, 7, 2} give two entries, goal 1 with 7
    // and goal 2 with 2.
    for (std::size_t g = 0; g < s.failedGoals.size(); ++g)
      if (s.failedGoals[g] > 0) failed.push_back({{"goal", GoalName(level, static_cast<int>(g))}, {"losses", s.failedGoals[g]}});
    // JSON is gathered here and printed as one document after the loop, hence the continue past
    // the text lines. Rates go in as fractions, while the text form multiplies them by 100: a win
    // rate of 0.425 is printed as 42.5%.
    if (a.json) {
      report.push_back({{"file", a.files[l]}, {"level", level.id}, {"runs", s.runs}, {"wins", s.wins},
                        {"losses", s.losses}, {"stuck", s.stuck}, {"winRate", s.winRate},
                        {"winRateLow", s.winRateLow}, {"winRateHigh", s.winRateHigh},
                        {"winRateWithContinue", s.winRateWithContinue}, {"meanMoves", s.meanMoves},
                        {"win", {{"meanMoves", s.winMeanMoves}, {"meanScore", s.winMeanScore},
                                 {std::string(unit) + "Left", s.winMeanLimitLeft}}},
                        {"loss", {{"meanMoves", s.lossMeanMoves}, {"meanScore", s.lossMeanScore}, {"failedGoals", failed}}},
                        {"scoreP10", s.scoreP10}, {"scoreP50", s.scoreP50}, {"scoreP90", s.scoreP90},
                        {"stars1", s.oneStar}, {"stars2", s.twoStars}, {"stars3", s.threeStars},
                        {"zeroStarWins", s.zeroStarWins}, {"oneStarWinMoves", s.oneStarWinMoves},
                        {"threeStarWinMoves", s.threeStarWinMoves}, {"nearMissRate", s.nearMissRate},
                        {"reshuffles", s.meanReshuffles}, {"boostersMade", s.meanBoostersMade},
                        {"boostersUsed", s.meanBoostersUsed}, {"penaltyTaps", s.meanPenaltyTaps}});
      continue;
    }
    std::string failText;
    // Each piece starts with its own space because it follows "failing goal:" directly; with no
    // failed goal the line ends in " -".
    for (const auto& f : failed) failText += fmt::format(" \"{}\" {}", f["goal"].get<std::string>(), f["losses"].get<int>());
    fmt::print("{} (level {}): {} runs, win rate {:.1f}% [{:.1f}-{:.1f}]{}, stuck {}\n", a.files[l], level.id,
               s.runs, 100 * s.winRate, 100 * s.winRateLow, 100 * s.winRateHigh,
               a.batch.options.continueOffer ? fmt::format(", with one continue {:.1f}%", 100 * s.winRateWithContinue) : "",
               s.stuck);
    fmt::print("  wins {}: mean moves {:.1f}, mean score {:.0f}, {} left {:.1f}\n", s.wins, s.winMeanMoves,
               s.winMeanScore, unit, s.winMeanLimitLeft);
    fmt::print("  losses {}: mean moves {:.1f}, mean score {:.0f}, failing goal:{}\n", s.losses, s.lossMeanMoves,
               s.lossMeanScore, failText.empty() ? " -" : failText);
    fmt::print("  score p10 {} p50 {} p90 {}; stars 1: {:.1f}% 2: {:.1f}% 3: {:.1f}%\n", s.scoreP10, s.scoreP50,
               s.scoreP90, 100 * s.oneStar, 100 * s.twoStars, 100 * s.threeStars);
    fmt::print("  moves of wins with 1 star {:.1f}, with 3 stars {:.1f}; wins without a star {}\n", s.oneStarWinMoves,
               s.threeStarWinMoves, s.zeroStarWins);
    fmt::print("  per game: reshuffles {:.2f}, boosters made {:.2f}, used {:.2f}, penalty taps {:.2f}\n",
               s.meanReshuffles, s.meanBoostersMade, s.meanBoostersUsed, s.meanPenaltyTaps);
  }
  // The bot and the batch seed hold for all levels and are written once; the seed of a single game
  // is in the runs file.
  if (a.json)
    std::cout << nlohmann::ordered_json{{"bot", a.batch.bot}, {"seed", a.batch.seed}, {"levels", report}}.dump(2)
              << "\n";
  // Success means the games were played and reported, however many were lost; a level that does
  // not load or a runs file that does not open leaves by an exception instead.
  return 0;
}

}  // namespace jollop::sim
