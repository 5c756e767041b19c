/*
 * Checks the rules for stored level progress: unlocking, stars, best scores, the last chosen
 * level, the loss counter and the reset. The tests set up preference keys directly and read
 * results back through the class or the raw keys, so the key names are pinned as well.
 */
#include "progress/models/level_progress.h"

#include <gtest/gtest.h>

#include "data/data_fixture.h"

namespace jollop::progress {
namespace {

class Progress : public jollop::testing::DataWorld {};

TEST_F(Progress, WinningUnlocksOnlyTheHighestUnlockedLevel) {
  EXPECT_EQ(LevelProgress::NextLevel(), 1);
  EXPECT_FALSE(LevelProgress::UnlockAfterWin(5));  // next counts as 1
  // A refused win writes nothing, so the key stays absent instead of being stored as 1.
  EXPECT_FALSE(prefs->HasKey("next_level"));
  EXPECT_TRUE(LevelProgress::UnlockAfterWin(1));
  EXPECT_EQ(prefs->GetInt("next_level"), 2);
  EXPECT_FALSE(LevelProgress::UnlockAfterWin(1));  // replaying an old level
  EXPECT_EQ(LevelProgress::NextLevel(), 2);
}

// Passing a level may raise the stored unlock but does not lower it: with 10 stored, passing level
// 3 leaves 10. Level 200 is the last, so its successor is 1; that is stored over 0, while a stored
// 5 stays.
TEST_F(Progress, PassingALevelUnlocksItsSuccessorOrWrapsAfterTheLast) {
  struct Case { int stored; int level; int expected; };
  const Case cases[] = {{0, 3, 4}, {10, 3, 10}, {3, 3, 4}, {0, 200, 1}, {5, 200, 5}};
  for (const Case& c : cases) {
    prefs->SetInt("next_level", c.stored);
    LevelProgress::UnlockAfterPass(c.level);
    EXPECT_EQ(prefs->GetInt("next_level"), c.expected) << c.stored << " " << c.level;
  }
}

// The return value is the stars of this run, while the store keeps the best: 2500 points over a
// stored 3 returns 2 and leaves 3. A threshold counts once it is reached, so 1000 earns one star
// and 999 none.
TEST_F(Progress, StarsKeepTheBestAndScoresOnlyRise) {
  struct Case { int stored; int score; int stars; int storedAfter; };
  // Thresholds 1000 < 2000 < 3000.
  const Case cases[] = {
      {0, 999, 0, 0}, {0, 1000, 1, 1}, {0, 2500, 2, 2}, {0, 3000, 3, 3},
      {3, 2500, 2, 3}, {2, 1500, 1, 2}, {1, 2000, 2, 2}, {2, 3100, 3, 3},
  };
  for (const Case& c : cases) {
    prefs->DeleteAll();
    if (c.stored) prefs->SetInt("level_stars_7", c.stored);
    EXPECT_EQ(LevelProgress::StoreResult(7, c.score, 1000, 2000, 3000), c.stars) << c.score;
    EXPECT_EQ(prefs->GetInt("level_stars_7"), c.storedAfter) << c.stored << " " << c.score;
    // A result without stars leaves no key behind, not a stored 0.
    EXPECT_EQ(prefs->HasKey("level_stars_7"), c.storedAfter != 0);
  }
  prefs->DeleteAll();
  LevelProgress::StoreResult(7, 1500, 1000, 2000, 3000);
  LevelProgress::StoreResult(7, 1200, 1000, 2000, 3000);
  EXPECT_EQ(LevelProgress::BestScore(7), 1500);
  LevelProgress::StoreResult(7, 1501, 1000, 2000, 3000);
  EXPECT_EQ(LevelProgress::BestScore(7), 1501);
  LevelProgress::StorePassedStars(8);
  EXPECT_EQ(LevelProgress::Stars(8), 3);
}

TEST_F(Progress, LastLevelClampsAndLossCounterNeverGoesNegative) {
  EXPECT_EQ(LevelProgress::LastSelectedLevel(), 1);
  for (auto [in, out] : {std::pair{0, 1}, {57, 57}, {201, 200}, {-4, 1}}) {
    LevelProgress::SetLastSelectedLevel(in);
    EXPECT_EQ(prefs->GetInt("last_level"), out);
  }
  LevelProgress::SetLoseLevelCount(3);
  EXPECT_EQ(LevelProgress::LoseLevelCount(), 3);
  LevelProgress::SetLoseLevelCount(-2);
  // The fallback of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(prefs->GetInt("lose_level_num", -1), 0);
}

TEST_F(Progress, ResetClearsStarsAndUnlocksButKeepsScoresAndBoosters) {
  prefs->SetInt("next_level", 50);
  prefs->SetInt("last_level", 42);
  prefs->SetInt("level_stars_1", 3);
  prefs->SetInt("level_stars_200", 2);
  prefs->SetInt("level_score_1", 4000);
  prefs->SetInt("num_boosters_1", 2);
  LevelProgress::ResetProgress();
  // Reset writes 0 here; a deleted key would read as -1.
  EXPECT_EQ(prefs->GetInt("next_level", -1), 0);
  EXPECT_EQ(prefs->GetInt("last_level"), 1);
  EXPECT_FALSE(prefs->HasKey("level_stars_1"));
  // Levels 1 and 200 are the two ends of the range, so a reset loop that stops one short fails
  // here.
  EXPECT_FALSE(prefs->HasKey("level_stars_200"));
  EXPECT_EQ(prefs->GetInt("level_score_1"), 4000);
  EXPECT_EQ(prefs->GetInt("num_boosters_1"), 2);
}

}  // namespace
}  // namespace jollop::progress
