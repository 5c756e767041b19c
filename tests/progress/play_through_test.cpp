// The whole game driven by clicks on node paths through the real touch routing: home, the
// level map, a level's start popup, the board played to a win by a bot, the map with the
// next level unlocked; a loss that spends a life; no lives and the buy-lives popup.
#include <gtest/gtest.h>

#include "services/stand_ins/stand_in_sdks.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/bots/board_bot.h"
#include "board/scene/game_scene.h"
#include "board/scene/game_scene_setup.h"
#include "game/game_options.h"
#include "game/game_setup.h"
#include "board/bots/memory_preferences.h"
#include "data/fake_host_activity.h"
#include "data/startup/start_scene_manager.h"
#include "data/startup/text_resources.h"
#include "data/utility.h"
#include "platform/desktop/local_file_store.h"
#include "platform/test_temp_dir.h"
#include "data/tables/game_data.h"
#include "engine/headless_host.h"
#include "engine/ui.h"
#include "framework/views/ui_manager.h"
#include "platform/platform.h"
#include "platform/web.h"
#include "progress/game/puzzle_match_manager.h"
#include "progress/models/level_progress.h"
#include "progress/models/lives_system.h"
#include "progress/scenes/game_screens.h"
#include "progress/scenes/level_button.h"
#include "server/net_manager.h"
#include "server/time_manager.h"
#include "services/stand_ins/stand_in_sdks.h"

namespace jollop::progress {
namespace {

class PlayThrough : public ::testing::Test {
 protected:
  PlayThrough() {
    // The previous test of this program cleared the resource folder on its way out.
    data::TextResources::SetRoot(JOLLOP_RESOURCE_DIR);
    data::Utility::SetDataKey(data::Utility::LoadDataKey());
    platform::Services s;
    s.prefs = &prefs;
    s.files = &files;
    s.host = &activity;
    platform::SetCurrent(s);
  }
  ~PlayThrough() override {
    headless.reset();
    platform::SetCurrent({});
    board::SelectedGameSetup() = board::GameSceneSetup{};
    data::TextResources::SetRoot("");
  }
  // The game as it starts: the first scene, the framework's start-up with the services
  // (their stand-ins fill and complete videos), then the scene start-up leads to.
  void Launch(const std::string& scene = kHomeScene, int width = 1080, int height = 1920,
              app::GameOptions options = {}) {
    headless.reset();  // a launch after another one starts from a host of its own
    headless = std::make_unique<engine::HeadlessHost>(engine::HostOptions{width, height, JOLLOP_RESOURCE_DIR});
    options.resourceDir = JOLLOP_RESOURCE_DIR;
    options.scene = scene;
    app::SetUpGame(headless->host(), options);
    board::SelectedGameSetup().seed = 11;
    for (int i = 0; i < 600 && Scene() != scene; ++i) h().StepFrame();
    h().StepSeconds(1.2);  // the fade
  }
  engine::HeadlessHost& h() { return *headless; }

  std::string Scene() { return h().host().activeScene().name(); }
  engine::Node* Find(const std::string& path) { return h().host().Find(path); }
  LevelButton* Button(int level) {
    engine::Node* n = Find("LevelCanvas/Map/Content/Level" + std::to_string(level) + "/LevelButton");
    return n ? n->GetComponent<LevelButton>() : nullptr;
  }
  bool ClickLevel(int level) {
    return h().ClickPath("LevelCanvas/Map/Content/Level" + std::to_string(level) + "/LevelButton/Button");
  }
  // Plays the open board with the bot until a popup named `popup` shows (bounded).
  bool PlayUntil(board::BoardBot& bot, const std::string& popup) {
    for (int move = 0; move < 200; ++move) {
      if (Find("GameCanvas/" + popup)) return true;
      board::GameScene* game = board::GameScene::Instance();
      if (!game || !game->loaded()) return false;
      if (game->IsPopupOpen() || game->model().gameFinished) {
        h().StepSeconds(0.5);
        continue;
      }
      const int idx = bot.ChooseMove(game->model());
      if (idx >= 0) h().PressAt(game->CellScreenPoint(idx));
      h().StepSeconds(1.2);
    }
    return Find("GameCanvas/" + popup) != nullptr;
  }
  int Lives() { return prefs.GetInt(LivesSystem::kNumLivesKey, -1); }
  // An interstitial that came up is closed with its close button, as a player does.
  void DismissAdvert() {
    engine::Node* advert = Find("StandInAdvert");
    if (!advert || !advert->activeSelf()) return;
    ASSERT_TRUE(h().ClickPath("StandInAdvert/Close"));
    h().StepSeconds(0.5);
    EXPECT_FALSE(advert->activeSelf());
  }

