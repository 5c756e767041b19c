// The moments of the level screen that make play feel alive, through the real touch routing:
// a word of praise over a big group, a win's stars coming in one by one, the buy-lives
// countdown, the first-time hands on level 1 and
// on the first booster.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "level_screen_world.h"
#include "screens/base_scene.h"
#include "progress/models/level_progress.h"
#include "progress/models/lives_system.h"
#include "screens/popup.h"

namespace jollop::progress {
namespace {

using testing::OneColourLevel;
using testing::ScoreGoal;

class BoardMoments : public testing::LevelScreenWorld {};

// Each case clears a one-colour board with one tap, so the group size is width times height: 5
// earns nothing, 6 "Great!", 9 "Amazing!" and 16 "Unbelievable!". The huge score goal keeps that
// tap from winning the level, which would bring up the win popup.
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
      // No praise may take any of three forms: the node was never made, its text is fully
      // transparent, or it is inactive.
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

// Seconds of a "m:ss", "mm:ss" or "h:mm:ss" clock.
int Seconds(const std::string& clock) {
  // Each field multiplies the total so far by 60 and adds itself, so one loop serves both clock
  // shapes: "1:02:03" goes 1, 62, 3723.
  int total = 0;
  std::size_t at = 0;
  while (at <= clock.size()) {
    // After the last colon find() gives npos, which is cut to the string's length. The last field
    // then runs to the end, and the next start lies past the size, which ends the loop. An empty
    // clock makes stoi throw.
    const std::size_t colon = std::min(clock.find(':', at), clock.size());
    total = total * 60 + std::stoi(clock.substr(at, colon - at));
    at = colon + 1;
  }
  return total;
}

// Three stocks give three forms of the timer line: with 2 lives it shows both clocks, with 4 only
// the next life, and with 5 it is hidden.
TEST_F(BoardMoments, TheBuyLivesPopupCountsDownToTheNextLifeAndToAFullStock) {
  Boot();
  for (const int lives : {2, 4, 5}) {
    SCOPED_TRACE(lives);
    h().host().LoadScene(kLevelScene);
    h().StepFrames(3);
    manager().livesSystem->RefillLives();
    // Every round refills to 5 first and then spends the difference, so the result does not depend
    // on the round before: for 2 lives, three are removed.
    for (int spent = 0; spent < 5 - lives; ++spent) manager().livesSystem->RemoveLife();  // the countdown starts
    ASSERT_EQ(Lives(), lives);
    auto* map = Find("LevelScene")->GetComponent<BaseScene>();
    ASSERT_NE(map, nullptr);
    map->OpenPopup<Popup>("Popups/BuyLivesPopup");
    h().StepSeconds(1.5);
    engine::Node* popup = Find("LevelCanvas/BuyLivesPopup");
    ASSERT_NE(popup, nullptr);
    engine::Node* timerNode = popup->Find("Panel/Timer");  // shown or not
    ASSERT_NE(timerNode, nullptr);
    engine::Text* timer = timerNode->GetComponent<engine::Text>();
    if (lives == 5) {
      EXPECT_FALSE(timer->node().activeInHierarchy()) << "a full stock counts nothing";
      continue;
    }
    ASSERT_TRUE(timer->node().activeInHierarchy());
    // This refers to the live text, not a copy. No frame is stepped from here to the end of the
    // round, so both clocks are read from the same moment.
    const std::string& line = timer->text;
    const std::string next = "Next life in ", full = "Full in ";
    ASSERT_EQ(line.rfind(next, 0), 0u) << line;
    // Takes what stands between the prefix and the next space. If no space follows, the length
    // becomes huge and substr stops at the end of the line, which covers the form with one clock.
    const int toNext = Seconds(line.substr(next.size(), line.find(' ', next.size()) - next.size()));
    const int perLife = manager().livesSystem->Config().timeToNextLife;
    EXPECT_GT(toNext, 0);
    EXPECT_LE(toNext, perLife);
    const std::size_t fullAt = line.find(full);
    if (lives == 4) {
      EXPECT_EQ(fullAt, std::string::npos) << "the next life fills the stock: " << line;
      continue;
    }
    ASSERT_NE(fullAt, std::string::npos) << line;
    // The next life takes toNext and each further one a whole period. With 2 lives, a period of
    // 1800 and 1790 left, the stock is full in 1790 + 1800 * 2 = 5390 seconds.
    EXPECT_EQ(Seconds(line.substr(fullAt + full.size())), toNext + perLife * (5 - lives - 1)) << line;
  }
}

TEST_F(BoardMoments, AWinCountsTheScoreUpWhileItsStarsPopInOneByOne) {
  OpenLevel(OneColourLevel(6, 6, 5, {ScoreGoal(100)}));
  h().PressAt(scene().CellScreenPoint(0));
  // Stepping frame by frame stops as soon as the popup exists, so its animations are caught near
  // their start; a fixed wait could run past them. After 600 frames the assertion below fails.
  for (int i = 0; i < 600 && !Find("GameCanvas/WinPopup"); ++i) h().StepFrame();
  ASSERT_NE(Find("GameCanvas/WinPopup"), nullptr);
  h().StepFrames(2);  // the popup starts
  const int score = scene().model().gameState.score;
  // The number of stars to expect comes from the stored progress, so the test follows the score
  // and need not assume three.
  const int won = LevelProgress::Stars(3);
  ASSERT_GE(won, 1);
  engine::Text* scoreText = TextAt("GameCanvas/WinPopup/Panel/ScoreText");
  ASSERT_NE(scoreText, nullptr);
  // Two frames in, the shown number must still lag behind the final score; equality here would
  // mean it was set at once.
  EXPECT_LT(std::stoi(scoreText->text), score) << "the score did not count up";
  // The frame at which each star first stands at its full size.
  int full[3] = {-1, -1, -1};
  // Only the first frame at full size is recorded, with -1 meaning not yet, so later changes of
  // scale do not matter. The 0.999 allows for float rounding at the end of the growth.
  for (int frame = 0; frame < 180; ++frame) {
    h().StepFrame();
    for (int i = 0; i < won; ++i) {
      engine::Node* star = Find("GameCanvas/WinPopup/Panel/Star" + std::to_string(i + 1));
      ASSERT_NE(star, nullptr);
      if (full[i] < 0 && star->localScale().x >= 0.999f) full[i] = frame;
    }
  }
  for (int i = 0; i < won; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_GE(full[i], 0);
    if (i > 0) {
      // Strictly later: two stars that reach full size in the same frame fail.
      EXPECT_GT(full[i], full[i - 1]) << "the stars came in together";
    }
  }
  EXPECT_EQ(scoreText->text, std::to_string(score));
}

// Opens three levels in turn: level 3 shows no guide, level 1 shows it until a group is cleared,
// and level 1 again shows none because the preference is now set.
TEST_F(BoardMoments, LevelOneShowsAHandOverAGroupUntilThePlayersFirstGroupOnce) {
  auto level = [](int id) {
    board::Level l = OneColourLevel(3, 3, 5, {ScoreGoal(1000000)});
    l.id = id;
    return l;
  };
  OpenLevel(level(3));
  h().StepFrames(5);
  EXPECT_EQ(Find("GameCanvas/Guide"), nullptr) << "guidance on a later level";

  OpenLevel(level(1));
  h().StepFrames(5);
  ASSERT_NE(Find("GameCanvas/Guide/Hand"), nullptr);
  EXPECT_EQ(TextAt("GameCanvas/Guide/Text")->text, "Tap a group of two or more blocks of one colour!");
  EXPECT_EQ(Find("GameCanvas/Guide/Hand")->GetComponent<engine::Image>()->sprite, "UI/Icon_Hand");
  h().PressAt(scene().CellScreenPoint(0));  // the hand does not take the press: the board does
  h().StepFrames(5);
  // A score above zero proves that the press reached the blocks beneath the hand.
  EXPECT_GT(scene().model().gameState.score, 0);
  EXPECT_EQ(Find("GameCanvas/Guide"), nullptr);
  EXPECT_EQ(prefs->GetInt(board::GameScene::kFirstGroupGuideKey, 0), 1);

  OpenLevel(level(1));
  h().StepFrames(5);
  EXPECT_EQ(Find("GameCanvas/Guide"), nullptr) << "shown again after the first group";
}

TEST_F(BoardMoments, TheFirstBoosterInStockIsShownUntilThePlayerArmsOne) {
  // Every stock is set to zero so that no starting amount can bring up the hint.
  for (int b = 0; b < board::kNumBoosterTypes; ++b) prefs->SetInt("num_boosters_" + std::to_string(b), 0);
  OpenLevel(OneColourLevel(5, 5, 5, {ScoreGoal(1000000)}));
  h().StepFrames(5);
  EXPECT_EQ(Find("GameCanvas/BoosterGuide"), nullptr) << "a hint with no booster in stock";

  // Only type 2 has stock, so the hand has one right place to point. The level is opened anew for
  // the hint to appear.
  prefs->SetInt("num_boosters_2", 1);
  OpenLevel(OneColourLevel(5, 5, 5, {ScoreGoal(1000000)}));
  h().StepFrames(5);
  ASSERT_NE(Find("GameCanvas/BoosterGuide/Hand"), nullptr);
  EXPECT_EQ(TextAt("GameCanvas/BoosterGuide/Text")->text, "Boosters help! Tap one, then tap the board.");
  // The hand lies on the booster in stock.
  const engine::Vec2 hand = engine::HeadlessHost::ScreenCenter(*Find("GameCanvas/BoosterGuide/Hand"));
  const engine::Vec2 button = engine::HeadlessHost::ScreenCenter(*Find("GameCanvas/Hud/BoosterBar/Booster2"));
  // The hand need not be centred on the button; up to 60 units off on each axis still counts as
  // lying on it.
  EXPECT_LT(std::abs(hand.x - button.x), 60);
  EXPECT_LT(std::abs(hand.y - button.y), 60);
  ASSERT_TRUE(Press("GameCanvas/Hud/BoosterBar/Booster2"));  // the hand does not take the press
  h().StepFrames(3);
  // With one in stock the press arms the booster; with none it would open the shop popup instead.
  EXPECT_TRUE(scene().model().boosterMode);
  EXPECT_EQ(Find("GameCanvas/BoosterGuide"), nullptr);
  EXPECT_EQ(prefs->GetInt(board::GameScene::kFirstBoosterGuideKey, 0), 1);

  // Arming alone retires the hint: the booster was never tapped onto the board.
  OpenLevel(OneColourLevel(5, 5, 5, {ScoreGoal(1000000)}));
  h().StepFrames(5);
  EXPECT_EQ(Find("GameCanvas/BoosterGuide"), nullptr) << "shown again once a booster was armed";
}

}  // namespace
}  // namespace jollop::progress
