// The settings, rating and quit popups driven through the real touch routing on launched
// games: real stores that survive a restart, the framework's start-up with the sound services
// and the rating manager, the home screen, the level map and the board.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "board/scene/game_scene.h"
#include "data/tables/game_data.h"
#include "engine/core/node.h"
#include "engine/render/renderer.h"
#include "framework/audio/audio_manager.h"
#include "framework/audio/sound_manager.h"
#include "screens/base_scene.h"
#include "progress/end_level/reward_popups.h"
#include "progress/game/puzzle_match_manager.h"
#include "progress/models/lives_system.h"
#include "screens/popup.h"
#include "progress/scenes/game_screens.h"
#include "progress/settings/rate_manager.h"
#include "server/claim_timer_helper.h"
#include "server/msg.h"
#include "server/server_controller.h"
#include "server/scripted_web_client.h"
#include "services/services_world.h"

namespace jollop::progress {
namespace {

// Launches games and presses their nodes by path, then checks stored preferences, visible nodes,
// toasts, opened links and music calls. SettingsFlow holds the shared launch, press and visibility
// helpers, and the rating, level and sign-in fixtures build on it with their own way into the
// game. A press also steps time, so the check after it sees the popup already opened or closed.
// Tests play a restart by reopening the stores and launching again, and a new player by deleting
// the preferences. What a launch reads, such as the launch count, must be stored before it.
class RecordingAudio final : public engine::AudioOutput {
 public:
  void PlayEffect(const std::string&, float) override {}
  void PlayMusic(const std::string& name, float volume, bool) override {
    // The cast drops the fraction: 1.0f is noted as "at 1", 0.5f as "at 0".
    music.push_back("play " + name + " at " + std::to_string(static_cast<int>(volume)));
  }
  void StopMusic() override { music.push_back("stop"); }
  void SetMusicVolume(float volume) override { music.push_back("volume " + std::to_string(static_cast<int>(volume))); }
  // Music calls in the order they came. Tests clear the list just before the step they look at, so
  // start-up calls do not mix in.
  std::vector<std::string> music;
};

// The path of a node for ClickPath.
std::string PathOf(const engine::Node& n) {
  std::string path = n.name();
  // Walks up to the root and puts each parent in front: a Button in a Panel in a Canvas gives
  // "Canvas/Panel/Button". The path is only good until the node is moved to another parent.
  for (const engine::Node* p = n.parent(); p; p = p->parent()) path = p->name() + "/" + path;
  return path;
}

class SettingsFlow : public testing::ServicesWorld {
 protected:
  // The rating service and the recording output are put in place here, before a test launches its
  // game, so the start-up already runs with them.
  void SetUp() override {
    ServicesWorld::SetUp();
    RateManager::RegisterService();
    audioOutput = &audio;
  }
  // A launch that ends on the home screen.
  void LaunchHome() {
    Launch();
    // The screens must be registered before LoadScene can find one by its name.
    RegisterGameScreens(h().host());
    h().host().LoadScene(kHomeScene);
    h().StepFrames(3);
    // An ASSERT in a helper leaves only the helper: the test goes on, already marked as failed.
    ASSERT_EQ(h().host().activeScene().name(), kHomeScene);
  }
  // Returns whether the press hit the node. Time is stepped either way, so a test can also press
  // something that should refuse and then look at the result.
  bool Click(const std::string& path) {
    const bool hit = h().ClickPath(path);
    h().StepSeconds(0.7);  // the button's press animation, then the popup opens and grows in
    return hit;
  }
  // False for a missing node as well as for one hidden by itself or by a parent. Where that
  // difference matters, the tests also look the node up with Find.
  bool Shown(const std::string& path) {
    engine::Node* n = h().host().Find(path);
    return n && n->activeInHierarchy();
  }
  // Ends in a slash so that a child's name can be added directly. It leads to a node only while
  // the home settings are open.
  static constexpr const char* kSettings = "HomeCanvas/SettingsPopup/Panel/";
  // The reset button of the open home settings, pressed, and its question answered.
  void ResetProgressFromSettings(const char* answer = "OkButton") {
    ASSERT_TRUE(Click(std::string(kSettings) + "ResetProgressButton"));
    ASSERT_NE(h().host().Find("HomeCanvas/ResetProgressPopup"), nullptr) << "the reset does not ask first";
    ASSERT_TRUE(Click(std::string("HomeCanvas/ResetProgressPopup/Panel/") + answer));
    // The question closes on either answer; whether anything was reset is left to the caller to
    // check.
    EXPECT_EQ(h().host().Find("HomeCanvas/ResetProgressPopup"), nullptr);
  }

