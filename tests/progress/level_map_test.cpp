// The level map and the game manager: button states, the scroll to the last chosen level,
// the alert for a level without a file, the sign-in button before its popup exists, the
// manager's single instance and its first-start defaults, and the back key on the screens.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "board/bots/memory_preferences.h"
#include "engine/headless_host.h"
#include "engine/ui.h"
#include "platform/platform.h"
#include "progress/game/loader.h"
#include "progress/game/puzzle_match_manager.h"
#include "progress/models/level_progress.h"
#include "screens/popup.h"
#include "progress/scenes/game_screens.h"
#include "progress/scenes/level_button.h"
#include "progress/scenes/level_scene.h"
#include "progress/popups/buy_lives_popup.h"
#include "progress/popups/start_game_popup.h"
#include "progress/models/lives_system.h"

#include <chrono>

namespace jollop::progress {
namespace {

class LevelMap : public ::testing::Test {
 protected:
  explicit LevelMap(const std::string& resources = JOLLOP_RESOURCE_DIR) : h{{1080, 1920, resources}} {
    platform::Services s;
    s.prefs = &prefs;
    platform::SetCurrent(s);
    RegisterGameScreens(h.host());
  }
  ~LevelMap() override { platform::SetCurrent({}); }
  void Open(const char* scene) {
    h.host().LoadScene(scene);
    h.StepFrames(3);
  }
  engine::Node* Row(int level) { return h.host().Find("LevelCanvas/Map/Content/Level" + std::to_string(level)); }
  LevelButton* Button(int level) {
    engine::Node* row = Row(level);
    return row ? row->Find("LevelButton")->GetComponent<LevelButton>() : nullptr;
  }
  board::MemoryPreferences prefs;
  engine::HeadlessHost h;
};

// The shipped resources with one level file missing, as a damaged install would have them:
// links to everything else.
// The folder is this process's own: another test program may build one at the same time.
std::filesystem::path ResourcesWithoutLevelPath(int missing) {
  return std::filesystem::temp_directory_path() /
         ("jollop_resources_without_" + std::to_string(missing) + "_" + std::to_string(::getpid()));
}

std::string ResourcesWithoutLevel(int missing) {
  namespace fs = std::filesystem;
  const fs::path dir = ResourcesWithoutLevelPath(missing);
  fs::remove_all(dir);
  fs::create_directories(dir / "Levels");
  for (const auto& entry : fs::directory_iterator(JOLLOP_RESOURCE_DIR))
    if (entry.path().filename() != "Levels") fs::create_symlink(entry.path(), dir / entry.path().filename());
  for (const auto& entry : fs::directory_iterator(fs::path(JOLLOP_RESOURCE_DIR) / "Levels"))
    if (entry.path().filename() != std::to_string(missing) + ".json")
      fs::create_symlink(entry.path(), dir / "Levels" / entry.path().filename());
  return dir.string();
}

class LevelMapWithoutLevel13 : public LevelMap {
 protected:
  LevelMapWithoutLevel13() : LevelMap(ResourcesWithoutLevel(13)) {}
  ~LevelMapWithoutLevel13() override {
    std::filesystem::remove_all(ResourcesWithoutLevelPath(13));
  }
};

TEST_F(LevelMap, ButtonStatesFollowTheUnlockedLevel) {
  struct Case { int nextLevel; int level; LevelButton::State state; bool shine; };
  const Case cases[] = {
      {0, 1, LevelButton::State::Current, true},  // 0 counts as 1
      {0, 7, LevelButton::State::Locked, false},
      {5, 4, LevelButton::State::Played, false},
      {5, 5, LevelButton::State::Current, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("next " + std::to_string(c.nextLevel) + " level " + std::to_string(c.level));
    prefs.SetInt(LevelProgress::kNextLevel, c.nextLevel);
    prefs.SetInt(LevelProgress::kLastLevel, c.level);
    Open(kLevelScene);
    LevelButton* b = Button(c.level);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->state(), c.state);
    EXPECT_EQ(b->shineAnimation->activeSelf(), c.shine);
    EXPECT_EQ(b->numLevelText->text, std::to_string(c.level));
    EXPECT_FALSE(b->dollarImage->activeSelf());  // the cash switch is off
  }
}

// Every level shows its number (a locked one under its padlock), the current one has the
// "you are here" marker, and the level a win just unlocked opens on screen.
TEST_F(LevelMap, NumbersOnEveryLevelTheMarkerOnTheCurrentOneAndTheUnlockPlayedOnce) {
  prefs.SetInt(LevelProgress::kNextLevel, 5);
  prefs.SetInt(LevelProgress::kLastLevel, 5);
  Open(kLevelScene);
  for (const int level : {3, 5, 7}) {
    SCOPED_TRACE(level);
    LevelButton* b = Button(level);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->numLevelText->node().activeInHierarchy());
    EXPECT_EQ(b->numLevelText->text, std::to_string(level));
    EXPECT_EQ(b->marker->activeSelf(), level == 5);
  }
  ASSERT_NE(PuzzleMatchManager::instance, nullptr);
  PuzzleMatchManager::instance->unlockedNextLevel = true;  // back from the win of level 4
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "back from the win" : "the map again");
    Open(kLevelScene);
    LevelButton* b = Button(5);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->buttonImage->sprite, first ? b->lockedSprite : b->currentSprite);
    EXPECT_EQ(b->marker->activeSelf(), !first);
    h.StepSeconds(1.5);
    EXPECT_EQ(b->buttonImage->sprite, b->currentSprite);
    EXPECT_TRUE(b->marker->activeSelf());
    EXPECT_FLOAT_EQ(b->buttonImage->node().localScale().x, 1);
  }
}

