/*
 * Checks what boosters clear, score and cost, and how a stored booster is armed and placed. Most
 * tests tap a drawn board and compare it at once: Tap lets no time pass, so the cleared cells
 * still show as blanks and nothing has fallen or been refilled. Limits start at MakeLevel's ten
 * moves, and the scores are those of PlainConfig.
 */
#include <gtest/gtest.h>

#include "board/board_fixture.h"

namespace jollop::board::test {
namespace {

using RowsT = std::vector<std::string>;

struct PatternCase {
  const char* name;
  RowsT board;
  int tapX, tapY;
  RowsT after;  // board right after the tap, before gravity
};

TEST(Boosters, PatternsAndCombinations) {
  // Patterns are cut off at the board's edge: corner dynamite takes four cells of its 3x3. The two
  // dynamites at columns 2 and 3 of row 2 cover columns 0-4 and 1-5 of rows 0-4, which leaves
  // column 6 and the bottom row.
  const PatternCase cases[] = {
      {"horizontal bomb clears its row but not holes or collectables",
       {"1234", "5H.C", "2345"}, 1, 1, {"1234", "  .C", "2345"}},
      {"vertical bomb clears its column", {"123", "4V5", "B16"}, 1, 1, {"1 3", "4 5", "B 6"}},
      {"two horizontal bombs side by side clear three rows",
       {"12345", "12345", "3HH34", "12345", "43215"}, 1, 2,
       {"12345", "     ", "     ", "     ", "43215"}},
      {"horizontal over vertical: crosses through both",
       {"12345", "21H34", "12V45", "54321"}, 2, 1, {"12 45", "     ", "     ", "54 21"}},
      {"a bomb touching both directions makes a cross",
       {"1234", "2HH1", "3V42", "4123"}, 1, 1, {"    ", "    ", "    ", "4 23"}},
      {"dynamite in the corner takes the cells on the board",
       {"D123", "4561", "2345"}, 0, 0, {"  23", "  61", "2345"}},
      {"two dynamites clear five by five each",
       {"1234561", "2345612", "34DD123", "4561234", "5612345", "6123456"}, 2, 2,
       {"      1", "      2", "      3", "      4", "      5", "6123456"}},
      {"two colour bombs clear every colour block", {"12B", "XX3", "4S5"}, 0, 1,
       {"  B", "   ", " S "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(MakeLevel(c.board), PlainConfig());
    s.Tap(c.tapX, c.tapY);
    EXPECT_EQ(Rows(s.model()), c.after);
    // Ten moves become nine however many boosters the tap set off.
    EXPECT_EQ(s.model().currentLimit, 9);  // one move
  }
}

TEST(Boosters, ScoringCountsIceAndObstaclesInThePattern) {
  Session s(MakeLevel({"1H2SB", "33333"}, {"*  * "}), PlainConfig());
  s.Tap(1, 0);
  // Five pieces at 10 (two blocks, bomb, stone, ball) plus two ice covers at 20; the block
  // group below is untouched and no "CubePress" plays.
  EXPECT_EQ(s.model().gameState.score, 5 * 10 + 2 * 20);
  // The covers drawn over cells 0 and 3 both lie in the bomb's row.
  EXPECT_EQ(s.model().gameState.Blockers(BlockerType::Ice), 2);
  EXPECT_EQ(s.recorder.Count(s.recorder.sounds, "CubePress"), 0);
  EXPECT_EQ(s.recorder.Count(s.recorder.sounds, "Stone"), 1);
  EXPECT_EQ(s.recorder.Count(s.recorder.sounds, "Bomb"), 1);
  EXPECT_EQ(s.recorder.floatTexts.back(), "+90");
}

TEST(Boosters, ColourBombWithNoBlockOfItsColourTakesOnlyItself) {
  Level level = MakeLevel({"22X", "222"});
  // The bomb's colour can only be 5 here and the board holds just 2s, so nothing matches; the tap
  // still costs a move.
  level.availableColors = {ColorBlockType::ColorBlock5};
  Session s(level, PlainConfig());
  s.Tap(2, 0);
  EXPECT_EQ(Rows(s.model()), (RowsT{"22 ", "222"}));
  EXPECT_EQ(s.model().currentLimit, 9);
  EXPECT_EQ(s.recorder.Count(s.recorder.sounds, "ColorBomb"), 1);
}

TEST(Boosters, ChainSetsOffBoostersInThePattern) {
  // The horizontal bomb's row holds dynamite, which clears its own 3x3.
  Session s(MakeLevel({"1234", "H1D2", "3456", "4561"}), PlainConfig());
  s.Tap(0, 1);
  // Row 1 goes to the bomb, and the dynamite at column 2 takes columns 1-3 of rows 0-2, so the 1
  // and the 3 in column 0 remain.
  EXPECT_EQ(Rows(s.model()), (RowsT{"1   ", "    ", "3   ", "4561"}));
  EXPECT_EQ(s.recorder.Count(s.recorder.sounds, "Dynamite"), 1);
}

TEST(Boosters, PlacingAnArmedBooster) {
  Session s(MakeLevel({"11H", "234"}, {" * "}), PlainConfig());
  // The number in the key is the booster's enum value, 2 for Dynamite.
  s.prefs.SetInt("num_boosters_2", 2);
  s.flow().OnBoosterButtonPressed(BoosterType::Dynamite);
  EXPECT_TRUE(s.model().boosterMode);
  s.Tap(1, 0);  // covered: stays armed
  s.Tap(2, 0);  // a booster: stays armed
  EXPECT_TRUE(s.model().boosterMode);
  EXPECT_EQ(s.prefs.GetInt("num_boosters_2"), 2);
  // A plain uncovered block is accepted: the dynamite replaces the 2, one is taken from the store,
  // and the replaced block brings neither score nor goal progress.
  s.Tap(0, 1);
  EXPECT_FALSE(s.model().boosterMode);
  EXPECT_EQ(s.At(0, 1), 'D');
  EXPECT_EQ(s.prefs.GetInt("num_boosters_2"), 1);
  EXPECT_EQ(s.model().gameState.score, 0);
  EXPECT_EQ(s.model().gameState.Blocks(BlockType::Block2), 0);
  EXPECT_EQ(s.model().currentLimit, 10);  // no move
  // With none left the button opens the purchase popup instead of arming.
  s.prefs.SetInt("num_boosters_0", 0);
  s.flow().OnBoosterButtonPressed(BoosterType::HorizontalBomb);
  EXPECT_FALSE(s.model().boosterMode);
  EXPECT_EQ(s.recorder.popups.back(), "Popups/BuyBoostersPopup");
}

}  // namespace
}  // namespace jollop::board::test