  RecordingAudio audio;
};

TEST_F(SettingsFlow, MusicSwitchedOffInSettingsStopsTheMusicAndStaysOffAfterARestart) {
  LaunchHome();
  ASSERT_TRUE(Click("HomeCanvas/SettingsButton"));
  ASSERT_NE(h().host().Find("HomeCanvas/SettingsPopup"), nullptr);
  EXPECT_FALSE(Shown(std::string(kSettings) + "MusicButton/off"));
  audio.music.clear();

  ASSERT_TRUE(Click(std::string(kSettings) + "MusicButton"));
  EXPECT_TRUE(Shown(std::string(kSettings) + "MusicButton/off"));
  // Muting only turns the volume down. A "stop" in the list would mean the track had been ended
  // instead of silenced.
  EXPECT_EQ(audio.music, std::vector<std::string>{"volume 0"});
  EXPECT_TRUE(framework::BackgroundMusic::Instance()->mute());
  // The default of -1 tells a stored 0 from a key that was never written. The value is stored at
  // the press, before SaveButton is touched.
  EXPECT_EQ(prefs->GetInt("music_enabled", -1), 0);
  EXPECT_EQ(prefs->GetInt("sound_enabled", -1), 1);  // the other switches are untouched
  ASSERT_TRUE(Click(std::string(kSettings) + "SaveButton"));
  EXPECT_EQ(h().host().Find("HomeCanvas/SettingsPopup"), nullptr);

  // Reopening the stores before the second launch makes it read what was really saved, not values
  // still held in memory.
  OpenStores();
  audio.music.clear();
  LaunchHome();
  h().StepFrames(2);
  EXPECT_EQ(audio.music.front(), "play Music at 0");  // starts muted
  ASSERT_TRUE(Click("HomeCanvas/SettingsButton"));
  EXPECT_TRUE(Shown(std::string(kSettings) + "MusicButton/off"));
  EXPECT_FALSE(Shown(std::string(kSettings) + "SoundButton/off"));
}

TEST_F(SettingsFlow, AnOpenSettingsPopupSynchronisesOnlyWhenTheUpdateButtonIsPressed) {
  LaunchHome();
  ASSERT_TRUE(Click("HomeCanvas/SettingsButton"));
  // No network services are registered in this test, so an attempt to synchronise shows up as this
  // log line. Counting the lines counts the attempts.
  const auto syncs = [&] {
    int n = 0;
    for (const auto& line : h().log().lines())
      if (line.text.find("settings: no server controller") != std::string::npos) ++n;
    return n;
  };
  // Taken after the popup has opened, so anything logged while opening it is not counted against
  // the 30 frames that follow.
  const int before = syncs();
  h().StepFrames(30);
  EXPECT_EQ(syncs(), before) << "the popup's frames asked the server";
}

TEST_F(SettingsFlow, OtherSwitchesAndEntriesOfTheHomeSettings) {
  LaunchHome();
  // Progress for the reset further down to wipe; it is written after the launch, straight into the
  // store.
  prefs->SetInt("next_level", 7);
  prefs->SetInt("level_stars_3", 2);
  ASSERT_TRUE(Click("HomeCanvas/SettingsButton"));
  const std::string panel = kSettings;
  EXPECT_EQ(h().host().Find(panel + "VersionText")->GetComponent<engine::Text>()->text, "version:1.0");

  ASSERT_TRUE(Click(panel + "SoundButton"));
  EXPECT_EQ(prefs->GetInt("sound_enabled", -1), 0);
  ASSERT_TRUE(Click(panel + "NotificationsButton"));
  EXPECT_EQ(prefs->GetInt("notifications_enabled", -1), 0);
  ASSERT_TRUE(Click(panel + "VibrationButton"));
  EXPECT_EQ(prefs->GetInt("vibrate", -1), 0);
  EXPECT_FALSE(framework::AudioManager::Instance()->VibrateStatus());
  for (const char* name : {"SoundButton", "NotificationsButton", "VibrationButton"})
    EXPECT_TRUE(Shown(panel + name + "/off")) << name;

  // The progress reset asks first; cancelled it keeps everything, confirmed it resets, once
  // per opening.
  ResetProgressFromSettings("CancelButton");
  EXPECT_EQ(prefs->GetInt("next_level", -1), 7);
  EXPECT_TRUE(prefs->HasKey("level_stars_3"));
  // Cancelling closes only the question. The settings beneath stay open, and the second reset
  // below needs them to.
  ASSERT_NE(h().host().Find("HomeCanvas/SettingsPopup"), nullptr);
  ResetProgressFromSettings();
  // The two keys are reset differently: next_level is stored as 0, while the star entry is
  // removed.
  EXPECT_EQ(prefs->GetInt("next_level", -1), 0);
  EXPECT_FALSE(prefs->HasKey("level_stars_3"));
  EXPECT_EQ(h().host().Find(panel + "ResetProgressButton")->GetComponent<engine::Image>()->sprite, "UI/Button_Grey");
  // After a confirmed reset the button is both greyed and dead, so a second reset needs the popup
  // opened again.
  EXPECT_FALSE(h().host().Find(panel + "ResetProgressButton")->GetComponent<AnimatedButton>()->interactable);

  // The outside links go through the host activity.
  ASSERT_TRUE(Click(panel + "Img_Bg3/SupportButton"));
  ASSERT_EQ(activity.urls.size(), 1u);
  // rfind with position 0 can match only at the start, so this is a prefix test: the link must
  // open a mail, not merely contain the word.
  EXPECT_EQ(activity.urls[0].rfind("mailto:", 0), 0u);
  ASSERT_TRUE(Click(panel + "Img_Bg3/PrivacyButton"));
  ASSERT_TRUE(Click(panel + "Img_Bg3/TermsButton"));
  EXPECT_EQ(activity.urls.size(), 3u);
}

TEST_F(SettingsFlow, UpdateSynchronisesWithTheServerAndShowsItsUserId) {
  // Registered before the launch, so that the services are part of the game's start-up.
  server::RegisterNetworkServices();
  LaunchHome();
  testing::ScriptedWebClient web;
  // Set only after the launch, so requests made during start-up do not land in this client. The
  // platform keeps a plain pointer to a local object, which is why it is cleared at the end of the
  // test.
  platform::Current().web = &web;
  ASSERT_TRUE(Click("HomeCanvas/SettingsButton"));
  const std::string panel = kSettings;
  auto* update = h().host().Find(panel + "UpdateButton")->GetComponent<AnimatedButton>();
  ASSERT_TRUE(Click(panel + "UpdateButton"));
  EXPECT_FALSE(update->interactable);  // until the popup opens again
  // Other services use the network too: answer the authentication alone.
  auto auth = std::find_if(web.pending.begin(), web.pending.end(), [](const auto& p) {
    return p.request.url.find("/metrix/auth") != std::string::npos;
  });
  ASSERT_NE(auth, web.pending.end());
  server::UserData answer;
  answer.UserId = "u-42";
  answer.Version = 1000;  // the server's copy is newer
  platform::WebResponse response;
  response.result = platform::WebResponse::Result::Success;
  response.status = 200;
  // The answer is written with the game's own message code, so the popup's request goes through
  // the real parsing. The token travels in a header, not in the body.
  response.body = server::Msg::Write(answer);
  response.headers.emplace_back("Token", "access-1");
  auth->done(response);
  h().StepFrame();
  EXPECT_EQ(h().host().Find(panel + "UserIdText")->GetComponent<engine::Text>()->text, "u-42");
  EXPECT_FALSE(update->interactable);
  platform::Current().web = nullptr;
}

// With the server out of reach the update says so and can be tried again; with it, the
// update says it is done.
TEST_F(SettingsFlow, UpdateTellsWhetherTheServerWasReached) {
  server::RegisterNetworkServices();
  LaunchHome();
  testing::ScriptedWebClient web;
  platform::Current().web = &web;
  ASSERT_TRUE(Click("HomeCanvas/SettingsButton"));
  const std::string panel = kSettings;
  auto* update = h().host().Find(panel + "UpdateButton")->GetComponent<AnimatedButton>();
  // Answers the waiting authentication request with the given response, then steps one frame so
  // the popup can react.
  auto answerAuth = [&](platform::WebResponse response) {
    auto auth = std::find_if(web.pending.begin(), web.pending.end(), [](const auto& p) {
      return p.request.url.find("/metrix/auth") != std::string::npos;
    });
    ASSERT_NE(auth, web.pending.end());
    // The callback is copied and its entry erased before the call, since the callback may add
    // requests and so invalidate the iterator. Erasing also matters for the second press: the
    // search takes the first match and would find the answered request again.
    auto done = auth->done;
    web.pending.erase(auth);
    done(response);
    h().StepFrame();
  };
  // The start-up may have shown toasts already, so the test counts from here: one more after the
  // failure, two after the success.
  const std::size_t before = activity.toasts.size();
  ASSERT_TRUE(Click(panel + "UpdateButton"));
  platform::WebResponse down;
  down.result = platform::WebResponse::Result::ConnectionError;
  down.error = "connection refused";
  answerAuth(down);
  ASSERT_EQ(activity.toasts.size(), before + 1);
  EXPECT_EQ(activity.toasts.back(), "Could not reach the server. Try again later.");
  // A failure frees the button without reopening the popup, which the second press below depends
  // on. A success leaves it off.
  EXPECT_TRUE(update->interactable);

  ASSERT_TRUE(Click(panel + "UpdateButton"));
  server::UserData answer;
  answer.UserId = "u-7";
  answer.Version = 1000;
  // The server's balances are the game's own: no correction notice besides the answer's.
  answer.Coin = data::GameData::Instance().MainProfile().Coin();
  answer.Dollar = data::GameData::Instance().MainProfile().Dollar();
  platform::WebResponse up;
  up.result = platform::WebResponse::Result::Success;
  up.status = 200;
  up.body = server::Msg::Write(answer);
  up.headers.emplace_back("Token", "access-1");
  answerAuth(up);
  // Exactly one toast for each answer. A balance differing from the server's would add a
  // correction notice and make it three.
  ASSERT_EQ(activity.toasts.size(), before + 2);
  EXPECT_EQ(activity.toasts.back(), "Progress saved to the server.");
  EXPECT_EQ(h().host().Find(panel + "UserIdText")->GetComponent<engine::Text>()->text, "u-7");
  platform::Current().web = nullptr;
}

TEST_F(SettingsFlow, BackKeyOnTheHomeScreenAsksToQuitThenClosesAndOkEndsTheApp) {
  LaunchHome();
  h().PressBack();
  h().StepSeconds(0.5);
  ASSERT_NE(h().host().Find("HomeCanvas/ExitPopup"), nullptr);
  h().PressBack();
  h().StepSeconds(0.6);
  EXPECT_EQ(h().host().Find("HomeCanvas/ExitPopup"), nullptr);
  // The second back press only closed the question; it must not count as a yes.
  EXPECT_EQ(activity.quits, 0);

  h().PressBack();
  h().StepSeconds(0.5);
  ASSERT_TRUE(Click("HomeCanvas/ExitPopup/Panel/CancelButton"));
  EXPECT_EQ(h().host().Find("HomeCanvas/ExitPopup"), nullptr);
  h().PressBack();
  h().StepSeconds(0.5);
  // Checked just before OK, so the interstitial seen afterwards can only come from quitting.
  EXPECT_FALSE(standIns().ads()->IsShowing());
  ASSERT_TRUE(Click("HomeCanvas/ExitPopup/Panel/OkButton"));
  EXPECT_EQ(activity.quits, 1);
  // The game's-end interstitial was asked for on the way out.
  EXPECT_TRUE(standIns().ads()->IsShowing());
  EXPECT_FALSE(standIns().ads()->ShowingRewarded());
}

// --- the rating prompt ---

class RatingFlow : public SettingsFlow {
 protected:
  // A launch that is the `launch`-th with `dollars` on the profile.
  void LaunchAs(int launch, float dollars) {
    // The launch counts itself, so one less is stored: for the 15th launch 14 goes in and the
    // start-up makes it 15.
    prefs->SetInt("boot_times", launch - 1);
    Launch();
    // The dollars are set once the game data is up but before the home screen loads, because the
    // prompt is decided there.
    data::GameData::Instance().MainProfile().SetDollar(dollars);
    RegisterGameScreens(h().host());
    h().host().LoadScene(kHomeScene);
    h().StepSeconds(0.5);
  }
  bool Prompted() { return h().host().Find("HomeCanvas/RateUsPopup") != nullptr; }
  static constexpr const char* kRate = "HomeCanvas/RateUsPopup/Panel/";
};

TEST_F(RatingFlow, PromptFromTheFifteenthLaunchOrTwoDollars) {
  struct Case { int launch; float dollars; bool prompt; };
  // Either condition is enough alone. 14 launches with 1.99 dollars stays just under both limits,
  // 15 launches with nothing meets the first, and 2.0 dollars on the third launch meets the
  // second.
  for (const Case& c : {Case{14, 1.99f, false}, Case{15, 0, true}, Case{3, 2.0f, true}, Case{1, 0, false}}) {
    SCOPED_TRACE(::testing::Message() << "launch " << c.launch << " dollars " << c.dollars);
    prefs->DeleteAll();
    LaunchAs(c.launch, c.dollars);
    EXPECT_EQ(prefs->GetInt("boot_times"), c.launch);
    EXPECT_EQ(Prompted(), c.prompt);
  }
}

// Once rating is off the review row goes and the other rows close up round the list's
// middle, as they stand round it with the review row.
TEST_F(RatingFlow, WithoutTheReviewRowTheLinksListLeavesNoGap) {
  for (const bool allowed : {true, false}) {
    SCOPED_TRACE(allowed);
    prefs->DeleteAll();
    prefs->SetInt(RateManager::kAllowRateKey, allowed ? 1 : 0);
    // A first launch without dollars raises no prompt, so nothing covers the settings button.
    LaunchAs(1, 0);
    ASSERT_TRUE(Click("HomeCanvas/SettingsButton"));
    engine::Node* list = h().host().Find(std::string(kSettings) + "Img_Bg3");
    ASSERT_NE(list, nullptr);
    std::vector<float> ys;
    for (std::size_t i = 0; i < list->childCount(); ++i)
      if (list->child(i)->activeSelf()) ys.push_back(list->child(i)->rect().anchoredPosition.y);
    // The review row takes two entries with it, its button and a separating line, hence 7 and 5.
    // The check also keeps front() and back() below from reading an empty list.
    ASSERT_EQ(ys.size(), allowed ? 7u : 5u);
    // With steps of 50 the seven entries run from 150 to -150 and the five from 100 to -100. A
    // list that only hid the row would keep its old ends or show a gap.
    EXPECT_FLOAT_EQ(ys.front(), -ys.back()) << "the rows are not round the middle";
    for (std::size_t i = 1; i < ys.size(); ++i) EXPECT_FLOAT_EQ(ys[i - 1] - ys[i], 50) << i;
    ASSERT_TRUE(Click(std::string(kSettings) + "SaveButton"));
  }
}

TEST_F(RatingFlow, AnAnswerEndsThePromptAndOnlyHighRatingsReachTheStore) {
  struct Case { int stars; bool store; };
  for (const Case& c : {Case{5, true}, Case{4, true}, Case{2, false}}) {
    SCOPED_TRACE(c.stars);
    prefs->DeleteAll();
    // The activity is shared by the rounds, so links and toasts of the last one are cleared before
    // counting.
    activity.urls.clear();
    activity.toasts.clear();
    LaunchAs(20, 0);
    ASSERT_TRUE(Prompted());
    ASSERT_TRUE(Click(std::string(kRate) + "SubmitButton"));  // no star yet: refused, stays open
    // Comparing the whole list also proves that the refused press produced no other toast.
    EXPECT_EQ(activity.toasts, std::vector<std::string>{"Please select review stars."});
    ASSERT_TRUE(Prompted());
    ASSERT_TRUE(Click(std::string(kRate) + "Star" + std::to_string(c.stars)));
    auto* lastLit = h().host().Find(std::string(kRate) + "Star" + std::to_string(c.stars));
    EXPECT_EQ(lastLit->GetComponent<engine::Image>()->sprite, "UI/StarFilled");
    // With five stars there is no unlit star left to look at; for fewer, the last one must stay
    // empty.
    if (c.stars < 5) {
      EXPECT_EQ(h().host().Find(std::string(kRate) + "Star5")->GetComponent<engine::Image>()->sprite, "UI/StarEmpty");
    }
    ASSERT_TRUE(Click(std::string(kRate) + "SubmitButton"));
    EXPECT_FALSE(Prompted());
    // The answer is final whatever the rating: two stars end the prompt just as five do, only
    // without opening the store.
    EXPECT_EQ(prefs->GetInt("allow_rate", -1), 0);
    ASSERT_EQ(activity.urls.size(), c.store ? 1u : 0u);
    if (c.store) EXPECT_NE(activity.urls[0].find("/store/apps/details?id=com.jollop.game"), std::string::npos);
    else EXPECT_EQ(activity.toasts.back(), "Thank you for your review.");

    // Never again, and the settings no longer offer it.
    OpenStores();
    // Launch 21 with 5 dollars meets both conditions for the prompt, so only the stored answer can
    // be holding it back.
    LaunchAs(21, 5);
    EXPECT_FALSE(Prompted());
    ASSERT_TRUE(Click("HomeCanvas/SettingsButton"));
    EXPECT_FALSE(Shown(std::string(kSettings) + "Img_Bg3/ReviewButton"));
    EXPECT_FALSE(Shown(std::string(kSettings) + "Img_Bg3/Img_Line1"));
    EXPECT_TRUE(Shown(std::string(kSettings) + "Img_Bg3/SupportButton"));
  }
}

TEST_F(RatingFlow, ClosingWithoutAnswerAsksAgainAndTheSettingsReviewOpensIt) {
  LaunchAs(16, 0);
  ASSERT_TRUE(Prompted());
  ASSERT_TRUE(Click(std::string(kRate) + "CloseButton"));
  EXPECT_FALSE(Prompted());
  // With a default of 1 this accepts a missing key too. What matters is that closing did not store
  // the 0 that ends the prompt.
  EXPECT_EQ(prefs->GetInt("allow_rate", 1), 1);
  ASSERT_TRUE(Click("HomeCanvas/SettingsButton"));
  ASSERT_TRUE(Click(std::string(kSettings) + "Img_Bg3/ReviewButton"));
  // The review entry replaces the settings with the rating popup instead of stacking it on top.
  EXPECT_EQ(h().host().Find("HomeCanvas/SettingsPopup"), nullptr);
  EXPECT_TRUE(Prompted());
  // Leaving by the back key is no answer either, so launch 17 has to ask again.
  h().PressBack();
  h().StepSeconds(0.6);
  OpenStores();
  LaunchAs(17, 0);
  EXPECT_TRUE(Prompted());
}

// --- in the level ---

class LevelFlow : public SettingsFlow {
 protected:
  // The board of level 1, its goals popup gone.
  void OpenLevel() {
    LaunchHome();
    h().host().LoadScene(kGameScene);
    bool goalsShown = false;
    // Waits at most 200 x 0.05 = 10 s, in steps short enough to see the goals popup while it is
    // open.
    for (int i = 0; i < 200; ++i) {
      h().StepSeconds(0.05);
      board::GameScene* game = board::GameScene::Instance();
      if (!game || !game->loaded()) continue;
      // Remembers that the popup has been seen. Without this, the moment before it opens would
      // look the same as the moment after it closes, and the loop would end too early.
      goalsShown = goalsShown || game->IsPopupOpen();
      if (goalsShown && !game->IsPopupOpen()) break;
    }
    h().StepSeconds(0.5);  // the goals' backdrop fades out
    board::GameScene* game = board::GameScene::Instance();
    ASSERT_NE(game, nullptr);
    ASSERT_FALSE(game->IsPopupOpen());
    ASSERT_NE(SettingsButton(), nullptr);
  }
  // Looked up by name alone, because the button changes its parent while the in-level settings are
  // open.
  engine::Node* SettingsButton() { return h().host().Find("SettingsButton"); }
  int Lives() { return prefs->GetInt("num_lives", -1); }
};

TEST_F(LevelFlow, InLevelSettingsRaiseTheSettingsButtonAndToggleTheSounds) {
  OpenLevel();
  engine::Node* button = SettingsButton();
  ASSERT_NE(button, nullptr);
  // Kept from before the press, to check later that the button returns to the same parent.
  engine::Node* home = button->parent();
  ASSERT_TRUE(Click(PathOf(*button)));
  ASSERT_NE(h().host().Find("GameCanvas/InGameSettingsPopup"), nullptr);
  EXPECT_EQ(button->parent()->name(), "TopCanvas");  // drawn and pressed above the backdrop

  const std::string panel = "GameCanvas/InGameSettingsPopup/Panel/";
  ASSERT_TRUE(Click(panel + "SoundButton"));
  EXPECT_EQ(prefs->GetInt("sound_enabled", -1), 0);
  EXPECT_TRUE(Shown(panel + "SoundButton/off"));
  ASSERT_TRUE(Click(panel + "MusicButton"));
  EXPECT_EQ(prefs->GetInt("music_enabled", -1), 0);
  EXPECT_TRUE(framework::BackgroundMusic::Instance()->mute());

  // The raised settings button closes the popup and goes back to its place.
  ASSERT_TRUE(Click(PathOf(*button)));
  EXPECT_EQ(h().host().Find("GameCanvas/InGameSettingsPopup"), nullptr);
  EXPECT_EQ(button->parent(), home);
  // A further press shows that the button still works after it has been moved up and put back.
  ASSERT_TRUE(Click(PathOf(*button)));
  EXPECT_NE(h().host().Find("GameCanvas/InGameSettingsPopup"), nullptr);
}

TEST_F(LevelFlow, LeavingTheLevelCostsExactlyOneLifeEvenWithNone) {
  struct Case { int lives; int after; };
  // Three lives drop to two, while none stays at none: the count must not go below zero.
  for (const Case& c : {Case{3, 2}, Case{0, 0}}) {
    SCOPED_TRACE(c.lives);
    OpenLevel();
    // Set once the level is open, so that the launch and the loading cannot change the number
    // before the player leaves.
    prefs->SetInt("num_lives", c.lives);
    ASSERT_TRUE(Click(PathOf(*SettingsButton())));
    ASSERT_TRUE(Click("GameCanvas/InGameSettingsPopup/Panel/ExitButton"));
    EXPECT_EQ(h().host().Find("GameCanvas/InGameSettingsPopup"), nullptr);
    ASSERT_NE(h().host().Find("GameCanvas/ExitGamePopup"), nullptr);
    ASSERT_TRUE(Click("GameCanvas/ExitGamePopup/Panel/CancelButton"));  // stays in the level
    EXPECT_EQ(h().host().Find("GameCanvas/ExitGamePopup"), nullptr);
    // Asking to leave is free: opening the question and cancelling it must not touch the lives.
    EXPECT_EQ(Lives(), c.lives);

    h().PressBack();
    h().StepSeconds(0.5);
    ASSERT_TRUE(Click("GameCanvas/ExitGamePopup/Panel/OkButton"));
    // The life is taken as soon as OK is pressed. It is checked again once the map is shown, since
    // the way out must not charge a second one.
    EXPECT_EQ(Lives(), c.after);
    h().StepSeconds(1.5);
    EXPECT_EQ(h().host().activeScene().name(), kLevelScene);
    EXPECT_EQ(Lives(), c.after);
  }
}

// --- the daily sign-in from the level map ---

class SignInFlow : public SettingsFlow {
 protected:
  // A launch on the level map with the claim clock in the test's hands, `days` after the
  // first claimable moment.
  void LaunchMap() {
    Launch();
    RegisterGameScreens(h().host());
    // Worked out on the first launch only, as one day (86400 s) after the stored time stamp. A
    // claim may move that stamp, and later launches must still count from the same start.
    if (!start) start = prefs->GetInt("daily_reward_time_stamp") + 86400;
    // The clock reads day at each call, so changing the field moves the time. The extra 60 s keep
    // it inside the day: day 1 is 86460 s after start.
    server::ClaimTimerHelper::Instance().SetClock([this] { return start + day * 86400 + 60; });
    h().host().LoadScene(kLevelScene);
    h().StepSeconds(0.5);
  }
  void OpenSignIn() {
    ASSERT_TRUE(Click("LevelCanvas/SignInButton"));
    ASSERT_NE(h().host().Find("LevelCanvas/SignInPopup"), nullptr);
  }
  std::string Day(int d) { return "LevelCanvas/SignInPopup/Panel/Day" + std::to_string(d); }
  int start = 0;
  int day = 0;
};

TEST_F(SignInFlow, ADayIsClaimedOncePaidThroughTheCoinPopupAndTheNextFollowsADayLater) {
  LaunchMap();
  OpenSignIn();
  EXPECT_TRUE(Shown(Day(1) + "/Claim"));
  EXPECT_FALSE(Shown(Day(1) + "/Mask"));
  EXPECT_EQ(h().host().Find(Day(7) + "/CoinText")->GetComponent<engine::Text>()->text, "500");
  // The press hits the card, so it reports true, but a day that is not due leaves the popup open
  // and claims nothing.
  ASSERT_TRUE(Click(Day(2)));  // not today's: closed
  ASSERT_NE(h().host().Find("LevelCanvas/SignInPopup"), nullptr);
  EXPECT_EQ(prefs->GetInt("daily_reward_trigger_times"), 0);

  ASSERT_TRUE(Click(Day(1)));
  EXPECT_EQ(h().host().Find("LevelCanvas/SignInPopup"), nullptr);
  engine::Node* coins = h().host().Find("LevelCanvas/CoinPopup");
  ASSERT_NE(coins, nullptr);
  // The claim closes the sign-in and hands the day's 50 coins to the coin popup, which does the
  // paying.
  EXPECT_EQ(coins->GetComponent<CoinPopup>()->addCoin, 50);
  EXPECT_EQ(prefs->GetInt("daily_reward_continue_periods"), 1);
  h().PressBack();  // takes the plain reward
  // Gives the payout time to finish, so that the map is free for the next press on the sign-in
  // button.
  h().StepSeconds(3);

  OpenSignIn();
  EXPECT_TRUE(Shown(Day(1) + "/Mask"));
  // Once today's reward is taken no day may offer a claim, tomorrow's included.
  for (int d = 1; d <= 7; ++d) EXPECT_FALSE(Shown(Day(d) + "/Claim")) << d;
  ASSERT_TRUE(Click(Day(1)));  // already claimed: nothing
  EXPECT_EQ(prefs->GetInt("daily_reward_trigger_times"), 1);

  OpenStores();
  // Set before the launch, so that the map already starts on the next day. The claim of day 1 must
  // come back from the reopened stores.
  day = 1;
  LaunchMap();
  OpenSignIn();
  EXPECT_TRUE(Shown(Day(1) + "/Mask"));
  EXPECT_TRUE(Shown(Day(2) + "/Claim"));
  ASSERT_TRUE(Click(Day(2)));
  ASSERT_NE(h().host().Find("LevelCanvas/CoinPopup"), nullptr);
  EXPECT_EQ(h().host().Find("LevelCanvas/CoinPopup")->GetComponent<CoinPopup>()->addCoin, 100);
}

// The pill of the day due is inside its card, clear of every other card, and a press on
// it claims the day.
TEST_F(SignInFlow, TheClaimPillSitsInsideItsCardAndAPressOnItClaims) {
  LaunchMap();
  OpenSignIn();
  engine::Node* panel = h().host().Find("LevelCanvas/SignInPopup/Panel");
  ASSERT_NE(panel, nullptr);
  // A missing node is reported with ADD_FAILURE because ASSERT cannot be used in a function that
  // returns a value. The corners then stay at zero and the test carries on.
  auto corners = [&](const std::string& path) {  // under the panel, shown or not
    std::array<engine::Vec3, 4> c{};
    if (engine::Node* n = panel->Find(path)) n->WorldCorners(c.data());
    else ADD_FAILURE() << "no " << path;
    return c;
  };
  // Takes corner 0 as the lower left and corner 2 as the upper right, which holds for unrotated
  // rectangles. A point on the edge counts as inside.
  auto inside = [](engine::Vec3 p, const std::array<engine::Vec3, 4>& r) {
    return p.x >= r[0].x && p.x <= r[2].x && p.y >= r[0].y && p.y <= r[2].y;
  };
  for (int d = 1; d <= 7; ++d) {
    SCOPED_TRACE(d);
    const std::string day = "Day" + std::to_string(d);
    const auto pill = corners(day + "/Claim");
    // Compares each pill with the seven cards: its four corners must lie inside its own card and
    // outside the six others.
    for (int other = 1; other <= 7; ++other)
      for (const engine::Vec3& p : pill)
        EXPECT_EQ(inside(p, corners("Day" + std::to_string(other))), other == d) << "card " << other;
  }
  ASSERT_TRUE(Shown(Day(1) + "/Claim"));
  // Presses the pill itself instead of the card, so a pill that swallowed the touch without
  // claiming would be caught.
  ASSERT_TRUE(Click(Day(1) + "/Claim"));
  EXPECT_EQ(prefs->GetInt("daily_reward_trigger_times"), 1);
  EXPECT_NE(h().host().Find("LevelCanvas/CoinPopup"), nullptr);
}

// Sound, music and the level under Play changed in the settings show on the home screen as
// the settings close, and the home switches then turn the right way.
TEST_F(SettingsFlow, TheHomeScreenShowsWhatTheSettingsChangedWhenTheyClose) {
  // Stored before the launch, so the home screen starts with "Level 2" and the reset has something
  // visible to change.
  prefs->SetInt("last_level", 2);
  LaunchHome();
  const std::string level = "HomeCanvas/LevelText";
  EXPECT_EQ(h().host().Find(level)->GetComponent<engine::Text>()->text, "Level 2");
  ASSERT_TRUE(Click("HomeCanvas/SettingsButton"));
  ASSERT_TRUE(Click(std::string(kSettings) + "SoundButton"));
  ASSERT_TRUE(Click(std::string(kSettings) + "MusicButton"));
  ResetProgressFromSettings();
  ASSERT_TRUE(Click(std::string(kSettings) + "SaveButton"));
  ASSERT_EQ(h().host().Find("HomeCanvas/SettingsPopup"), nullptr);
  EXPECT_EQ(h().host().Find(level)->GetComponent<engine::Text>()->text, "Level 1");
  for (const char* name : {"SoundButton", "MusicButton"}) {
    SCOPED_TRACE(name);
    const std::string button = std::string("HomeCanvas/BottomBar/") + name;
    EXPECT_TRUE(Shown(button + "/off"));
    // One press must switch the sound or music on again. A home button still holding its old state
    // would switch it off a second time.
    ASSERT_TRUE(Click(button));
    EXPECT_FALSE(Shown(button + "/off"));
  }
  EXPECT_EQ(prefs->GetInt("sound_enabled", -1), 1);
  EXPECT_EQ(prefs->GetInt("music_enabled", -1), 1);
}

}  // namespace
}  // namespace jollop::progress
