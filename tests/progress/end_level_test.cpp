// The end of a level on the level screen through the real touch routing: the win popup's
// stored stars, score and coins (shown when the burst lands, doubled after a video, never
// paid twice), the lose popup's continue, replay and pass-level offers, the cash offer, and the
// booster shop.
#include <gtest/gtest.h>

#include <functional>

#include "server/earnings_queue.h"
#include "engine/core/node_handle.h"
#include "data/saves/stage_data.h"
#include "board/hud/game_ui.h"
#include "level_screen_world.h"
#include "progress/end_level/end_game_popup.h"
#include "progress/end_level/lose_popup.h"
#include "progress/game/cash_out_switch.h"
#include "progress/shop/count_anim.h"
#include "progress/shop/fly_coin_controller.h"
#include "progress/models/level_progress.h"
#include "progress/shop/currency_bars.h"

namespace jollop::progress {
namespace {

using testing::CollectGoal;
using testing::OneColourLevel;
using testing::ScoreGoal;

class EndOfLevel : public testing::LevelScreenWorld {
 public:
  // For the cases' own steps.
  using LevelScreenWorld::ActiveScene;
  using LevelScreenWorld::h;
  using LevelScreenWorld::manager;
  using LevelScreenWorld::Press;
  using LevelScreenWorld::TopPopup;
};

constexpr const char* kWin = "GameCanvas/WinPopup/Panel/";
constexpr const char* kLose = "GameCanvas/LosePopup/Panel/";

// A 6x6 board: one tap scores 36 pieces.
board::Level Winnable() { return OneColourLevel(6, 6, 5, {ScoreGoal(100)}); }
// One move and a goal out of reach: the first tap loses.
board::Level Losable(board::LimitType limit = board::LimitType::Moves) {
  return OneColourLevel(4, 4, limit == board::LimitType::Moves ? 1 : 3, {CollectGoal(board::BlockType::Block2, 50)}, limit);
}

TEST_F(EndOfLevel, WinStoresStarsScoreAndCoinsAtOnceAndTheBarShowsThemWhenTheBurstLands) {
  OpenLevel(Winnable());
  const int before = Coins();
  TapAndSettle();
  ASSERT_EQ(TopPopup(), "WinPopup");
  const int score = scene().model().gameState.score;
  EXPECT_EQ(LevelProgress::Stars(3), score >= 300 ? 3 : score >= 200 ? 2 : 1);
  EXPECT_EQ(LevelProgress::BestScore(3), score);
  const int coins = std::min(500, score / ScoreForOneCoin());
  EXPECT_EQ(TextAt(std::string(kWin) + "CoinRow/CoinText")->text, std::to_string(coins));
  h().StepSeconds(1);  // the score counts up
  EXPECT_EQ(TextAt(std::string(kWin) + "ScoreText")->text, std::to_string(score));
  EXPECT_EQ(TextAt(std::string(kWin) + "LevelText")->text, "Level 3");
  // The shown coins are stored with the popup (a game ending now keeps them); the bar
  // shows them when the burst lands.
  EXPECT_EQ(Coins(), before + coins);
  EXPECT_EQ(TextAt("GameCanvas/Hud/BuyCoinsBar/Amount")->text, FormatThousands(before));

  ASSERT_TRUE(Press(std::string(kWin) + "CollectButton"));
  EXPECT_FALSE(InterstitialShowing()) << "an advert over the coin burst";
  EXPECT_NE(FlyCoinController::Instance().coinList.size(), 0u);
  h().StepSeconds(0.8);
  EXPECT_EQ(TextAt("GameCanvas/Hud/BuyCoinsBar/Amount")->text, FormatThousands(before)) << "shown before the burst arrived";
  EXPECT_FALSE(InterstitialShowing());
  h().StepSeconds(0.2);
  EXPECT_EQ(Coins(), before + coins);
  EXPECT_EQ(TextAt("GameCanvas/Hud/BuyCoinsBar/Amount")->text, FormatThousands(before + coins));
  // The plain reward is followed by an interstitial, once the coins have landed.
  EXPECT_TRUE(InterstitialShowing());
  h().StepSeconds(1.5);
  EXPECT_EQ(ActiveScene(), kLevelScene);
  EXPECT_EQ(Coins(), before + coins);
}

TEST_F(EndOfLevel, AWatchedVideoDoublesTheCoinsAndOncePressedTheCollectButtonDoesNothing) {
  OpenLevel(Winnable());
  const int before = Coins();
  TapAndSettle();
  ASSERT_EQ(TopPopup(), "WinPopup");
  auto* popup = Find("GameCanvas/WinPopup")->GetComponent<WinPopup>();
  const int coins = popup->coinCount;
  ASSERT_GT(coins, 0);
  // A video closed early pays nothing, and the plain reward is gone once the video button
  // was pressed.
  ASSERT_TRUE(h().ClickPath(std::string(kWin) + "AdsButton"));
  h().StepSeconds(3);
  EXPECT_TRUE(popup->isButtonClick());
  ASSERT_TRUE(standIns().ads()->ShowingRewarded());
  standIns().ads()->EndShowing(false);
  h().StepSeconds(0.5);
  ASSERT_TRUE(Press(std::string(kWin) + "CollectButton"));
  h().StepSeconds(1.5);
  EXPECT_EQ(TopPopup(), "WinPopup");
  EXPECT_EQ(Coins(), before + coins) << "the plain reward was paid again after the video button";
  // Watched to the end: the doubled burst, then the map.
  ASSERT_TRUE(Watch(std::string(kWin) + "AdsButton"));
  h().StepSeconds(1.0);
  EXPECT_EQ(Coins(), before + 2 * coins);
  h().StepSeconds(1.5);
  EXPECT_EQ(ActiveScene(), kLevelScene);
  EXPECT_EQ(Coins(), before + 2 * coins);
  // The server is told what each credit was, so that it pays both: the win's own coins
  // (stored when the popup opened), then what the video added.
  std::vector<std::string> credits;
  for (const auto& e : server::EarningsQueue::Instance().Pending())
    credits.push_back(e.kind + " " + std::to_string(e.coins));
  ASSERT_GE(credits.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(credits.end() - 2, credits.end()),
            (std::vector<std::string>{"level " + std::to_string(coins), "video " + std::to_string(coins)}));
}

TEST_F(EndOfLevel, ContinueAfterAVideoResumesTheSameBoardWithExtraMovesOrTime) {
  struct Case { board::LimitType limit; const char* offer; int extra; const char* shown; };
  const Case cases[] = {{board::LimitType::Moves, "moves", 5, "5"}, {board::LimitType::Time, "time", 15, "00:14"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offer);
    OpenLevel(Losable(c.limit));
    if (c.limit == board::LimitType::Moves) TapAndSettle();
    else h().StepSeconds(4.5);
    ASSERT_EQ(TopPopup(), "LosePopup");
    auto* popup = Find("GameCanvas/LosePopup")->GetComponent<LosePopup>();
    const bool timed = c.limit == board::LimitType::Time;
    EXPECT_EQ(popup->moveItem->activeSelf(), !timed);
    EXPECT_EQ(popup->timeItem->activeSelf(), timed);
    EXPECT_EQ(popup->level, 3);
    EXPECT_EQ(TextAt(std::string(kLose) + "Ribbon/Title")->text,
              c.limit == board::LimitType::Moves ? "Out of moves" : "Out of time");
    const int score = scene().model().gameState.score;
    const int lives = Lives();
    ASSERT_TRUE(Watch(std::string(kLose) + "AdsButton"));
    EXPECT_EQ(TopPopup(), "");
    EXPECT_FALSE(scene().model().gameFinished);
    EXPECT_EQ(scene().model().gameState.score, score);  // the same board, not a rebuild
    EXPECT_EQ(Lives(), lives);
    if (c.limit == board::LimitType::Moves) {
      EXPECT_EQ(scene().model().currentLimit, c.extra);
      EXPECT_EQ(TextAt("GameCanvas/Hud/TopBar/LimitText")->text, c.shown);
      TapAndSettle(0.3);
      EXPECT_GT(scene().model().gameState.score, score);  // play goes on
    } else {
      EXPECT_TRUE(scene().flow().CountdownRunning());
      EXPECT_LE(scene().model().currentLimit, c.extra);
    }
  }
}

// The lose popup says what was missing: the first goal not reached, with its icon.
TEST_F(EndOfLevel, TheLosePopupShowsTheGoalThatWasMissedAndWhatIsLeft) {
  struct Case {
    const char* name;
    std::shared_ptr<const board::Goal> goal;
    std::string icon;
    bool scoreGoal;
  };
  const Case cases[] = {
      {"blocks", CollectGoal(board::BlockType::Block2, 50), "Game/" + std::string(board::NameOf(board::BlockType::Block2)), false},
      {"score", ScoreGoal(100000), "UI/StarFilled", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenLevel(OneColourLevel(4, 4, 1, {c.goal}));
    TapAndSettle();
    ASSERT_EQ(TopPopup(), "LosePopup");
    ASSERT_TRUE(Find(std::string(kLose) + "Missing")->activeInHierarchy());
    const int left = c.scoreGoal ? 100000 - scene().model().gameState.score : 50;
    EXPECT_EQ(TextAt(std::string(kLose) + "Missing/Text")->text, std::to_string(left) + " left");
    EXPECT_EQ(Find(std::string(kLose) + "Missing/Icon")->GetComponent<engine::Image>()->sprite, c.icon);
    EXPECT_EQ(Find(std::string(kLose) + "MoveItem/Icon")->GetComponent<engine::Image>()->sprite, "UI/Icon_Moves");
  }
}

TEST_F(EndOfLevel, ReplaySpendsALifeAndWithNoneLeftOpensTheBuyLivesPopup) {
  prefs->SetInt("num_lives", 1);
  OpenLevel(Losable());
  TapAndSettle();
  ASSERT_EQ(TopPopup(), "LosePopup");
  ASSERT_TRUE(Press(std::string(kLose) + "ReplayButton"));
  h().StepSeconds(0.5);
  EXPECT_EQ(Lives(), 0);
  EXPECT_EQ(TopPopup(), "BuyLivesPopup");
  EXPECT_TRUE(scene().model().gameFinished);  // not replayed
  EXPECT_EQ(LevelProgress::LoseLevelCount(), 1);
}

TEST_F(EndOfLevel, TheThirdLossShowsThePassLevelButtonAndPassingWinsWithThreeStars) {
  prefs->SetInt("num_lives", 5);
  OpenLevel(Losable());
  engine::Node* pass = scene().gameUi->passLevelButton;
  for (int loss = 1; loss <= 3; ++loss) {
    SCOPED_TRACE(loss);
    TapAndSettle();
    ASSERT_EQ(TopPopup(), "LosePopup");
    EXPECT_FALSE(pass->activeSelf());
    ASSERT_TRUE(Press(std::string(kLose) + "ReplayButton"));
    CloseAd();  // the interstitial before the replay
    h().StepSeconds(2.8);  // rebuilt; the goals popup starts play again
    EXPECT_EQ(pass->activeSelf(), loss >= 3);
  }
  EXPECT_EQ(LevelProgress::LoseLevelCount(), 3);
  const int before = Coins();
  ASSERT_TRUE(Press("GameCanvas/Hud/PassLevelButton"));
  h().StepSeconds(0.4);
  ASSERT_EQ(TopPopup(), "PassLevelPopup");
  ASSERT_TRUE(Watch("GameCanvas/PassLevelPopup/Panel/AdsButton"));
  EXPECT_EQ(LevelProgress::LoseLevelCount(), 0);
  ASSERT_EQ(TopPopup(), "WinPopup");
  EXPECT_EQ(LevelProgress::Stars(3), 3);
  EXPECT_GE(LevelProgress::NextLevel(), 4);
  const int skip = data::GameData::Instance().GlobalConsts().skipLevelScore;
  EXPECT_EQ(TextAt(std::string(kWin) + "CoinRow/CoinText")->text, std::to_string(skip));
  ASSERT_TRUE(Press(std::string(kWin) + "CollectButton"));
  EXPECT_FALSE(InterstitialShowing()) << "a pass-level win shows no interstitial";
  h().StepSeconds(1);
  EXPECT_EQ(Coins(), before + skip);
}

TEST_F(EndOfLevel, BuyingABoosterPackDebitsItsCostAndAFailedPurchaseChangesNothing) {
  const board::GameConfiguration config =
      board::LoadJsonFile<board::GameConfiguration>(std::string(JOLLOP_RESOURCE_DIR) + "/game_configuration.json");
  const int cost = config.ingameBoosterCost[board::BoosterType::Dynamite];
  const int amount = config.ingameBoosterAmount[board::BoosterType::Dynamite];
  struct Case { int coins; bool bought; };
  for (const Case c : {Case{cost, true}, Case{cost - 1, false}}) {
    SCOPED_TRACE(c.coins);
    prefs->SetInt("num_boosters_2", 0);
    OpenLevel(Winnable());
    profile().SetCoin(c.coins);
    ASSERT_TRUE(Press("GameCanvas/Hud/BoosterBar/Booster2"));
    h().StepSeconds(0.4);
    ASSERT_EQ(TopPopup(), "BuyBoostersPopup");
    const std::string shop = "GameCanvas/BuyBoostersPopup/Panel/";
    EXPECT_EQ(TextAt(shop + "Name")->text, "Dynamite");
    EXPECT_EQ(TextAt(shop + "Description")->text, "Destroys all the adjacent blocks.");
    EXPECT_EQ(TextAt(shop + "BuyButton/Cost")->text, std::to_string(cost));
    h().ClickPath(shop + "BuyButton");
    h().StepSeconds(0.6);
    EXPECT_EQ(Coins(), c.bought ? 0 : c.coins);
    EXPECT_EQ(prefs->GetInt("num_boosters_2"), c.bought ? amount : 0);
    if (c.bought) {
      EXPECT_EQ(TopPopup(), "");
      EXPECT_EQ(TextAt("GameCanvas/Hud/BoosterBar/Booster2/AmountGroup/Amount")->text, std::to_string(amount));
      EXPECT_FALSE(scene().model().boosterMode);  // buying does not arm
    } else {
      // Refused beforehand (the buy button is disabled); the video still gives the pack.
      ASSERT_EQ(TopPopup(), "BuyBoostersPopup");
      ASSERT_TRUE(Watch(shop + "AdsButton"));
      EXPECT_EQ(Coins(), c.coins);
      EXPECT_EQ(prefs->GetInt("num_boosters_2"), amount);
    }
  }
}

TEST_F(EndOfLevel, TheCashOfferIsTakenOnceThroughAVideoAndDecliningKeepsIt) {
  Boot();
  SetCashOutSource([] { return true; });  // a player with the cash layer
  OpenLevel(Winnable());
  auto& stage = *data::GameData::Instance().stageDataDictionary.at("3");
  stage.SetDollarFinish(0);
  // Declined: on to the win popup, the offer stays.
  TapAndSettle();
  ASSERT_EQ(TopPopup(), "DollarPopup");
  EXPECT_EQ(TextAt("GameCanvas/DollarPopup/Panel/Amount")->text, "10.00");
  ASSERT_TRUE(Press("GameCanvas/DollarPopup/Panel/DeclineButton"));
  h().StepSeconds(0.3);
  EXPECT_EQ(TopPopup(), "WinPopup");
  EXPECT_EQ(stage.DollarFinish(), 0);

  // Taken: marked paid, the dollars land 1 s after the popup closed, then the win popup.
  OpenLevel(Winnable());
  TapAndSettle();
  ASSERT_EQ(TopPopup(), "DollarPopup");
  const float dollars = profile().Dollar();
  ASSERT_TRUE(h().ClickPath("GameCanvas/DollarPopup/Panel/AdsButton"));
  h().StepSeconds(16.2);  // the video runs to its end
  EXPECT_EQ(stage.DollarFinish(), 1);
  EXPECT_NE(TopPopup(), "WinPopup");
  h().StepSeconds(1.2);
  EXPECT_FLOAT_EQ(profile().Dollar(), dollars + 10);
  EXPECT_EQ(TopPopup(), "WinPopup");
  // The server is told it is this level's dollar reward (which it pays once per level).
  const auto pending = server::EarningsQueue::Instance().Pending();
  const auto reward = std::find_if(pending.begin(), pending.end(), [](const auto& e) { return e.dollars > 0; });
  ASSERT_NE(reward, pending.end());
  EXPECT_EQ(reward->kind, "dollar");
  EXPECT_EQ(reward->level, 3);
  EXPECT_FLOAT_EQ(reward->dollars, 10);

  // A later win of the level skips the offer.
  OpenLevel(Winnable());
  TapAndSettle();
  EXPECT_EQ(TopPopup(), "WinPopup");
}

TEST_F(EndOfLevel, AVideoThatNeverLoadsGivesUpAndHandsTheOtherChoicesBack) {
  struct Case {
    const char* popup;
    bool cash;
    // The player's way out once the wait gave up, and what it leads to.
    std::function<void(EndOfLevel&)> leave;
    std::function<bool(EndOfLevel&)> leftTo;
  };
  const Case cases[] = {
      {"DollarPopup", true, [](EndOfLevel& t) { t.Press("GameCanvas/DollarPopup/Panel/DeclineButton"); },
       [](EndOfLevel& t) { return t.TopPopup() == "WinPopup"; }},
      {"WinPopup", false, [](EndOfLevel& t) { t.h().PressBack(); t.h().StepSeconds(2.5); },
       [](EndOfLevel& t) { return t.ActiveScene() == kLevelScene; }},
  };
  services::StandInOptions offline;
  offline.ads.loadsSucceed = false;  // no fill, ever
  Boot(offline);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.popup);
    SetCashOutSource([cash = c.cash] { return cash; });
    OpenLevel(Winnable());
    data::GameData::Instance().stageDataDictionary.at("3")->SetDollarFinish(0);
    TapAndSettle();
    ASSERT_EQ(TopPopup(), c.popup);
    const std::string panel = std::string("GameCanvas/") + c.popup + "/Panel/";
    ASSERT_TRUE(h().ClickPath(panel + "AdsButton"));
    h().StepSeconds(3.5);
    engine::Text* notice = TextAt(panel + "AdsButton/notice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text, "ads loading 3");
    h().PressBack();  // refused while the video may still come
    h().StepSeconds(0.5);
    ASSERT_EQ(TopPopup(), c.popup);
    // The wait gives up with the button's notice; nothing shown is lost.
    h().StepSeconds(8.6);
    EXPECT_TRUE(notice->node().activeInHierarchy());
    EXPECT_EQ(notice->text, "TRY LATER!");
    ASSERT_EQ(TopPopup(), c.popup);
    c.leave(*this);
    EXPECT_TRUE(c.leftTo(*this)) << "still on " << TopPopup() << " in " << ActiveScene();
  }
}

TEST_F(EndOfLevel, AFailedAttemptCostsOneLifeAndOneLossAfterTheLivesWereRefilled) {
  struct Case {
    const char* button;  // on the lose popup, after the refill
    bool replays;
  };
  for (const Case c : {Case{"ReplayButton", true}, Case{"CloseButton", false}}) {
    SCOPED_TRACE(c.button);
    Boot();
    prefs->SetInt("num_lives", 1);
    const int losses = LevelProgress::LoseLevelCount();
    OpenLevel(Losable());
    TapAndSettle();
    ASSERT_EQ(TopPopup(), "LosePopup");
    ASSERT_TRUE(Press(std::string(kLose) + "ReplayButton"));
    CloseAd();
    ASSERT_EQ(TopPopup(), "BuyLivesPopup");
    ASSERT_TRUE(Watch("GameCanvas/BuyLivesPopup/Panel/RefillButton"));
    ASSERT_EQ(Lives(), 5);
    ASSERT_TRUE(Press("GameCanvas/BuyLivesPopup/Panel/CloseButton"));
    h().StepSeconds(0.5);
    ASSERT_EQ(TopPopup(), "LosePopup");
    ASSERT_TRUE(Press(std::string(kLose) + c.button));
    CloseAd();
    h().StepSeconds(2.8);
    EXPECT_EQ(Lives(), 5);
    EXPECT_EQ(LevelProgress::LoseLevelCount(), losses + 1);
    if (c.replays) {
      EXPECT_TRUE(scene().model().gameStarted && !scene().model().gameFinished) << "not replayed";
    } else {
      EXPECT_EQ(ActiveScene(), kLevelScene);
    }
  }
}

TEST_F(EndOfLevel, AWonLevelKeepsItsCoinsAndLivesHoweverItsPopupIsLeft) {
  struct Case {
    const char* way;
    std::function<void(EndOfLevel&)> leave;
    bool flies;  // the coins fly into the bar
  };
  const Case cases[] = {
      {"quit", [](EndOfLevel& t) { t.manager().ApplicationQuit(); }, false},
      {"replay", [](EndOfLevel& t) { t.Press(std::string(kWin) + "ReplayButton"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    OpenLevel(Winnable());
    const int coins = Coins(), lives = Lives();
    TapAndSettle();
    ASSERT_EQ(TopPopup(), "WinPopup");
    const int shown = Find("GameCanvas/WinPopup")->GetComponent<WinPopup>()->coinCount;
    c.leave(*this);
    h().StepSeconds(1.5);
    EXPECT_EQ(Coins(), coins + shown);
    EXPECT_EQ(Lives(), lives);
    if (c.flies) {
      EXPECT_EQ(TextAt("GameCanvas/Hud/BuyCoinsBar/Amount")->text, FormatThousands(coins + shown));
    }
  }
  // A level quit while still playing costs its life.
  OpenLevel(Winnable());
  const int lives = Lives();
  manager().ApplicationQuit();
  EXPECT_EQ(Lives(), lives - 1);
}

TEST_F(EndOfLevel, ABoardOpenedStraightFromStartUpPlaysWithTheGameManager) {
  // --level N: the board scene is the first after start-up, before any game manager exists.
  Launch();
  h().StepSeconds(2);
  RegisterGameScreens(h().host());
  ASSERT_EQ(PuzzleMatchManager::instance, nullptr);
  SetCashOutSource([] { return true; });
  board::GameSceneSetup setup;
  setup.seed = 7;
  setup.levelRecord = Winnable();
  setup.configRecord =
      board::LoadJsonFile<board::GameConfiguration>(std::string(JOLLOP_RESOURCE_DIR) + "/game_configuration.json");
  board::SelectedGameSetup() = setup;
  prefs->SetInt("last_level", 3);
  h().host().LoadScene(kGameScene);
  h().StepSeconds(2.8);
  ASSERT_NE(PuzzleMatchManager::instance, nullptr);
  data::GameData::Instance().stageDataDictionary.at("3")->SetDollarFinish(0);
  EXPECT_EQ(prefs->GetInt("level_in_play", -1), 3) << "the attempt is not the manager's";
  TapAndSettle();
  EXPECT_EQ(TopPopup(), "DollarPopup") << "the cash offer of a paid install did not show";
}

}  // namespace
}  // namespace jollop::progress

namespace jollop::progress {
namespace {

class CurrencyBars : public testing::LevelScreenWorld {};

TEST_F(CurrencyBars, TwoQuickRewardsLandEachOneSecondAfterItsOwnStartAndTheBalanceShowsSeparators) {
  OpenLevel(OneColourLevel(4, 4, 5, {ScoreGoal(100000)}));
  profile().SetCoin(12335);
  BuyCoinsBar* bar = BuyCoinsBar::instance;
  ASSERT_NE(bar, nullptr);
  bar->AddCoins(10);
  EXPECT_EQ(Coins(), 12345) << "a reward is stored before it is shown";
  h().StepSeconds(0.5);
  bar->AddCoins(20);
  EXPECT_EQ(Coins(), 12365);
  EXPECT_EQ(TextAt("GameCanvas/Hud/BuyCoinsBar/Amount")->text, "12,335");
  h().StepSeconds(0.52);
  EXPECT_EQ(TextAt("GameCanvas/Hud/BuyCoinsBar/Amount")->text, "12,345");
  h().StepSeconds(0.5);
  EXPECT_EQ(TextAt("GameCanvas/Hud/BuyCoinsBar/Amount")->text, "12,365");
  EXPECT_EQ(Coins(), 12365);
  h().StepSeconds(1.5);  // both bursts are over and their sprites back in the pool
  EXPECT_TRUE(FlyCoinController::Instance().coinList.empty());
  EXPECT_TRUE(FlyCoinController::Instance().maskObj.empty());
}

TEST(CountAnimTest, OnlyTheFirstSpinnerOfARunTurnsAndStopRemovesIt) {
  engine::HeadlessHost h;
  auto& first = h.host().CreateNode("Spinner").AddComponent<CountAnim>();
  auto& second = h.host().CreateNode("Spinner2").AddComponent<CountAnim>();
  h.StepSeconds(0.25);
  EXPECT_FALSE(first._IsStop);
  EXPECT_NEAR(first.node().localRotation(), -90, 8);
  EXPECT_TRUE(second._IsStop);
  EXPECT_FALSE(second.node().activeSelf());
  const engine::NodeHandle spinner = first.node();
  first.Stop();
  h.StepFrame();
  EXPECT_FALSE(spinner.alive());
}

}  // namespace
}  // namespace jollop::progress
