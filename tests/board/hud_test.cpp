// The level screen's HUD on the real board scene: goal counters, the score bar, the booster
// bar with arming and the overlay, and the settings and pass-level buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/level/level_format.h"
#include "board/scene/game_scene_setup.h"
#include "board/hud/game_ui.h"
#include "board/bots/memory_preferences.h"
#include "board_fixture.h"
#include "engine/headless_host.h"
#include "engine/render/renderer.h"
#include "engine/core/resources.h"
#include "platform/platform.h"
#include "progress/popups/board_scene_parts.h"
#include "screens/popup.h"

namespace jollop::board {
namespace {

// Stands in for the real audio output and keeps effect names in play order, so a test can check
// that a sound played and how often. Music calls are ignored.
struct SoundLog final : engine::AudioOutput {
  std::vector<std::string> effects;
  void PlayEffect(const std::string& name, float) override { effects.push_back(name); }
  void PlayMusic(const std::string&, float, bool) override {}
  void StopMusic() override {}
  void SetMusicVolume(float) override {}
  int Count(const std::string& name) const { return static_cast<int>(std::count(effects.begin(), effects.end(), name)); }
};

// The goal is built through a mutable pointer and turns const on return, so after this nobody can
// change its amount through the level.
std::shared_ptr<const Goal> Collect(BlockType t, int n) {
  auto g = std::make_shared<CollectBlockGoal>();
  g->blockType = t;
  g->amount = n;
  return g;
}
std::shared_ptr<const Goal> Score(int s) {
  auto g = std::make_shared<ReachScoreGoal>();
  g->score = s;
  return g;
}

// A small board of one colour (every tap clears the whole board) on the scene.
class Hud : public ::testing::Test {
 protected:
  // The members are already built when this body runs, so the addresses of prefs and sounds are
  // valid here. Tests may still write to prefs afterwards, as long as they do it before Start
  // builds the scene.
  Hud() {
    platform::Services s;
    s.prefs = &prefs;
    platform::SetCurrent(s);
    h.host().audio = &sounds;
    // Placeholder templates for the popups the HUD opens.
    for (const char* path : {"Popups/BuyBoostersPopup", "Popups/InGameSettingsPopup", "Popups/PassLevelPopup"})
      h.host().resources().RegisterPrefab(path, [](engine::Node& root) {
        root.StretchToParent();
        root.AddComponent<progress::Popup>();
      });
  }
  // The current services hold a plain pointer to prefs, which dies with the fixture. Clearing them
  // here keeps the next test from reaching a destroyed object.
  ~Hud() override {
    platform::SetCurrent({});
    h.host().audio = nullptr;
  }

  // Builds the real game scene around the given level and returns once play has begun. Call it
  // before ui() or Tap, which need a live scene.
  GameScene& Start(Level level) {
    GameSceneSetup setup;
    setup.parts = progress::BoardPopupParts();
    // The id has to be read before the level is moved into the setup two lines down.
    setup.level = level.id;
    setup.seed = 3;
    setup.levelRecord = std::move(level);
    setup.configRecord = test::PlainConfig();
    setup.configRecord->defaultZoomLevel = 1.25f;
    // The setup is captured by copy because the host keeps the builder by name, and the local
    // variable is gone once Start returns.
    h.host().RegisterScene("GameScene", [setup](engine::Scene& sc) { BuildGameScene(sc, setup); });
    h.host().LoadScene("GameScene");
    h.StepSeconds(2.7);  // the goals popup closes and play starts
    GameScene* scene = GameScene::Instance();
    // This is an EXPECT because the ASSERT macros return without a value and cannot be used in a
    // function that returns a reference.
    EXPECT_TRUE(scene && scene->model().gameStarted);
    return *scene;
  }
  GameUi& ui() { return *GameScene::Instance()->gameUi; }
  // Presses the cell, then runs a full second so that clears, refills and fades are over before
  // the caller checks anything. Cells are numbered row by row from the top left.
  void Tap(GameScene& scene, int cell) {
    h.PressAt(scene.CellScreenPoint(cell));
    h.StepSeconds(1.0);
  }