  testing::TempDir dir;
  board::MemoryPreferences prefs;
  platform::desktop::LocalFileStore files{dir / "data"};
  testing::FakeHostActivity activity;
  std::unique_ptr<engine::HeadlessHost> headless;
};

TEST_F(PlayThrough, FromHomeToAWinAndBackToTheMapWithTheNextLevelOpen) {
  Launch();
  ASSERT_EQ(Scene(), "HomeScene");
  // Start-up ended on the home screen with the view layer's root in place.
  ASSERT_NE(framework::UIManager::Instance().uiRoot(), nullptr);
  EXPECT_EQ(framework::UIManager::Instance().uiRoot(), Find("UIRoot"));
  EXPECT_EQ(h().host().Find("HomeCanvas/CoinBar/Amount")->GetComponent<engine::Text>()->text, "200");
  // First start: the manager's defaults.
  EXPECT_EQ(Lives(), 5);
  EXPECT_EQ(prefs.GetInt("last_level"), 1);
  EXPECT_EQ(prefs.GetInt("sound_enabled"), 1);

  ASSERT_TRUE(h().ClickPath("HomeCanvas/PlayButton"));
  h().StepSeconds(1.5);
  ASSERT_EQ(Scene(), "LevelScene");
  ASSERT_NE(Button(1), nullptr);
  EXPECT_EQ(Button(1)->state(), LevelButton::State::Current);
  EXPECT_EQ(Button(2)->state(), LevelButton::State::Locked);

  // A locked level ignores the press; level 1 opens its start popup.
  ASSERT_TRUE(ClickLevel(2));
  h().StepSeconds(0.6);
  EXPECT_EQ(Find("LevelCanvas/StartGamePopup"), nullptr);
  ASSERT_TRUE(ClickLevel(1));
  h().StepSeconds(0.6);
  ASSERT_NE(Find("LevelCanvas/StartGamePopup"), nullptr);
  EXPECT_EQ(Find("LevelCanvas/StartGamePopup/Panel/Ribbon/Title")->GetComponent<engine::Text>()->text, "Level 1");
  ASSERT_TRUE(h().ClickPath("LevelCanvas/StartGamePopup/Panel/PlayButton"));
  h().StepSeconds(1.5);
  ASSERT_EQ(Scene(), "GameScene");
  h().StepSeconds(3);  // the goals popup

  board::GreedyBot bot(3);
  ASSERT_TRUE(PlayUntil(bot, "WinPopup"));
  h().StepSeconds(1);
  ASSERT_TRUE(h().ClickPath("GameCanvas/WinPopup/Panel/CollectButton"));
  h().StepSeconds(3);  // the coins fly into the bar, then the fade to the map
  ASSERT_EQ(Scene(), "LevelScene");
  EXPECT_TRUE(PuzzleMatchManager::instance->unlockedNextLevel);
  ASSERT_NE(Button(2), nullptr);
  EXPECT_EQ(Button(2)->state(), LevelButton::State::Current);
  EXPECT_EQ(Button(1)->state(), LevelButton::State::Played);
  const int stars = LevelProgress::Stars(1);
  ASSERT_GE(stars, 1);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Find("LevelCanvas/Map/Content/Level1/LevelButton/Star" + std::to_string(i + 1))
                  ->GetComponent<engine::Image>()->sprite,
              i < stars ? "UI/StarFilled" : "UI/StarEmpty");
  EXPECT_EQ(Lives(), 5);  // a win costs nothing
}

// Leaving the home screen after its overlays: the leaderboard closed by the back key and by
// its close button, the exit question cancelled, then Play, a hundred times at changing
// moments of the Play button's sweep. The home screen's nodes are freed by the switch to
// the map and the map's nodes take their addresses: nothing of the old screen may run on.
TEST_F(PlayThrough, LeavingTheHomeScreenAfterItsOverlaysAHundredTimes) {
  Launch();
  for (int cycle = 0; cycle < 100; ++cycle) {
    SCOPED_TRACE(cycle);
    ASSERT_EQ(Scene(), kHomeScene);
    h().StepFrames(cycle % 13);  // a different moment of the sweep each time
    // The back key closes the leaderboard and opens nothing under it.
    ASSERT_TRUE(h().ClickPath("HomeCanvas/BottomBar/LeaderboardButton"));
    h().StepSeconds(0.3);
    engine::Node* leaderboard = Find("StandInLeaderboard");
    ASSERT_NE(leaderboard, nullptr);
    ASSERT_TRUE(leaderboard->activeSelf());
    h().PressBack();
    h().StepSeconds(0.3);
    EXPECT_FALSE(leaderboard->activeSelf());
    EXPECT_EQ(Find("HomeCanvas/ExitPopup"), nullptr) << "the back key reached the screen under the leaderboard";
    // Its close button closes it too.
    h().StepSeconds(0.3);
    ASSERT_TRUE(h().ClickPath("HomeCanvas/BottomBar/LeaderboardButton"));
    h().StepSeconds(0.3);
    ASSERT_TRUE(h().ClickPath("StandInLeaderboard/Panel/Close"));
    h().StepFrame();
    EXPECT_FALSE(leaderboard->activeSelf());
    // With no overlay the back key asks whether to leave; Cancel stays.
    h().PressBack();
    h().StepSeconds(0.5);
    ASSERT_TRUE(h().ClickPath("HomeCanvas/ExitPopup/Panel/CancelButton"));
    h().StepSeconds(0.7);
    ASSERT_EQ(Find("HomeCanvas/ExitPopup"), nullptr);
    ASSERT_TRUE(h().ClickPath("HomeCanvas/PlayButton"));
    for (int i = 0; i < 600 && Scene() != kLevelScene; ++i) h().StepFrame();
    ASSERT_EQ(Scene(), kLevelScene);
    h().StepFrames(1 + cycle % 7);
    h().host().LoadScene(kHomeScene);
    for (int i = 0; i < 600 && Scene() != kHomeScene; ++i) h().StepFrame();
    h().StepSeconds(0.6);
  }
}

// The screen rectangle of a UI node (screen pixels).
engine::Rect ScreenRect(const engine::Node& n) {
  engine::Vec3 c[4];
  n.WorldCorners(c);
  return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
}
bool Overlap(const engine::Rect& a, const engine::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The home screen on a landscape window and a portrait phone: the background covers the
// screen, the logo's blocks are on it, and the level under Play is clear of the buttons.
// The game's settings travel in its options (the desktop program fills them from its
// command line and environment): each reaches what uses it, with no environment variable set.
TEST_F(PlayThrough, SettingsInTheOptionsReachTheServicesThatUseThem) {
  const std::string shippedSigningKey = server::NetManager::key;
  app::GameOptions options;
  options.serverHost = "http://127.0.0.1:9";
  options.signingKey = "given-signing-key";  // 17 printable characters
  options.adReceiptKey = "a receipt key of the options";
  Launch(kHomeScene, 1080, 1920, options);
  ASSERT_EQ(Scene(), "HomeScene");
  ASSERT_NE(server::NetManager::Instance(), nullptr);
  EXPECT_EQ(server::NetManager::Instance()->authUrl, "http://127.0.0.1:9/metrix/auth");
  EXPECT_EQ(server::NetManager::key, "given-signing-key");
  EXPECT_EQ(server::TimeManager::Instance().timeUrl(), "http://127.0.0.1:9/times.php");
  EXPECT_EQ(services::StandInSdks::Configured().ads.receiptKey, "a receipt key of the options");

  // Options without them: the settings asset's host and key again.
  Launch();
  ASSERT_EQ(Scene(), "HomeScene");
  EXPECT_NE(server::NetManager::Instance()->authUrl, "http://127.0.0.1:9/metrix/auth");
  EXPECT_NE(server::NetManager::key, "given-signing-key");
  server::NetManager::key = shippedSigningKey;
  server::TimeManager::ResetInstance();
}

// A data key in the options is the one the tables are read with: a wrong one stops start-up
// at the tables, however the settings asset's key reads.
TEST_F(PlayThrough, TheDataKeyInTheOptionsReadsTheTables) {
  app::GameOptions options;
  options.dataKey = std::string(32, 'k');
  Launch(kHomeScene, 1080, 1920, options);
  EXPECT_NE(Scene(), "HomeScene");
  EXPECT_TRUE(h().log().Contains("does not decipher"));
  EXPECT_EQ(data::Utility::DataKey(), std::string(32, 'k'));
  data::Utility::SetProgramDataKey("");
  EXPECT_NE(data::Utility::DataKey(), std::string(32, 'k'));
}

TEST_F(PlayThrough, TheHomeScreenFitsLandscapeAndPortraitScreens) {
  struct Case { int width, height; };
  for (const Case c : {Case{1280, 720}, Case{1920, 1080}, Case{1080, 1920}, Case{1080, 2340}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Launch(kHomeScene, c.width, c.height);
    ASSERT_EQ(Scene(), kHomeScene);
    const engine::Rect bg = ScreenRect(*Find("HomeCanvas/Background"));
    EXPECT_LE(bg.x, 0.5f);
    EXPECT_LE(bg.y, 0.5f);
    EXPECT_GE(bg.x + bg.width, c.width - 0.5f);
    EXPECT_GE(bg.y + bg.height, c.height - 0.5f);
    for (int i = 1; i <= 6; ++i) {
      const engine::Rect block = ScreenRect(*Find("HomeCanvas/Logo/Block" + std::to_string(i)));
      EXPECT_LE(block.y + block.height, static_cast<float>(c.height)) << "block " << i << " is cut at the top";
    }
    const engine::Rect level = ScreenRect(*Find("HomeCanvas/LevelText"));
    for (const char* button : {"SoundButton", "MusicButton", "LeaderboardButton"})
      EXPECT_FALSE(Overlap(level, ScreenRect(*Find(std::string("HomeCanvas/BottomBar/") + button)))) << button;
    EXPECT_FALSE(Overlap(level, ScreenRect(*Find("HomeCanvas/PlayButton"))));
  }
}

TEST_F(PlayThrough, ALossSpendsALifeAndWithNoneLeftALevelOpensTheBuyLivesPopup) {
  prefs.SetInt(LevelProgress::kNextLevel, 8);
  prefs.SetInt(LevelProgress::kLastLevel, 7);
  Launch(kLevelScene);
  ASSERT_TRUE(ClickLevel(7));
  h().StepSeconds(0.6);
  ASSERT_TRUE(h().ClickPath("LevelCanvas/StartGamePopup/Panel/PlayButton"));
  h().StepSeconds(4.5);
  ASSERT_EQ(Scene(), "GameScene");
  board::RandomBot bot(1);  // too weak for level 7's goal
  ASSERT_TRUE(PlayUntil(bot, "LosePopup"));
  h().StepSeconds(0.5);
  ASSERT_TRUE(h().ClickPath("GameCanvas/LosePopup/Panel/ReplayButton"));
  h().StepSeconds(0.6);
  DismissAdvert();
  EXPECT_EQ(Lives(), 4);

  // The replay came with an interstitial: the player closes it.
  if (auto* standIns = services::StandInSdks::Instance(); standIns && standIns->ads() && standIns->ads()->IsShowing())
    standIns->ads()->EndShowing(true);

  // Out of lives: back on the map every level button offers more lives.
  prefs.SetInt(LivesSystem::kNumLivesKey, 0);
  h().host().LoadScene(kLevelScene);
  h().StepFrames(3);
  ASSERT_TRUE(ClickLevel(6));
  h().StepSeconds(0.6);
  EXPECT_EQ(Find("LevelCanvas/StartGamePopup"), nullptr);
  ASSERT_NE(Find("LevelCanvas/BuyLivesPopup"), nullptr);
  EXPECT_EQ(Find("LevelCanvas/BuyLivesPopup/Panel/LivesSlider/LivesText")->GetComponent<engine::Text>()->text, "0\\5");
  // The refill (a rewarded video watched to the end) fills the stock; the popup stays open.
  ASSERT_TRUE(h().ClickPath("LevelCanvas/BuyLivesPopup/Panel/RefillButton"));
  h().StepSeconds(3);
  EXPECT_EQ(Lives(), 0) << "paid while the video still plays";
  h().StepSeconds(15);
  EXPECT_EQ(Lives(), 5);
  EXPECT_EQ(Find("LevelCanvas/BuyLivesPopup/Panel/LivesSlider/LivesText")->GetComponent<engine::Text>()->text, "Full");
  EXPECT_EQ(Find("LevelCanvas/LivesBar"), nullptr);  // the bar is in the top bar
  EXPECT_EQ(Find("LevelCanvas/TopBar/LivesBar/Status")->GetComponent<engine::Text>()->text, "FULL");
}

// A web client whose requests stay unanswered until the test lets them fail.
class HeldWebClient : public platform::WebClient {
 public:
  platform::RequestId Send(platform::WebRequest, platform::WebCallback done) override {
    held_.emplace_back(++last_, std::move(done));
    return last_;
  }
  void Cancel(platform::RequestId id) override {
    std::erase_if(held_, [id](const auto& entry) { return entry.first == id; });
  }
  void Poll() override {
    if (!released_) return;
    auto held = std::move(held_);
    held_.clear();
    for (auto& [id, done] : held) done(platform::WebResponse{});  // no answer
  }
  std::size_t PendingCount() const override { return held_.size(); }
  void ReleaseAll() { released_ = true; }

 private:
  std::vector<std::pair<platform::RequestId, platform::WebCallback>> held_;
  platform::RequestId last_ = 0;
  bool released_ = false;
};

// The loading view's counting spinner turns while the framework starts (here held up by an
// unanswered server-time request) and goes when the home scene is requested; the scene-load
// spinner stands still until then.
TEST_F(PlayThrough, TheCountingSpinnerTurnsDuringStartUpAndGoesWhenTheHomeSceneIsRequested) {
  HeldWebClient web;
  platform::Services s = platform::Current();
  s.web = &web;
  platform::SetCurrent(s);
  headless = std::make_unique<engine::HeadlessHost>(engine::HostOptions{1080, 1920, JOLLOP_RESOURCE_DIR});
  app::GameOptions options;
  options.resourceDir = JOLLOP_RESOURCE_DIR;
  app::SetUpGame(headless->host(), options);
  h().StepFrames(10);
  engine::Node* count = Find("startview/loading/count");
  ASSERT_NE(count, nullptr);
  EXPECT_TRUE(count->activeInHierarchy());
  auto* manager = Find("StartSceneManager")->GetComponent<data::StartSceneManager>();
  ASSERT_EQ(manager->pendingLoad(), nullptr) << "start-up waits for the server time";
  EXPECT_NE(count->localRotation(), 0);
  EXPECT_EQ(manager->spinner()->localRotation(), 0) << "the scene-load spinner waits";

  web.ReleaseAll();
  for (int i = 0; i < 60 && !manager->pendingLoad(); ++i) h().StepFrame();
  ASSERT_NE(manager->pendingLoad(), nullptr);
  h().StepFrame();
  EXPECT_EQ(Find("startview/loading/count"), nullptr);
  for (int i = 0; i < 600 && Scene() != kHomeScene; ++i) h().StepFrame();
  EXPECT_EQ(Scene(), kHomeScene);
}

// Started straight on a board (no level asked for), the game plays the player's last chosen
// level, as the map would, though no game manager exists while the scene is built.
TEST_F(PlayThrough, ABoardOpenedAtStartUpPlaysTheLastChosenLevel) {
  prefs.SetInt(LevelProgress::kNextLevel, 9);
  prefs.SetInt(LevelProgress::kLastLevel, 6);
  Launch(kGameScene);
  ASSERT_EQ(Scene(), "GameScene");
  ASSERT_NE(board::GameScene::Instance(), nullptr);
  EXPECT_EQ(board::GameScene::Instance()->model().level.id, 6);
  ASSERT_NE(PuzzleMatchManager::instance, nullptr);
  EXPECT_EQ(PuzzleMatchManager::instance->lastSelectedLevel(), 6);
}

}  // namespace
}  // namespace jollop::progress
