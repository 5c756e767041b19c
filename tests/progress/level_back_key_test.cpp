// The back key on every popup of the level screen leaves the player a way forward: play
// goes on, or the level map opens. Never a finished or unstarted board without a popup.
#include <gtest/gtest.h>

#include <functional>

#include "level_screen_world.h"
#include "progress/game/cash_out_switch.h"

namespace jollop::progress {
namespace {

using testing::CollectGoal;
using testing::OneColourLevel;
using testing::ScoreGoal;

class LevelBackKey : public testing::LevelScreenWorld {
 protected:
  // Whether the board takes taps now (play started, not finished, no popup open).
  bool Playing() {
    return ActiveScene() == kGameScene && board::GameScene::Instance() && scene().model().gameStarted &&
           !scene().model().gameFinished && scene().flow().InputAccepted();
  }
};

board::Level Winnable() { return OneColourLevel(5, 5, 5, {ScoreGoal(100)}); }
board::Level Losable() { return OneColourLevel(4, 4, 1, {CollectGoal(board::BlockType::Block2, 50)}); }

enum class Way { Play, Map };

TEST_F(LevelBackKey, EveryPopupOfTheLevelScreenLeadsOnToPlayOrTheMap) {
  struct Case {
    const char* popup;
    std::function<void()> open;  // from a level in play to the popup on top
    Way way;
  };
  const Case cases[] = {
      {"LevelGoalsPopup",
       [this] {
         h().host().LoadScene(kGameScene);
         h().StepSeconds(0.5);
       },
       Way::Play},
      {"WinPopup", [this] { TapAndSettle(); }, Way::Map},
      {"LosePopup", [this] { OpenLevel(Losable()); TapAndSettle(); }, Way::Map},
      {"DollarPopup",
       [this] {
         SetCashOutSource([] { return true; });
         data::GameData::Instance().stageDataDictionary.at("3")->SetDollarFinish(0);
         TapAndSettle();
       },
       Way::Map},
      {"PassLevelPopup", [this] { scene().OpenPopup("Popups/PassLevelPopup"); }, Way::Play},
      {"RegenLevelPopup", [this] { scene().OpenPopup("Popups/RegenLevelPopup"); }, Way::Play},
      {"BuyBoostersPopup",
       [this] { scene().OpenBuyBoostersPopup("Popups/BuyBoostersPopup", board::BoosterType::Dynamite); },
       Way::Play},
      {"ExitGamePopup",
       [this] {
         h().PressBack();  // with no popup open the back key asks whether to leave
         h().StepFrames(2);
       },
       Way::Play},
      {"BuyLivesPopup",
       [this] {
         prefs->SetInt("num_lives", 0);
         OpenLevel(Losable());
         TapAndSettle();
         Press("GameCanvas/LosePopup/Panel/ReplayButton");
         CloseAd();
       },
       Way::Map},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.popup);
    prefs->SetInt("num_lives", 5);
    SetCashOutSource({});
    OpenLevel(Winnable());
    c.open();
    h().StepSeconds(0.5);
    ASSERT_EQ(TopPopup(), c.popup);
    // Back, as often as popups keep coming (the dollar offer leads to the win popup, the
    // buy-lives popup back to the lose popup), at most a few times.
    for (int presses = 0; presses < 4 && !TopPopup().empty() && ActiveScene() == kGameScene; ++presses) {
      CloseAd();
      h().PressBack();
      h().StepSeconds(0.8);
    }
    CloseAd();
    // The coin burst and the fade, or the goals popup's end.
    StepUntil([&] { return c.way == Way::Map ? ActiveScene() == kLevelScene : Playing(); });
    if (c.way == Way::Map) {
      EXPECT_EQ(ActiveScene(), kLevelScene);
      h().host().LoadScene(kLevelScene);  // a fresh map for the next case
      h().StepFrames(3);
    } else {
      EXPECT_TRUE(Playing()) << "top popup '" << TopPopup() << "'";
    }
  }
}

}  // namespace
}  // namespace jollop::progress

namespace jollop::progress {
namespace {

// A rewarded video over a popup takes the back key: the video closes early and pays
// nothing, and the popup under it stays for the player to try again, which then pays.
TEST_F(LevelBackKey, BackDuringAVideoClosesTheVideoUnpaidAndKeepsThePopupUnderIt) {
  struct Case {
    const char* popup;
    std::function<void()> open;
    std::function<int()> paid;  // what the video gives, read from the game
  };
  const Case cases[] = {
      {"BuyBoostersPopup",
       [this] {
         prefs->SetInt("num_boosters_2", 0);
         OpenLevel(Winnable());
         profile().SetCoin(0);
         Press("GameCanvas/Hud/BoosterBar/Booster2");
       },
       [this] { return prefs->GetInt("num_boosters_2"); }},
      {"LosePopup",
       [this] {
         OpenLevel(Losable());
         TapAndSettle();
       },
       [this] { return Playing() ? 1 : 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.popup);
    prefs->SetInt("num_lives", 5);
    c.open();
    h().StepSeconds(0.5);
    ASSERT_EQ(TopPopup(), c.popup);
    const std::string button = std::string("GameCanvas/") + c.popup + "/Panel/AdsButton";
    const int before = c.paid();
    ASSERT_TRUE(h().ClickPath(button));
    h().StepSeconds(2);
    ASSERT_TRUE(standIns().ads()->IsShowing());
    ASSERT_TRUE(standIns().ads()->ShowingRewarded());
    h().PressBack();
    h().StepSeconds(0.8);
    EXPECT_FALSE(standIns().ads()->IsShowing());
    EXPECT_EQ(TopPopup(), c.popup);
    EXPECT_EQ(c.paid(), before);
    h().StepSeconds(16);  // as long as the whole video would have run
    EXPECT_EQ(c.paid(), before);
    ASSERT_TRUE(Watch(button));
    EXPECT_NE(c.paid(), before) << "the video watched to its end pays";
  }
}

TEST_F(LevelBackKey, LeavingTheLevelAsksFirstAndOkSpendsALifeOnTheWayToTheMap) {
  struct Case { const char* button; int lives; const char* scene; };
  for (const Case c : {Case{"CancelButton", 3, kGameScene}, Case{"OkButton", 2, kLevelScene}}) {
    SCOPED_TRACE(c.button);
    prefs->SetInt("num_lives", 3);
    OpenLevel(Winnable());
    h().PressBack();
    h().StepSeconds(0.5);
    ASSERT_EQ(TopPopup(), "ExitGamePopup");
    ASSERT_TRUE(Press(std::string("GameCanvas/ExitGamePopup/Panel/") + c.button));
    // The popup's close, or the fade to the map.
    StepUntil([&] { return ActiveScene() == c.scene && (ActiveScene() != kGameScene || Playing()); });
    EXPECT_EQ(Lives(), c.lives);
    EXPECT_EQ(ActiveScene(), c.scene);
    if (ActiveScene() == kGameScene) {
      EXPECT_TRUE(Playing());
    }
  }
}

}  // namespace
}  // namespace jollop::progress