  // Members are destroyed in reverse order, so the host, declared last, goes first while the
  // preferences and the sound log still exist. Keep it last.
  MemoryPreferences prefs;
  SoundLog sounds;
  engine::HeadlessHost h{{1080, 1920, JOLLOP_RESOURCE_DIR}};
};

// Tests the bar alone on a bare canvas, without a game scene or the fixture.
TEST(ProgressBarTest, FillMovesInWholePercentsAndLightsMarkersAtTheirThresholds) {
  engine::HeadlessHost h;
  engine::Node& canvas = h.host().CreateNode("Canvas");
  canvas.AddComponent<engine::Canvas>();
  ProgressBar& bar = ProgressBar::Create(canvas, {900, 48});
  bar.Fill(1000, 2000, 3000);
  struct Case { int score; float fill; bool on[3]; };
  // The fill is score / 3000 cut down to a whole percent, not rounded: 1499 gives 49.97%, so 0.49,
  // and 2000 gives 0.66. Above the last threshold it stays at 1. The scores must rise from row to
  // row, because the same bar is reused and a lit marker does not go out again.
  const Case cases[] = {
      {0, 0.0f, {false, false, false}},   {999, 0.33f, {false, false, false}},
      {1499, 0.49f, {true, false, false}}, {2000, 0.66f, {true, true, false}},
      {3000, 1.0f, {true, true, true}},   {9000, 1.0f, {true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    bar.UpdateProgressBar(c.score);
    EXPECT_FLOAT_EQ(bar.fill(), c.fill);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(bar.stars[i]->active(), c.on[i]);
      EXPECT_EQ(bar.stars[i]->image->sprite, c.on[i] ? "UI/StarFilled" : "UI/StarEmpty");
    }
  }
  // Markers sit at their threshold's share of the bar, 10 units to the left.
  EXPECT_FLOAT_EQ(bar.stars[0]->node().rect().anchoredPosition.x, 900 * 0.33f - 10);
  // The first marker uses the same cut-down share, 0.33 rather than a third, so it sits at 287.
  // The last one is at the full width less 10, so 890.
  EXPECT_FLOAT_EQ(bar.stars[2]->node().rect().anchoredPosition.x, 900 - 10);
  // A lower score later in the attempt switches nothing off; a rebuild does.
  bar.UpdateProgressBar(10);
  EXPECT_TRUE(bar.stars[2]->active());
  bar.Fill(1000, 2000, 3000);
  EXPECT_FALSE(bar.stars[0]->active());
  EXPECT_FLOAT_EQ(bar.fill(), 0);
}

TEST_F(Hud, GoalCounterCountsDownThenShowsTheTickAndPlaysReachedGoalOnce) {
  Level level = test::MakeLevel({"1111", "1111", "1111"});
  level.goals = {Collect(BlockType::Block1, 20), Score(50)};
  GameScene& scene = Start(level);
  // One counter for the collect goal, and the score goal's headline with its target.
  ASSERT_EQ(ui().goalUi->elements.size(), 1u);
  EXPECT_FALSE(ui().goalHeadline->activeSelf());
  EXPECT_TRUE(ui().scoreGoalHeadline->activeSelf());
  EXPECT_EQ(ui().scoreGoalAmountText->text, "50");
  // The reference is held across both taps, so the HUD must update this element in place and not
  // rebuild the list.
  GoalUiElement& counter = *ui().goalUi->elements[0];
  EXPECT_EQ(counter.amountText->text, "20");
  EXPECT_FALSE(counter.tick->activeSelf());
  EXPECT_FALSE(counter.cross->activeSelf());

  // The board has 4 x 3 = 12 blocks of the goal's type, so one tap takes the counter from 20 to 8.
  Tap(scene, 0);  // 12 blocks
  EXPECT_EQ(counter.amountText->text, "8");
  EXPECT_TRUE(counter.amountText->node().activeSelf());
  EXPECT_EQ(sounds.Count("ReachedGoal"), 0);
  // The second tap needs the refilled board. It brings the total to 24, past the goal, and the
  // tick replaces the number so no negative amount is shown.
  Tap(scene, 0);  // 24 >= 20
  EXPECT_TRUE(counter.isCompleted);
  EXPECT_TRUE(counter.tick->activeSelf());
  EXPECT_FALSE(counter.amountText->node().activeSelf());
  EXPECT_EQ(counter.tick->GetComponent<engine::Animator>()->lastTrigger(), "GoalAchieved");
  EXPECT_EQ(counter.effect1->playCount(), 1);
  EXPECT_EQ(counter.effect2->playCount(), 1);
  EXPECT_EQ(sounds.Count("ReachedGoal"), 1);
}

// Feeds one counter from a hand-made state, which allows exact totals. The fixture is still needed
// because its sound log catches the effect.
TEST_F(Hud, GoalCounterOfTwelveAfterFiveShowsSeven) {
  GoalUiElement* e = nullptr;
  engine::Node& canvas = h.host().CreateNode("Canvas");
  canvas.AddComponent<engine::Canvas>();
  e = &GoalUiElement::Create(canvas, 150);
  e->Fill(Collect(BlockType::Block2, 12));
  GameState state;
  // The state holds the running total per block type, not the blocks of the last move, so the
  // counter shows 12 - 5 = 7.
  state.collectedBlocks[static_cast<int>(BlockType::Block2)] = 5;
  e->UpdateGoal(state);
  EXPECT_EQ(e->amountText->text, "7");
  state.collectedBlocks[static_cast<int>(BlockType::Block2)] = 15;
  e->UpdateGoal(state);
  // Repeating the same total, and then raising it to 16, must not complete the goal again. The
  // amount stays capped at 12 and the sound count at 1.
  e->UpdateGoal(state);
  state.collectedBlocks[static_cast<int>(BlockType::Block2)] = 16;
  e->UpdateGoal(state);
  EXPECT_EQ(e->currentAmount, 12);
  EXPECT_TRUE(e->tick->activeSelf());
  EXPECT_EQ(sounds.Count("ReachedGoal"), 1);
}

TEST_F(Hud, OnlyTheLevelsBoostersAreShownAndAnEmptyStockLeadsToTheShop) {
  Level level = test::MakeLevel({"1111", "1111", "1111"});
  // Each type is set explicitly, on or off, so the result does not depend on what MakeLevel allows
  // by default.
  for (int b = 0; b < kNumBoosterTypes; ++b) level.availableBoosters.Set(static_cast<BoosterType>(b), b == 2);
  Start(level);
  for (int b = 0; b < kNumBoosterTypes; ++b)
    EXPECT_EQ(ui().boosterButtons[b]->node().activeSelf(), b == 2) << b;
  // No stock was written to prefs, so the button shows its "more" group instead of an amount.
  BuyBoosterButton& dynamite = *ui().BoosterButton(BoosterType::Dynamite);
  EXPECT_FALSE(dynamite.amountGroup->activeSelf());
  EXPECT_TRUE(dynamite.moreGroup->activeSelf());
  ASSERT_TRUE(h.ClickPath("GameCanvas/Hud/BoosterBar/Booster2"));
  h.StepSeconds(0.2);
  // With nothing in stock the press must not arm the booster; it opens the shop popup and leaves
  // the board in normal play.
  EXPECT_FALSE(GameScene::Instance()->model().boosterMode);
  ASSERT_EQ(GameScene::Instance()->currentPopups.size(), 1u);
  EXPECT_EQ(GameScene::Instance()->currentPopups[0]->name(), "BuyBoostersPopup");
}

TEST_F(Hud, ArmingFadesTheOverlayInAndPlacingSpendsOneAndFadesItOut) {
  // Written before Start so that the HUD shows the stock of 2 from its first check. The 0 in the
  // key is the booster's index, the same as in the Booster0 node.
  prefs.SetInt("num_boosters_0", 2);
  // No two neighbouring cells share a colour, so the later tap has no group to clear and can only
  // place the booster.
  Level level = test::MakeLevel({"1212", "2121", "1212"});
  GameScene& scene = Start(level);
  BuyBoosterButton& bomb = *ui().BoosterButton(BoosterType::HorizontalBomb);
  EXPECT_TRUE(bomb.amountGroup->activeSelf());
  EXPECT_EQ(bomb.amountText->text, "2");
  ASSERT_TRUE(h.ClickPath("GameCanvas/Hud/BoosterBar/Booster0"));
  // After 0.2 seconds the fade is still running: booster mode is already on, but the overlay does
  // not take presses yet. After 0.3 more the text is opaque and the overlay takes them.
  h.StepSeconds(0.2);
  EXPECT_TRUE(scene.model().boosterMode);
  EXPECT_FALSE(ui().boosterOverlay->raycastTarget);  // blocks only when fully shown
  h.StepSeconds(0.3);
  EXPECT_FLOAT_EQ(ui().boosterOverlayText->color.a, 1);
  EXPECT_TRUE(ui().boosterOverlay->raycastTarget);
  // Cell 5 is the second cell of the second row. The second that Tap runs also covers the fade-out
  // checked below.
  Tap(scene, 5);
  EXPECT_FALSE(scene.model().boosterMode);
  EXPECT_EQ(scene.model().tileEntities[5]->kind(), PieceKind::HorizontalBomb);
  // The saved stock and the label must drop together, from 2 to 1.
  EXPECT_EQ(prefs.GetInt("num_boosters_0"), 1);
  EXPECT_EQ(bomb.amountText->text, "1");
  EXPECT_FLOAT_EQ(ui().boosterOverlayText->color.a, 0);
  EXPECT_FALSE(ui().boosterOverlay->raycastTarget);
}

TEST_F(Hud, SettingsAndPassLevelButtonsCloseTheTopPopupOrOpenTheirOwn) {
  Level level = test::MakeLevel({"1111", "1111"});
  GameScene& scene = Start(level);
  EXPECT_FALSE(ui().passLevelButton->activeSelf());
  scene.ShowPassLevelButton();
  ASSERT_TRUE(ui().passLevelButton->activeSelf());
  // The first press is a real click by path. The second calls the handler through this member
  // pointer, so it does not depend on whether the open popup covers the button.
  struct Case { const char* button; const char* popup; void (GameScene::*press)(); };
  const Case cases[] = {{"SettingsButton", "InGameSettingsPopup", &GameScene::OnSettingsButtonPressed},
                        {"PassLevelButton", "PassLevelPopup", &GameScene::OnPassLevelButtonPressed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    ASSERT_TRUE(h.ClickPath(std::string("GameCanvas/Hud/") + c.button));
    h.StepSeconds(0.6);
    ASSERT_EQ(scene.currentPopups.size(), 1u);
    EXPECT_EQ(scene.currentPopups[0]->name(), c.popup);
    // Pressed again with a popup open (the settings popup lifts its button above the
    // backdrop), it closes the top popup instead of opening a second one.
    (scene.*c.press)();
    h.StepSeconds(0.6);
    // The popup list must be empty before the next case, or its click would close a popup instead
    // of opening one.
    EXPECT_TRUE(scene.currentPopups.empty());
  }
}

}  // namespace
}  // namespace jollop::board

namespace jollop::board {
namespace {

// The board lies in the space the HUD leaves free, whatever its shape and the window's:
// every cell of boards of every shape, at portrait and landscape sizes, is reached by a
// press at its centre (no HUD control takes it), and a real tap on a bottom corner plays.
TEST(BoardLayout, EveryCellOfEveryBoardShapeIsTappableAtEveryWindowSize) {
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{1080, 1920}, {1080, 2400}, {720, 1280}, {1536, 2048}, {1920, 1080}, {1280, 720}};
  // Columns first, then rows.
  const std::pair<int, int> shapes[] = {{5, 5}, {5, 7}, {6, 8}, {6, 9}, {7, 10}, {9, 9}, {9, 5}};
  // Uses the shipped configuration instead of the plain test one, so the layout is checked with
  // the values the game runs with.
  const GameConfiguration shipped =
      LoadJsonFile<GameConfiguration>(std::string(JOLLOP_RESOURCE_DIR) + "/game_configuration.json");
  for (const Size size : sizes) {
    for (const auto& [w, hgt] : shapes) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(hgt) + " board at " + std::to_string(size.width) + "x" +
                   std::to_string(size.height));
      // Preferences, services and host are made anew for each pair of window and board, so no
      // state carries over. The preferences come before the host and so outlive it.
      MemoryPreferences prefs;
      platform::Services s;
      s.prefs = &prefs;
      platform::SetCurrent(s);
      engine::HeadlessHost h{{size.width, size.height, JOLLOP_RESOURCE_DIR}};
      h.host().resources().RegisterPrefab("Popups/BuyBoostersPopup", [](engine::Node& root) {
        root.StretchToParent();
        root.AddComponent<progress::Popup>();
      });
      // A board of a single colour makes a tap on any cell a valid move. The distant score goal
      // and the limit of 99 keep that one tap from ending the level.
      Level level = test::MakeLevel(std::vector<std::string>(static_cast<std::size_t>(hgt), std::string(static_cast<std::size_t>(w), '1')));
      level.id = 1;
      level.limit = 99;
      level.goals = {Score(1000000)};
      GameSceneSetup setup;
      setup.parts = progress::BoardPopupParts();
      setup.level = level.id;
      setup.seed = 3;
      setup.levelRecord = std::move(level);
      setup.configRecord = shipped;
      h.host().RegisterScene("GameScene", [setup](engine::Scene& sc) { BuildGameScene(sc, setup); });
      h.host().LoadScene("GameScene");
      h.StepSeconds(2.7);
      GameScene* scene = GameScene::Instance();
      ASSERT_TRUE(scene && scene->model().gameStarted);
      const engine::Rect free = scene->FreeBoardArea();
      for (int i = 0; i < w * hgt; ++i) {
        const engine::Vec2 at = scene->CellScreenPoint(i);
        EXPECT_TRUE(free.Contains(at)) << "cell " << i << " outside the free area";
        EXPECT_FALSE(scene->HudTakesPress(at)) << "cell " << i << " under a HUD control";
        // Checks the way back from screen point to piece, so a shifted or wrongly scaled board
        // fails even when the point lies inside the free area.
        EXPECT_EQ(scene->PieceAt(at), scene->model().tileEntities[static_cast<std::size_t>(i)]) << "cell " << i;
      }
      // Read before the press, so the check is on the difference. Two frames are enough because
      // the move is counted without waiting for the clear to finish.
      const int moves = scene->flow().MovesCounted();
      h.PressAt(scene->CellScreenPoint(w * hgt - 1));
      h.StepFrames(2);
      EXPECT_EQ(scene->flow().MovesCounted(), moves + 1) << "the bottom-right cell's tap did not play";
      // Must run before the end of the loop body, where the preferences the services point to are
      // destroyed.
      platform::SetCurrent({});
    }
  }
}

}  // namespace
}  // namespace jollop::board