TEST_F(LevelMap, ScrollsToTheLastChosenLevelKeptWithinTheMap) {
  Open(kHomeScene);
  PuzzleMatchManager::instance->set_lastSelectedLevel(999);
  EXPECT_EQ(prefs.GetInt(LevelProgress::kLastLevel), 200);
  Open(kLevelScene);
  ASSERT_NE(Row(200), nullptr);
  EXPECT_TRUE(h.ClickPath("LevelCanvas/Map/Content/Level200/LevelButton/Button"));
  EXPECT_EQ(Row(1), nullptr);  // far below: its item shows another level
  // The map holds a fixed set of items whatever its length.
  auto* map = h.host().Find("LevelCanvas/Map")->GetComponent<framework::LoopScrollView>();
  EXPECT_LT(map->itemList().size(), 15u);
}

TEST_F(LevelMapWithoutLevel13, ALevelWithoutAFileOpensTheAlertAndSignInOpensItsPopup) {
  prefs.SetInt(LevelProgress::kNextLevel, 13);
  prefs.SetInt(LevelProgress::kLastLevel, 13);
  Open(kLevelScene);
  ASSERT_TRUE(h.ClickPath("LevelCanvas/Map/Content/Level13/LevelButton/Button"));
  h.StepSeconds(0.5);
  engine::Node* body = h.host().Find("LevelCanvas/AlertPopup/Panel/Body");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetComponent<engine::Text>()->text, "This level does not exist.");
  ASSERT_TRUE(h.ClickPath("LevelCanvas/AlertPopup/Panel/OkButton"));
  h.StepSeconds(0.8);  // the press delay and the closing animation
  EXPECT_EQ(h.host().Find("LevelCanvas/AlertPopup"), nullptr);

  ASSERT_TRUE(h.ClickPath("LevelCanvas/SignInButton"));
  h.StepSeconds(0.5);
  EXPECT_NE(h.host().Find("LevelCanvas/SignInPopup"), nullptr);
}

TEST_F(LevelMap, StartPopupShowsStarsAndOnlyTheCollectGoals) {
  struct Case { int level; int stars; int widgets; bool scoreText; };
  // Level 1 has only a reach-score goal; level 2 two collect goals.
  const Case cases[] = {{1, 2, 0, true}, {2, 0, 2, false}};
  prefs.SetInt(LevelProgress::kNextLevel, 3);
  prefs.SetInt(LevelProgress::StarsKey(1), 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    prefs.SetInt(LevelProgress::kLastLevel, c.level);
    Open(kLevelScene);
    ASSERT_TRUE(h.ClickPath("LevelCanvas/Map/Content/Level" + std::to_string(c.level) + "/LevelButton/Button"));
    h.StepSeconds(0.5);
    engine::Node* popup = h.host().Find("LevelCanvas/StartGamePopup");
    ASSERT_NE(popup, nullptr);
    auto* start = popup->GetComponent<StartGamePopup>();
    EXPECT_EQ(start->levelNum(), c.level);
    EXPECT_EQ(start->goalWidgetCount(), c.widgets);
    EXPECT_EQ(start->scoreGoalText->text.empty(), !c.scoreText);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(start->stars[i]->sprite, i < c.stars ? "UI/StarFilled" : "UI/StarEmpty") << i;
  }
}

