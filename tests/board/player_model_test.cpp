// The player model and the batches the simulator and the level tuner play: results that do
// not depend on the number of threads, the model's knobs doing what they say, stuck games
// kept apart from losses, the continue offer and in-level boosters.
#include <gtest/gtest.h>

#include "board/bots/board_batch.h"
#include "board/board_fixture.h"
#include "board/level/level_format.h"

namespace jollop::board::test {
namespace {

const std::string kResources = JOLLOP_RESOURCE_DIR;

GameConfiguration ShippedConfig() {
  return LoadJsonFile<GameConfiguration>(ResourceFilePath(kResources, "game_configuration"));
}
Level Shipped(int n) { return LoadJsonFile<Level>(ResourceFilePath(kResources, "Levels/" + std::to_string(n))); }

// Games store progress; an in-memory store stands in for the player's.
class PlayerModel : public ::testing::Test {
 protected:
  PlayerModel() {
    platform::Services services;
    services.prefs = &prefs;
    platform::SetCurrent(services);
  }
  ~PlayerModel() override { platform::SetCurrent({}); }
  LevelSummary Run(const Level& level, BatchPlan plan) {
    return Summarise(PlayBatch({&level}, config, plan).front());
  }
  MemoryPreferences prefs;
  const GameConfiguration config = ShippedConfig();
};

TEST_F(PlayerModel, ResultsDoNotDependOnTheNumberOfThreads) {
  // A moves level with ice and a timed level, with every knob of the model in play.
  const Level a = Shipped(11), b = Shipped(12), c = Shipped(9);
  BatchPlan plan;
  plan.runs = 24;
  plan.seed = 5;
  plan.options.continueOffer = true;
  plan.options.player.boosterStock = 1;
  plan.jobs = 1;
  const auto one = PlayBatch({&a, &b, &c}, config, plan);
  plan.jobs = 4;
  const auto four = PlayBatch({&a, &b, &c}, config, plan);
  ASSERT_EQ(one.size(), 3u);
  for (std::size_t l = 0; l < one.size(); ++l)
    for (std::size_t r = 0; r < one[l].size(); ++r) {
      const GameResult& x = one[l][r];
      const GameResult& y = four[l][r];
      SCOPED_TRACE(testing::Message() << "level " << l << " run " << r);
      EXPECT_EQ(x.seed, RunSeed(5, static_cast<int>(r)));
      EXPECT_EQ(x.seed, y.seed);
      EXPECT_EQ(x.score, y.score);
      EXPECT_EQ(x.movesUsed, y.movesUsed);
      EXPECT_EQ(x.wonWithContinue, y.wonWithContinue);
      EXPECT_EQ(x.limitLeft, y.limitLeft);
      EXPECT_EQ(x.boostersUsed, y.boostersUsed);
      EXPECT_EQ(x.inLevelBoostersUsed, y.inLevelBoostersUsed);
    }
  // The caller's store is back in place.
  EXPECT_EQ(&platform::Prefs(), &prefs);
}

TEST_F(PlayerModel, MistakesAndLookAheadChangeHowOftenItWins) {
  Level level = Shipped(2);
  level.limit = 11;  // tight enough that play quality shows
  BatchPlan plan;
  plan.runs = 200;
  plan.jobs = 2;
  plan.options.player.mistakeRate = 0;
  const double careful = Run(level, plan).winRate;
  plan.options.player.mistakeRate = 0.6;
  const double careless = Run(level, plan).winRate;
  EXPECT_GT(careful, careless + 0.1);
}

TEST_F(PlayerModel, PenaltyTapsCostMovesOnlyWhenTheLevelHasAPenalty) {
  Level level = Shipped(1);
  BatchPlan plan;
  plan.runs = 30;
  plan.jobs = 2;
  plan.options.player.penaltyTapRate = 0.5;
  const LevelSummary free = Run(level, plan);
  EXPECT_GT(free.meanPenaltyTaps, 1.0);
  level.penalty = 2;
  const LevelSummary costly = Run(level, plan);
  EXPECT_LT(costly.winRate, free.winRate - 0.2);
  plan.options.player.penaltyTapRate = 0;
  EXPECT_EQ(Run(level, plan).meanPenaltyTaps, 0.0);
}

TEST_F(PlayerModel, TheContinueOfferTurnsSomeLossesIntoWins) {
  Level level = Shipped(2);
  level.limit = 9;
  BatchPlan plan;
  plan.runs = 100;
  plan.jobs = 2;
  const LevelSummary without = Run(level, plan);
  plan.options.continueOffer = true;
  const LevelSummary with = Run(level, plan);
  // The first attempts are the same games; the continue only adds wins after them.
  EXPECT_DOUBLE_EQ(with.winRate, without.winRate);
  EXPECT_GT(with.winRateWithContinue, with.winRate);
  EXPECT_DOUBLE_EQ(without.winRateWithContinue, without.winRate);
}

TEST_F(PlayerModel, InLevelBoostersAreSpentWhenTheLevelIsAboutToBeLost) {
  Level level = Shipped(2);
  level.limit = 9;
  SimulationOptions options;
  options.player.boosterStock = 1;
  int used = 0;
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    prefs.DeleteAll();
    const GameResult r = PlayGame(level, config, seed, "player", options);
    used += r.inLevelBoostersUsed;
    // One of each kind at most, and the store counts them down.
    EXPECT_LE(r.inLevelBoostersUsed, kNumBoosterTypes);
    int left = 0;
    for (int b = 0; b < kNumBoosterTypes; ++b) left += prefs.GetInt("num_boosters_" + std::to_string(b), 0);
    EXPECT_EQ(left, kNumBoosterTypes - r.inLevelBoostersUsed);
  }
  EXPECT_GT(used, 0);
}

TEST_F(PlayerModel, MoreInLevelBoostersNeverLoseMoreGamesOrLeaveOneStuck) {
  // An ice level and a level of several goals: each booster goes where its pattern clears
  // the most for the goals still open, and is placed on a cell that takes it.
  for (const int n : {45, 100}) {
    SCOPED_TRACE("level " + std::to_string(n));
    const Level level = Shipped(n);
    BatchPlan plan;
    plan.runs = 300;
    plan.seed = 3;
    double last = -1;
    for (const int stock : {0, 1, 3}) {
      plan.options.player.boosterStock = stock;
      const LevelSummary s = Run(level, plan);
      EXPECT_EQ(s.stuck, 0) << stock;
      EXPECT_GE(s.winRate, last - 0.03) << stock;
      last = s.winRate;
    }
  }
}

TEST_F(PlayerModel, AGameWithoutAnyMoveIsStuckNotLost) {
  // Balls only: nothing to tap, and regeneration replaces colour blocks only.
  Level level = MakeLevel({"BBB", "BBB"});
  level.limit = 50;
  SimulationOptions options;
  options.maxSeconds = 30;
  const GameResult r = PlayGame(level, PlainConfig(), 3, "player", options);
  EXPECT_TRUE(r.stuck);
  EXPECT_FALSE(r.won);
  EXPECT_GT(r.reshuffles, 0);
  const LevelSummary s = Summarise({r, GameResult{true, 5, 900, 2, 10}});
  EXPECT_EQ(s.stuck, 1);
  EXPECT_EQ(s.wins, 1);
  EXPECT_EQ(s.losses, 0);
  EXPECT_DOUBLE_EQ(s.winRate, 1.0);
}

TEST(PlayerSummary, WinsAndLossesApartWithIntervalAndFailingGoals) {
  std::vector<GameResult> results;
  for (int i = 0; i < 10; ++i) {
    GameResult r;
    r.won = r.wonWithContinue = i < 4;
    r.movesUsed = r.won ? 10 : 20;
    r.score = r.won ? 1000 : 500;
    r.limitLeft = r.won ? 3 : 0;
    r.failedGoal = r.won ? -1 : (i % 2);
    results.push_back(r);
  }
  const LevelSummary s = Summarise(results);
  EXPECT_EQ(s.wins, 4);
  EXPECT_EQ(s.losses, 6);
  EXPECT_DOUBLE_EQ(s.winMeanMoves, 10);
  EXPECT_DOUBLE_EQ(s.lossMeanMoves, 20);
  EXPECT_DOUBLE_EQ(s.winMeanLimitLeft, 3);
  EXPECT_DOUBLE_EQ(s.lossMeanScore, 500);
  ASSERT_EQ(s.failedGoals.size(), 2u);
  EXPECT_EQ(s.failedGoals[0], 3);
  EXPECT_EQ(s.failedGoals[1], 3);
  // Wilson 95% interval of 4 in 10.
  EXPECT_NEAR(s.winRateLow, 0.168, 0.001);
  EXPECT_NEAR(s.winRateHigh, 0.687, 0.001);
}

TEST(PlayerSummary, WilsonIntervalEdges) {
  struct Case { int wins, trials; double low, high; };
  const Case cases[] = {{0, 20, 0.0, 0.161}, {20, 20, 0.839, 1.0}, {50, 100, 0.404, 0.596}, {0, 0, 0.0, 1.0}};
  for (const Case& c : cases) {
    const Interval i = WilsonInterval(c.wins, c.trials);
    EXPECT_NEAR(i.low, c.low, 0.001) << c.wins << "/" << c.trials;
    EXPECT_NEAR(i.high, c.high, 0.001) << c.wins << "/" << c.trials;
  }
  // Exact where every game or none was won.
  for (const int n : {3, 200, 2000}) {
    EXPECT_EQ(WilsonInterval(n, n).high, 1.0) << n;
    EXPECT_EQ(WilsonInterval(0, n).low, 0.0) << n;
  }
}

}  // namespace
}  // namespace jollop::board::test
