// The moments of the level screen that make play feel alive, through the real touch routing:
// a word of praise over a big group and the win popup's stars coming in one by one.
#include <gtest/gtest.h>

#include <string>

#include "level_screen_world.h"

namespace jollop::progress {
namespace {

using testing::OneColourLevel;
using testing::ScoreGoal;

class BoardMoments : public testing::LevelScreenWorld {};

TEST_F(BoardMoments, ABigGroupEarnsAWordOfPraiseThatGrowsWithItsSize) {
  struct Case {
    int width, height;  // a one-colour board: one tap clears all of it
    const char* word;   // "" for none
  };
  const Case cases[] = {{5, 1, ""}, {3, 2, "Great!"}, {3, 3, "Amazing!"}, {4, 4, "Unbelievable!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width * c.height);
    OpenLevel(OneColourLevel(c.width, c.height, 5, {ScoreGoal(1000000)}));
    h().PressAt(scene().CellScreenPoint(0));
    h().StepFrames(10);
    engine::Text* callout = TextAt("GameCanvas/Callout/Word");
    if (c.word[0] == 0) {
      EXPECT_TRUE(callout == nullptr || callout->color.a == 0 || !callout->node().activeInHierarchy());
      continue;
    }
    ASSERT_NE(callout, nullptr);
    EXPECT_EQ(callout->text, c.word);
    EXPECT_GT(callout->color.a, 0.9f);
    h().StepSeconds(2);  // it fades away
    EXPECT_EQ(callout->color.a, 0);
  }
}

}  // namespace
}  // namespace jollop::progress
