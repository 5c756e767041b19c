// A move is a value with a text form, played through one rules function as a player plays it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "board/rules/board_text.h"
#include "board/rules/move.h"

namespace jollop::board::test {
namespace {

TEST(MoveText, ReadsBackWhatItWritesAndRefusesWhatIsNotAMove) {
  const std::vector<std::pair<std::string, Move>> moves = {
      {"3,4", Move::Tap(3, 4)},
      {"0,0", Move::Tap(0, 0)},
      {"HorizontalBomb 1,2", Move::WithBooster(BoosterType::HorizontalBomb, 1, 2)},
      {"VerticalBomb 8,0", Move::WithBooster(BoosterType::VerticalBomb, 8, 0)},
      {"Dynamite 0,7", Move::WithBooster(BoosterType::Dynamite, 0, 7)},
      {"ColorBomb 5,5", Move::WithBooster(BoosterType::ColorBomb, 5, 5)},
  };
  for (const auto& [text, move] : moves) {
    SCOPED_TRACE(text);
    EXPECT_EQ(MoveText(move), text);
    EXPECT_EQ(ParseMove(text), move);
  }
  for (const char* bad : {"", "3", "3,", ",4", "-1,2", "a,b", "3,4,5", "Rocket 1,1", "Dynamite", "dynamite 1,1",
                          " 1,1", "1, 1"})
    EXPECT_FALSE(ParseMove(bad).has_value()) << '"' << bad << '"';
}

TEST(ApplyMove, PlaysATapAndAnArmedBoosterAsThePlayerWould) {
  const std::vector<std::string> rows = {"1123", "2231", "3312"};
  // A tap: the same board as the driver's tap at that cell.
  Session byDriver(MakeLevel(rows), PlainConfig(), 5);
  byDriver.TapAndSettle(0, 0);
  Session byMove(MakeLevel(rows), PlainConfig(), 5);
  ASSERT_TRUE(ApplyMove(byMove.flow(), Move::Tap(0, 0)));
  byMove.Advance(1.5);
  EXPECT_EQ(BoardRows(byMove.model()), BoardRows(byDriver.model()));
  EXPECT_EQ(byMove.model().currentLimit, 9);

  // Off the board: not played.
  Session off(MakeLevel(rows), PlainConfig(), 5);
  for (const Move& m : {Move::Tap(4, 0), Move::Tap(0, 3)}) EXPECT_FALSE(ApplyMove(off.flow(), m)) << MoveText(m);
  EXPECT_EQ(off.model().currentLimit, 10);

  // An armed booster from stock is placed on the cell.
  Session armed(MakeLevel(rows), PlainConfig(), 5);
  armed.prefs.SetInt("num_boosters_2", 1);
  ASSERT_TRUE(ApplyMove(armed.flow(), Move::WithBooster(BoosterType::Dynamite, 3, 0)));
  EXPECT_EQ(armed.At(3, 0), 'D');
  EXPECT_EQ(armed.prefs.GetInt("num_boosters_2"), 0);
  // Without stock the shop opens and the cell is not pressed.
  ASSERT_FALSE(ApplyMove(armed.flow(), Move::WithBooster(BoosterType::Dynamite, 0, 0)));
  EXPECT_EQ(armed.recorder.popups.back(), "Popups/BuyBoostersPopup");
  EXPECT_EQ(armed.At(0, 0), '1');
}

TEST(BoardText, RowsReadAndPrintTheSameBoard) {
  const std::vector<std::string> rows = {"1B.S", "CHVD", "X234"};
  Session s(MakeLevel(rows), PlainConfig(), 1, /*startPlay=*/false);
  EXPECT_EQ(BoardRows(s.model()), rows);
  EXPECT_THROW(TilesFromRows({"12", "1"}), std::invalid_argument);
  EXPECT_THROW(TilesFromRows({"1Z"}), std::invalid_argument);
}

}  // namespace
}  // namespace jollop::board::test