TEST_F(LevelMap, LivesCounterAndBuyLivesPopupShowTheStock) {
  prefs.SetInt("num_lives", 3);
  prefs.SetString("next_life_time", std::to_string(EncodeDateTimeCode(SystemClock().Now() + std::chrono::seconds(59))));
  Open(kLevelScene);
  engine::Text* status = h.host().Find("LevelCanvas/TopBar/LivesBar/Status")->GetComponent<engine::Text>();
  EXPECT_TRUE(status->text == "00:59" || status->text == "00:58") << status->text;
  EXPECT_EQ(h.host().Find("LevelCanvas/TopBar/LivesBar/Heart/Value")->GetComponent<engine::Text>()->text, "3");
  ASSERT_TRUE(h.ClickPath("LevelCanvas/TopBar/LivesBar/MoreLivesButton"));
  h.StepSeconds(0.5);
  engine::Node* popup = h.host().Find("LevelCanvas/BuyLivesPopup");
  ASSERT_NE(popup, nullptr);
  auto* buy = popup->GetComponent<BuyLivesPopup>();
  EXPECT_EQ(buy->livesText->text, "3\\5");
  EXPECT_FLOAT_EQ(buy->slider->value(), 0.6f);
  EXPECT_TRUE(buy->refill->interactable);
  // A full stock: "FULL" on the counter, "Full" in the popup, no refill to offer.
  PuzzleMatchManager::instance->livesSystem->RefillLives();
  h.StepFrame();
  EXPECT_EQ(status->text, "FULL");
  EXPECT_EQ(buy->livesText->text, "Full");
  EXPECT_FALSE(buy->refill->interactable);
}

TEST_F(LevelMap, BackKeyOpensTheExitConfirmationAndClosesItOnTheSecondPress) {
  h.host().resources().RegisterPrefab("Popups/ExitPopup", [](engine::Node& root) {
    root.StretchToParent();
    root.AddComponent<engine::Image>();
    root.AddComponent<Popup>();
  });
  for (const char* scene : {kHomeScene, kLevelScene}) {
    SCOPED_TRACE(scene);
    Open(scene);
    const std::string canvas = std::string(scene) == kHomeScene ? "HomeCanvas" : "LevelCanvas";
    h.PressBack();
    h.StepFrames(3);
    EXPECT_NE(h.host().Find(canvas + "/ExitPopup"), nullptr);
    h.PressBack();
    h.StepFrames(3);
    EXPECT_EQ(h.host().Find(canvas + "/ExitPopup"), nullptr);
  }
}

TEST_F(LevelMap, OneManagerAcrossScenesWithFirstStartDefaultsThatKeepStoredValues) {
  prefs.SetInt("num_lives", 2);
  prefs.SetInt("music_enabled", 0);
  Open(kHomeScene);
  PuzzleMatchManager* first = PuzzleMatchManager::instance;
  ASSERT_NE(first, nullptr);
  Open(kLevelScene);
  EXPECT_EQ(PuzzleMatchManager::instance, first);
  // A second manager made by hand goes away at once.
  engine::BuildPrefab(PuzzleMatchManager::Template(), "PuzzleMatchManager", nullptr);
  h.StepFrames(1);
  EXPECT_EQ(PuzzleMatchManager::instance, first);
  EXPECT_EQ(prefs.GetInt("num_lives"), 2);
  EXPECT_EQ(prefs.GetInt("music_enabled"), 0);
  EXPECT_EQ(prefs.GetInt("sound_enabled"), 1);
  EXPECT_EQ(prefs.GetInt("notifications_enabled"), 1);
  EXPECT_EQ(prefs.GetInt("lose_level_num", -1), 0);
  EXPECT_EQ(first->livesSystem->Config().timeToNextLife, 1200);  // from the game configuration
  first->set_loseLevelCount(-3);
  EXPECT_EQ(first->loseLevelCount(), 0);

  // Pausing is free; quitting costs a life only while a level is on screen.
  first->ApplicationPause(true);
  first->ApplicationPause(false);
  first->ApplicationQuit();
  EXPECT_EQ(prefs.GetInt("num_lives"), 2);
  Open(kGameScene);
  first->ApplicationQuit();
  EXPECT_EQ(prefs.GetInt("num_lives"), 1);
}

}  // namespace
}  // namespace jollop::progress
