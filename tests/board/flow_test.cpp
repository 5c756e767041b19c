/*
 * Checks how a level ends and what follows: winning, losing, continuing, timed limits, penalties,
 * the win popup's rewards, the bonus for remaining moves and the booster bar. Tests tap and then
 * advance the driver's clock in small steps, since the order of events is what they pin down. A
 * tap changes the limit at once, the end test comes within 0.6 seconds, and the win or lose popup
 * follows 0.7 to 0.8 seconds after it. Stored progress is read back from the in-memory
 * preferences.
 */
#include <gtest/gtest.h>

#include "board/board_fixture.h"

namespace jollop::board::test {
namespace {

std::shared_ptr<Goal> CollectGoal(BlockType t, int amount) {
  auto g = std::make_shared<CollectBlockGoal>();
  g->blockType = t;
  g->amount = amount;
  return g;
}

// Two groups of 1s and one group of 2s; refills are colour 3 (never a group of 1s).
Level TwoMoveLevel(int limit, int need1) {
  Level level = MakeLevel({"1422", "1455", "4114"});
  level.limit = limit;
  // Refills are 6s, which the drawing does not use, so the level holds four 1s in all: two at the
  // top of column 0 and two in the bottom row. A need of 10 therefore cannot be met.
  level.availableColors = {ColorBlockType::ColorBlock6};
  level.goals = {CollectGoal(BlockType::Block1, need1)};
  return level;
}

TEST(EndOfLevel, LastMoveCompletingTheGoalsWins) {
  Session s(TwoMoveLevel(1, 2), PlainConfig());
  s.Tap(0, 0);
  EXPECT_EQ(s.model().currentLimit, 0);
  s.Advance(0.6);
  EXPECT_TRUE(s.model().gameFinished);
  // Progress is stored as soon as the end test is passed, before the win popup opens.
  EXPECT_EQ(s.prefs.GetInt("next_level"), 2);
  EXPECT_TRUE(s.environment.unlockedNextLevel);
  s.Advance(0.7);
  EXPECT_FALSE(s.driver->Won());
  s.Advance(0.1);
  EXPECT_TRUE(s.driver->Won());
  EXPECT_EQ(s.recorder.popups.back(), "Popups/WinPopup");
}

TEST(EndOfLevel, LimitReachedWithGoalsOpenLoses) {
  Session s(TwoMoveLevel(1, 10), PlainConfig());
  s.Tap(0, 0);
  s.Advance(0.6);
  EXPECT_TRUE(s.model().gameFinished);
  s.Advance(0.7);
  EXPECT_FALSE(s.driver->Lost());
  s.Advance(0.1);
  EXPECT_TRUE(s.driver->Lost());
  EXPECT_EQ(s.recorder.popups.back(), "Popups/LosePopup");
  EXPECT_FALSE(s.prefs.HasKey("next_level"));
  // Continue grants the extra moves and play goes on.
  s.driver->ClosePopup();
  s.flow().Continue();
  EXPECT_FALSE(s.model().gameFinished);
  // The limit was 0 and PlainConfig grants five extra moves.
  EXPECT_EQ(s.model().currentLimit, 5);
  EXPECT_TRUE(s.flow().InputAccepted());
}

TEST(EndOfLevel, TapBeforeTheLastMovesEndTestStillCounts) {
  Session s(TwoMoveLevel(1, 4), PlainConfig());
  s.Tap(0, 0);
  s.Advance(0.3);
  // At 0.3 seconds the end test of the first move has not run, so the tap is still accepted; the
  // limit stays at 0 instead of going negative.
  s.Tap(1, 2);  // the second group of 1s, limit already 0
  EXPECT_EQ(s.model().currentLimit, 0);
  EXPECT_EQ(s.model().gameState.Blocks(BlockType::Block1), 4);
  s.Advance(1.2);
  EXPECT_TRUE(s.driver->Won());
}

TEST(EndOfLevel, EmptyGoalListWinsOnTheFirstSettledMove) {
  Level level = TwoMoveLevel(5, 0);
  level.goals.clear();
  Session s(level, PlainConfig());
  s.TapAndSettle(0, 0);
  EXPECT_TRUE(s.driver->Won());
}

TEST(EndOfLevel, MoveLimitZeroEndsOnlyAfterASettledMove) {
  Level level = TwoMoveLevel(0, 10);
  Session s(level, PlainConfig());
  // Idle time does not end the level, even with nothing left; the end test needs a settled move,
  // and the first tap is still accepted.
  s.Advance(3);
  EXPECT_FALSE(s.model().gameFinished);
  s.TapAndSettle(0, 0);
  EXPECT_TRUE(s.driver->Lost());
}

TEST(EndOfLevel, TimeLimitRunsDownAndEndsTheLevel) {
  Level level = TwoMoveLevel(3, 10);
  level.limitType = LimitType::Time;
  Session s(level, PlainConfig());
  EXPECT_EQ(s.recorder.limitTexts.back(), "00:02");  // the first tick runs at once
  s.Advance(1.0);
  EXPECT_EQ(s.recorder.limitTexts.back(), "00:01");
  // The remaining second is taken at 2 seconds of play, inside this step.
  s.Advance(2.0);
  EXPECT_TRUE(s.model().gameFinished);
  s.Advance(0.75);
  EXPECT_TRUE(s.driver->Lost());
}

TEST(EndOfLevel, TimeFormatShowsMinutesAndSeconds) {
  Level level = TwoMoveLevel(88, 10);
  level.limitType = LimitType::Time;
  Session s(level, PlainConfig());
  // The immediate first tick leaves 87 of 88 seconds, which is 60 + 27.
  EXPECT_EQ(s.recorder.limitTexts.back(), "01:27");
}

TEST(EndOfLevel, ContinueOnATimedLevelRestartsTheCountdown) {
  Level level = TwoMoveLevel(1, 10);
  level.limitType = LimitType::Time;
  Session s(level, PlainConfig());
  s.Advance(2.0);
  ASSERT_TRUE(s.driver->Lost());
  s.driver->ClosePopup();
  s.flow().Continue();
  // The 30 extra seconds are added to 0, and the restarted countdown takes its first one at once.
  EXPECT_EQ(s.recorder.limitTexts.back(), "00:29");
  s.Advance(1.0);
  EXPECT_EQ(s.recorder.limitTexts.back(), "00:28");
}

TEST(EndOfLevel, RestartDuringATimedLevelRunsOneCountdown) {
  Level level = TwoMoveLevel(60, 10);
  level.limitType = LimitType::Time;
  Session s(level, PlainConfig());
  s.Advance(10.0);
  s.flow().RestartGame();
  s.Advance(2.4);  // goals popup closes, play starts again with the full limit
  EXPECT_EQ(s.model().currentLimit, 59);
  s.Advance(5.0);
  // Five seconds take exactly five from 59. A countdown left over from before the restart would
  // take seconds as well and end below 54.
  EXPECT_EQ(s.model().currentLimit, 54);
}

TEST(Penalty, RemovesMovesOneByOneNeverBelowZero) {
  Level level = MakeLevel({"12", "33"});
  level.limit = 2;
  level.penalty = 3;
  Session s(level, PlainConfig());
  // The lone 1 forms no group, so the tap is a penalty. Its first step is immediate and the next
  // comes 0.1 seconds later; the third finds the limit at 0 and writes no further text.
  s.Tap(0, 0);
  EXPECT_EQ(s.model().currentLimit, 1);
  s.Advance(0.1);
  EXPECT_EQ(s.model().currentLimit, 0);
  s.Advance(1.0);
  EXPECT_FALSE(s.model().gameFinished);  // waits for the next settled move
  EXPECT_EQ(s.recorder.limitTexts, (std::vector<std::string>{"", "2", "1", "0"}));
  s.TapAndSettle(0, 1);
  EXPECT_TRUE(s.model().gameFinished);
}

TEST(Penalty, MovesDuringTheCountDownDoNotExtendIt) {
  Level level = MakeLevel({"12", "33", "44"});
  level.limit = 10;
  level.penalty = 2;
  level.availableColors = {ColorBlockType::ColorBlock6};
  Session s(level, PlainConfig());
  s.Tap(1, 0);  // lone 2: 10 -> 9 at once, one more step due
  s.Tap(0, 1);  // two quick moves before the next step: 9 -> 8 -> 7
  s.Tap(0, 2);
  EXPECT_EQ(s.model().currentLimit, 7);
  s.Advance(1.0);
  // Ten less two penalty steps and two moves would be 6, but 7 stays: the quick moves have already
  // taken the limit past the penalty's end at 8, so the step still due takes nothing.
  EXPECT_EQ(s.model().currentLimit, 7);
  EXPECT_FALSE(s.model().applyingPenalty);
}

TEST(Penalty, OnATimedLevelTheCountdownTakesTheLastSecond) {
  Level level = MakeLevel({"12"});
  level.limitType = LimitType::Time;
  level.limit = 30;
  level.penalty = 3;
  Session s(level, PlainConfig());
  EXPECT_EQ(s.model().currentLimit, 29);
  s.Tap(0, 0);
  EXPECT_EQ(s.model().currentLimit, 28);
  s.Advance(0.1);
  EXPECT_EQ(s.model().currentLimit, 27);
  s.Advance(0.1);  // countdown restarted; its immediate step took the third second
  EXPECT_EQ(s.model().currentLimit, 26);
  // From here the normal pace of one second per second holds again.
  s.Advance(1.0);
  EXPECT_EQ(s.model().currentLimit, 25);
}

TEST(WinPopup, StarsBestScoreAndCoins) {
  struct Case {
    int stored, score;
    int shown, storedAfter;
    int coins;
  };
  // Thresholds 100 / 200 / 300; 100 score per coin.
  const Case cases[] = {
      {3, 250, 2, 3, 2},     {0, 250, 2, 2, 2},   {1, 150, 1, 1, 1},  {2, 150, 1, 2, 1},
      {0, 50, 0, 0, 0},      {0, 12345, 3, 3, 123}, {0, 80000, 3, 3, 500},
  };
  // Stars shown come from this run, while the stored stars and score only ever rise: 250 over a
  // stored 3 shows two stars and keeps three. Coins are the score divided by 100, rounded down and
  // capped at 500, so 12345 gives 123 and 80000 gives 500 rather than 800.
  for (const auto& c : cases) {
    Session s(TwoMoveLevel(5, 10), PlainConfig());
    if (c.stored > 0) s.prefs.SetInt("level_stars_1", c.stored);
    s.prefs.SetInt("level_score_1", 200);
    s.model().gameState.score = c.score;
    // The popup is opened directly with a score set by hand, so no move has to be played.
    s.flow().OpenWinPopup();
    ASSERT_EQ(s.recorder.winSetups.size(), 1u);
    const WinPopupSetup& w = s.recorder.winSetups[0];
    EXPECT_EQ(w.stars, c.shown) << c.score;
    EXPECT_EQ(s.prefs.GetInt("level_stars_1"), c.storedAfter) << c.score;
    EXPECT_EQ(s.prefs.GetInt("level_score_1"), std::max(200, c.score));
    EXPECT_EQ(w.coins, c.coins);
    EXPECT_EQ(w.level, 1);
    EXPECT_EQ(w.rankLevel, 1);
  }
}

TEST(WinPopup, UnlockOnlyFromTheHighestLevel) {
  struct Case {
    int id, nextLevel, stored;
    bool unlocked;
  };
  // Replaying level 7 with 9 already reached changes nothing, while winning 9 stores 10. A
  // nextLevel of 0 means the key is not set, which still lets level 1 unlock 2.
  const Case cases[] = {{7, 9, 9, false}, {9, 9, 10, true}, {1, 0, 2, true}, {200, 200, 201, true}};
  for (const auto& c : cases) {
    Level level = TwoMoveLevel(5, 2);
    level.id = c.id;
    Session s(level, PlainConfig());
    if (c.nextLevel > 0) s.prefs.SetInt("next_level", c.nextLevel);
    s.TapAndSettle(0, 0);
    EXPECT_EQ(s.prefs.GetInt("next_level"), c.stored) << c.id;
    EXPECT_EQ(s.environment.unlockedNextLevel, c.unlocked) << c.id;
  }
}

TEST(WinPopup, LevelSkip) {
  Level level = TwoMoveLevel(5, 10);
  level.id = 200;
  Session s(level, PlainConfig());
  s.prefs.SetInt("next_level", 5);
  s.environment.isPassLevel = false;
  s.flow().OnPassLevelAdsCallback();
  EXPECT_EQ(s.prefs.GetInt("next_level"), 5);  // level 200 skips to 1, already above
  ASSERT_EQ(s.recorder.winSetups.size(), 1u);
  // The skip gives three stars although no move was played.
  EXPECT_EQ(s.recorder.winSetups[0].stars, 3);
  EXPECT_EQ(s.prefs.GetInt("level_stars_200"), 3);
  EXPECT_FALSE(s.model().gameFinished);
}

// Reports cash-out as present and lets the test choose whether the dollar is finished, whatever
// the level asked about.
struct CashEnvironment : BoardEnvironment {
  bool HaveCashOut() override { return true; }
  bool IsDollarFinished(int) override { return finished; }
  bool finished = false;
};

// Session holds a plain BoardEnvironment by value, so the driver is built by hand here. That means
// setting the services first, waiting out the goals popup, and clearing the services before prefs
// goes out of scope.
TEST(WinPopup, CashOutOffersTheDollarPopupOnce) {
  for (bool finished : {false, true}) {
    CashEnvironment env;
    env.finished = finished;
    MemoryPreferences prefs;
    platform::Services services;
    services.prefs = &prefs;
    platform::SetCurrent(services);
    Recorder rec;
    BoardDriver driver(TwoMoveLevel(5, 2), PlainConfig(), 1, &rec, &env);
    driver.Start();
    driver.Advance(2.4);
    driver.Tap(0, 0);
    driver.Advance(1.5);
    EXPECT_EQ(rec.popups.back(), finished ? "Popups/WinPopup" : "Popups/DollarPopup");
    platform::SetCurrent({});
  }
}

TEST(Bonus, RemainingMovesBecomeBoostersThenGoOff) {
  Level level = MakeLevel({"11234", "56345", "34563", "45634"});
  level.limit = 4;
  level.goals = {CollectGoal(BlockType::Block1, 2)};
  level.awardBoostersWithRemainingMoves = true;
  level.awardedBoosterType = BoosterType::Dynamite;
  level.availableColors = {ColorBlockType::ColorBlock6};
  Session s(level, PlainConfig());
  s.Tap(0, 0);
  s.Advance(0.6);  // end test: won with 3 moves left
  ASSERT_TRUE(s.model().gameFinished);
  s.Advance(0.99);
  EXPECT_EQ(s.recorder.Count(s.recorder.popups, "Popups/BoosterAwardPopup"), 0);
  // The award popup opens one second after the end test; the steps of 0.99 and 0.02 seconds lie on
  // either side of that moment.
  s.Advance(0.02);
  EXPECT_EQ(s.recorder.Count(s.recorder.popups, "Popups/BoosterAwardPopup"), 1);
  s.Advance(1.5);  // first dynamite
  EXPECT_TRUE(s.model().currentlyAwardingBoosters);
  // Each dynamite awarded uses up one remaining move: 3 becomes 2 with the first, then 1 and 0 at
  // intervals of 0.25 seconds, which makes three award sounds.
  EXPECT_EQ(s.model().currentLimit, 2);
  EXPECT_EQ(s.flow().tiles().CountOf(PieceKind::Dynamite), 1);
  s.Advance(0.25);
  EXPECT_EQ(s.model().currentLimit, 1);
  s.Advance(0.25);
  EXPECT_EQ(s.model().currentLimit, 0);
  EXPECT_EQ(s.recorder.Count(s.recorder.sounds, "BoosterAward"), 3);
  EXPECT_EQ(s.recorder.limitTexts.back(), "0");
  const int before = s.model().gameState.score;
  s.Advance(0.25);  // the boosters go off one at a time, 0.5 s apart
  EXPECT_GT(s.model().gameState.score, before);
  EXPECT_EQ(s.recorder.Count(s.recorder.sounds, "Dynamite"), 1);
  // The win popup waits until the awarded boosters have gone off.
  EXPECT_FALSE(s.driver->Won());
  s.Advance(5.0);
  EXPECT_TRUE(s.driver->Won());
  EXPECT_EQ(s.flow().tiles().CountOf(PieceKind::Dynamite), 0);
  EXPECT_EQ(s.flow().MovesCounted(), 1);  // bonus shots are no moves
  EXPECT_EQ(s.recorder.popups.back(), "Popups/WinPopup");
}

TEST(BoosterBar, OnlyOfferedKindsShowWithTheirStoredCounts) {
  Level level = TwoMoveLevel(5, 10);
  for (int b = 0; b < kNumBoosterTypes; ++b)
    level.availableBoosters.Set(static_cast<BoosterType>(b), b == 2);
  // Recorder does not keep booster button calls, so this one adds them, and the driver is built by
  // hand to take it.
  struct Bar : Recorder {
    std::vector<std::tuple<BoosterType, bool, int>> buttons;
    void SetBoosterButton(BoosterType t, bool v, int a) override { buttons.emplace_back(t, v, a); }
  } bar;
  MemoryPreferences prefs;
  prefs.SetInt("num_boosters_2", 4);
  platform::Services services;
  services.prefs = &prefs;
  platform::SetCurrent(services);
  BoardDriver driver(level, PlainConfig(), 1, &bar);
  driver.Start();
  // The rules report all four kinds in enum order, hidden ones too, so the index in the list is
  // the kind.
  ASSERT_EQ(bar.buttons.size(), 4u);
  for (int b = 0; b < 4; ++b) EXPECT_EQ(std::get<1>(bar.buttons[b]), b == 2);
  EXPECT_EQ(std::get<2>(bar.buttons[2]), 4);
  platform::SetCurrent({});
}

}  // namespace
}  // namespace jollop::board::test
