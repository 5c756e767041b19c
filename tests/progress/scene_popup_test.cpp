// The scene base's popup stack and backdrops, the back key, animated buttons and fades.
#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/animation.h"
#include "engine/headless_host.h"
#include "engine/core/resources.h"
#include "screens/base_scene.h"
#include "screens/popup.h"
#include "screens/scene_transition.h"

namespace jollop::progress {
namespace {

// Steps a headless host frame by frame, so that popup openings, fades, closings and delayed clicks
// can be checked at chosen moments. The fixture registers two popup prefabs built round TestPopup
// and a canvas whose Play button counts its clicks, which shows whether touches get past a
// backdrop. The tests open popups by resource path, step the host, then read the scene's two
// stacks, one of popups and one of backdrop panels. The fade test uses a host of its own, since it
// replaces whole scenes.
class TestPopup : public Popup {
 public:
  bool startedWhenOpened = true;
  bool started = false;

 protected:
  void OnStart() override {
    Popup::OnStart();
    started = true;
  }
};

class Scenes : public ::testing::Test {
 protected:
  Scenes() {
    auto& res = h.host().resources();
    // Returns a prefab builder. The flag decides how the popup closes: with an Animator it plays
    // its "Close" state and stays alive meanwhile, without one its node goes at once.
    auto popup = [](bool animated) {
      return [animated](engine::Node& root) {
        root.StretchToParent();
        if (animated) root.AddComponent<engine::Animator>();
        root.AddComponent<TestPopup>();
        engine::Node& close = engine::CreateUINode(root, "Close", {200, 100});
        close.rect().anchoredPosition = {0, 600};
        close.AddComponent<engine::Image>();
        close.AddComponent<AnimatedButton>();
      };
    };
    // The back key makes the scene ask for ExitPopup by itself, so this path has to match the one
    // the scene uses.
    res.RegisterPrefab("Popups/ExitPopup", popup(false));
    res.RegisterPrefab("Popups/WinPopup", popup(true));
    engine::Node& canvasNode = h.host().CreateNode("Canvas");
    canvasNode.AddComponent<engine::CanvasScaler>();
    canvasNode.AddComponent<engine::Canvas>();
    engine::Node& play = engine::CreateUINode(canvasNode, "Play", {300, 120});
    play.AddComponent<engine::Image>();
    play.AddComponent<engine::Button>().onClick.AddListener([this] { ++plays; });
    scene = &h.host().CreateNode("HomeScene").AddComponent<BaseScene>();
    // Popups are created beneath this node, which is why the tests find them under paths such as
    // Canvas/ExitPopup.
    scene->overlay = &canvasNode;
  }
  engine::HeadlessHost h{{1080, 1920, ""}};
  // Belongs to a node of h, so it must not be used once the host is gone.
  BaseScene* scene;
  int plays = 0;
};

TEST_F(Scenes, OpeningGivesABackdropAndAPopupThatSeesItsSceneBeforeStarting) {
  bool sawCreatedNotStarted = false;
  // The callback runs between creation and start: the scene and animator are already set on the
  // popup, but OnStart has not run yet.
  scene->OpenPopup<TestPopup>("Popups/WinPopup", [&](TestPopup& p) {
    sawCreatedNotStarted = !p.started && p.parentScene == scene && p.animator != nullptr;
  });
  EXPECT_TRUE(scene->currentPopups.empty());  // asynchronous
  h.StepFrames(2);
  ASSERT_EQ(scene->currentPopups.size(), 1u);
  ASSERT_EQ(scene->currentPanels.size(), 1u);
  EXPECT_TRUE(sawCreatedNotStarted);
  engine::Node* panel = scene->currentPanels[0].get();
  EXPECT_EQ(panel->name(), "Panel");
  // A lower sibling index draws the panel beneath its popup but above Play, so it dims and blocks
  // only what lies behind.
  EXPECT_LT(panel->GetSiblingIndex(), scene->currentPopups[0]->GetSiblingIndex());
  h.StepSeconds(0.3);
  EXPECT_EQ(panel->GetComponent<engine::Image>()->alpha(), BaseScene::kBackdropAlpha);
  // Beneath the backdrop nothing takes touches.
  EXPECT_FALSE(h.ClickPath("Canvas/Play"));
  EXPECT_EQ(plays, 0);
}

TEST_F(Scenes, TheBackdropEndsEquallyDarkWhateverTheFrameTimes) {
  // Frame times as a browser gives them: a frame sometimes comes a refresh late, and the
  // refresh is 16.6 or 16.7 ms. Each pattern used to leave the backdrop at a different
  // darkness (the value of the fade's last step before its end).
  const std::vector<std::vector<double>> patterns = {
      {1.0 / 60}, {0.0166, 0.0167}, {0.0167, 0.0333, 0.0166}, {0.0333}, {0.0167, 0.0167, 0.0167, 0.0499}};
  for (const auto& frames : patterns) {
    scene->OpenPopup<TestPopup>("Popups/WinPopup");
    h.StepFrames(2);
    ASSERT_FALSE(scene->currentPanels.empty());
    engine::Node* panel = scene->currentPanels.back().get();
    // Forty frames outlast the fade in each pattern: the second gives 20 x 0.0333 = 0.666 s, the
    // last 10 x 0.1 = 1.0 s.
    for (int i = 0; i < 40; ++i) h.host().Frame(frames[i % frames.size()]);
    EXPECT_EQ(panel->GetComponent<engine::Image>()->alpha(), BaseScene::kBackdropAlpha)
        << "frames of " << frames[0] << " s first, " << frames.size() << " in the pattern";
    scene->ClosePopup();
    // Lets the closing popup and its backdrop finish, so the next pattern starts from an undimmed
    // scene.
    h.StepSeconds(1.0);
  }
}

TEST_F(Scenes, AHitchRightAfterOpeningStillDarkensTheBackdrop) {
  // A frame far longer than the fade (something loading on the first tap) comes right after
  // the backdrop appears; the fade goes on over the frames after it.
  for (const double hitch : {0.25, 1.0, 5.0}) {
    scene->OpenPopup<TestPopup>("Popups/WinPopup");
    h.StepFrames(2);
    ASSERT_FALSE(scene->currentPanels.empty());
    engine::Node* panel = scene->currentPanels.back().get();
    ASSERT_NE(panel, nullptr);
    h.host().Frame(hitch);
    h.StepSeconds(0.3);
    // A lower bound is enough here: a fade lost in the long frame would leave the backdrop light.
    EXPECT_GT(panel->GetComponent<engine::Image>()->alpha(), 0.7f) << "after a " << hitch << " s frame";
    scene->ClosePopup();
    h.StepSeconds(1.0);
  }
}

TEST_F(Scenes, ClosingRemovesPopupAfterItsAnimationAndFadesTheBackdropOut) {
  scene->OpenPopup<TestPopup>("Popups/WinPopup");
  h.StepSeconds(0.5);
  // Handles, not pointers, because both nodes are destroyed during the test and alive() must still
  // be answerable afterwards.
  const engine::NodeHandle popup = scene->currentPopups.back();
  const engine::NodeHandle panel = scene->currentPanels.back();
  int closes = 0;
  popup->GetComponent<TestPopup>()->onClose.AddListener([&] { ++closes; });
  scene->CloseCurrentPopup();
  // onClose fires and the stack is emptied within the call itself, before the animation has
  // played.
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(scene->currentPopups.empty());
  EXPECT_EQ(popup->GetComponent<engine::Animator>()->currentState(), "Close");
  h.StepSeconds(0.25);
  EXPECT_FALSE(panel.alive());  // 0.2 s fade, then gone
  EXPECT_TRUE(popup.alive());
  h.StepSeconds(0.3);
  EXPECT_FALSE(popup.alive());
  EXPECT_TRUE(h.ClickPath("Canvas/Play"));
}

TEST_F(Scenes, BackKeyOpensExitConfirmationThenClosesIt) {
  h.PressBack();
  h.StepFrames(2);
  ASSERT_EQ(scene->currentPopups.size(), 1u);
  EXPECT_EQ(scene->currentPopups[0]->name(), "ExitPopup");
  h.PressBack();
  EXPECT_TRUE(scene->currentPopups.empty());
  h.StepFrame();
  EXPECT_EQ(h.host().Find("ExitPopup"), nullptr);  // no animator: removed at once
}

TEST_F(Scenes, MissingPopupResourceIsLoggedAndOpensNothing) {
  scene->OpenPopup<Popup>("Popups/Nope");
  h.StepFrames(2);
  EXPECT_TRUE(scene->currentPopups.empty());
  // No backdrop may be left without a popup, as it would block the scene with nothing to close.
  EXPECT_TRUE(scene->currentPanels.empty());
  EXPECT_TRUE(h.log().Contains("Popups/Nope"));
}

TEST_F(Scenes, AnimatedButtonCallsAfterATenthAndIgnoresRepeatsForHalfASecond) {
  scene->OpenPopup<TestPopup>("Popups/ExitPopup");
  h.StepSeconds(0.3);
  auto* button = h.host().Find("Canvas/ExitPopup/Close")->GetComponent<AnimatedButton>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  EXPECT_TRUE(h.ClickPath("Canvas/ExitPopup/Close"));
  EXPECT_EQ(clicks, 0);
  h.StepSeconds(0.1);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(h.ClickPath("Canvas/ExitPopup/Close"));  // within 0.5 s: ignored
  // 0.1 + 0.45 = 0.55 s after the first click, so the lock is over and the ignored click was not
  // merely postponed.
  h.StepSeconds(0.45);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(h.ClickPath("Canvas/ExitPopup/Close"));
  h.StepSeconds(0.15);
  EXPECT_EQ(clicks, 2);
  button->interactable = false;
  // Waits out the repeat lock, so that only the cleared interactable flag can explain the missing
  // call. The click still hits the button.
  h.StepSeconds(0.5);
  EXPECT_TRUE(h.ClickPath("Canvas/ExitPopup/Close"));
  h.StepSeconds(0.2);
  EXPECT_EQ(clicks, 2);
}

TEST(Transitions, FadeShowsNewSceneAtTheMidpointAndCleansUp) {
  engine::HeadlessHost h;
  h.host().RegisterScene("LevelScene", [](engine::Scene& s) { s.CreateRoot("LevelScene"); });
  Transition::LoadLevel("LevelScene", 1.0f, engine::Color::Black());
  // Just short of the midpoint of a 1 s transition: the old scene is nearly covered and the new
  // one not loaded. The next 0.1 s crosses 0.5 s, and the last 0.6 s passes the end.
  h.StepSeconds(0.45);
  EXPECT_EQ(h.host().Find("LevelScene"), nullptr);
  engine::Node* fade = h.host().Find("TransitionCanvas/Fade");
  ASSERT_NE(fade, nullptr);
  EXPECT_GT(fade->GetComponent<engine::Image>()->alpha(), 0.8f);
  h.StepSeconds(0.1);
  EXPECT_NE(h.host().Find("LevelScene"), nullptr);
  h.StepSeconds(0.6);
  EXPECT_EQ(h.host().Find("TransitionCanvas"), nullptr);
  EXPECT_EQ(h.host().Find("Transition"), nullptr);
  // The overlay is reached statically, so it must be null once its canvas is destroyed.
  EXPECT_EQ(Transition::overlay(), nullptr);
}

}  // namespace
}  // namespace jollop::progress
