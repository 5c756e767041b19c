// The small widgets: toast timing, shrink-to-fit text, the frames-per-second count, the
// screen-shape adapters, the flowing light's sweeps, the localised label, the camera
// controller's measures and the state machine.
#include <gtest/gtest.h>

#include <string>

#include "engine/headless_host.h"
#include "engine/render/sprite.h"
#include "engine/ui.h"
#include "framework/camera/camera_move.h"
#include "framework/widgets/flow_light.h"
#include "framework/widgets/orra_text.h"
#include "framework/widgets/screen_fit.h"
#include "framework/widgets/show_toast.h"
#include "framework/widgets/state_machine.h"
#include "framework/widgets/best_fit_text.h"

namespace jollop::framework {
namespace {

// Builds a fresh root with both scaler and canvas on every call, so a test that calls it in a loop
// puts each label under its own canvas.
engine::Node& Canvas(engine::Host& host) {
  engine::Node& c = host.CreateNode("Canvas");
  c.AddComponent<engine::CanvasScaler>();
  c.AddComponent<engine::Canvas>();
  return c;
}

TEST(Toast, FadesInHoldsFadesOutAndRestoresItsText) {
  engine::HeadlessHost h({1080, 1920, ""});
  engine::Node& text = engine::CreateUINode(Canvas(h.host()), "Toast");
  auto& t = text.AddComponent<engine::Text>();
  t.color = {0.2f, 0.4f, 0.6f, 1};
  text.SetActive(false);
  // The component sits on its own active node because the text's node is off before the toast and
  // goes off again after it.
  auto& toast = h.host().CreateNode("ToastHolder").AddComponent<ShowToast>();
  toast.txt = &t;
  toast.showToast("Saved", 2);
  EXPECT_TRUE(text.activeSelf());
  EXPECT_EQ(t.text, "Saved");
  // Half alpha after 0.25 s means a fade-in of about half a second. The wide tolerance leaves room
  // for whole frames.
  h.StepSeconds(0.25);
  EXPECT_NEAR(t.color.a, 0.5f, 0.1f);
  EXPECT_EQ(t.color.r, 0);  // black while it shows
  // Now at 2.25 s, still inside the hold, which runs from about 0.5 s to 2.5 s.
  h.StepSeconds(2.0);
  EXPECT_NEAR(t.color.a, 1.0f, 0.01f);
  EXPECT_TRUE(text.activeSelf());
  h.StepSeconds(0.9);  // about 3 s in all
  EXPECT_FALSE(text.activeSelf());
  // The colour set before the toast is back once the text is hidden, so the black used while
  // showing does not leak into later use.
  EXPECT_FLOAT_EQ(t.color.b, 0.6f);
  EXPECT_FLOAT_EQ(t.color.a, 1);
}

TEST(BestFit, ShrinksToTheBoxWithinTheResizeLimits) {
  engine::HeadlessHost h({1080, 1920, ""});
  BestFitBitmapFontText::SetMeasure([](const std::string& s, float size) {
    return engine::Vec2{size * static_cast<float>(s.size()), size};
  });
  struct Case { float box; float minSize; float expected; };
  // Ten characters fit a 200 box at size 20. A 40 box would need size 4, which the minimum lifts
  // to 10; a 1000 box would allow 100, which the maximum holds at 40.
  const Case cases[] = {{200, 10, 20}, {40, 10, 10}, {1000, 10, 40}};  // text 40 px x 10 chars = 400 wide
  for (const Case& c : cases) {
    engine::Node& n = engine::CreateUINode(Canvas(h.host()), "Label", {c.box, 100});
    auto& t = n.AddComponent<engine::Text>();
    t.fontSize = 40;
    auto& fit = n.AddComponent<BestFitBitmapFontText>();
    fit.minResizeSize = c.minSize;
    fit.maxResizeSize = 40;
    fit.SetText("0123456789");
    EXPECT_FLOAT_EQ(t.fontSize, c.expected) << c.box;
  }
  // The measure is set through the class and not on one component, so it would outlive this test
  // if it were not cleared.
  BestFitBitmapFontText::SetMeasure(nullptr);
}

TEST(ShowFps, CountsTheFramesOfEachWallClockSecond) {
  engine::HeadlessHost h({1080, 1920, ""});
  double now = 0;
  // The clock counts in milliseconds and reads a local variable by reference, so it must be
  // removed before the test returns.
  ShowFPS::SetClock([&now] { return now; });
  engine::Node& n = engine::CreateUINode(Canvas(h.host()), "Fps");
  auto& fps = n.AddComponent<ShowFPS>();
  fps.label = &n.AddComponent<engine::Text>();
  for (int i = 0; i < 45; ++i) {
    now += 1000.0 / 45;
    h.StepFrame();
  }
  // Adding 1000/45 forty-five times may land a hair off 1000. One more frame, 1 ms later, makes
  // sure the second has ended, and it must not raise the count to 46.
  now += 1;
  h.StepFrame();
  EXPECT_EQ(ShowFPS::fps(), 45);
  EXPECT_EQ(fps.label->text, "fps: 45");
  ShowFPS::SetClock(nullptr);
}

// Width over height picks the setting: 1080x1920 is 0.5625 and takes middle, 720x1600 is 0.45 and
// takes thin, 1536x2048 is 0.75 and takes fat.
TEST(ScreenShape, AutoScalerAndAdaptationFollowTheAspect) {
  struct Case { int w, h; float scale; float match; };
  const Case cases[] = {{1080, 1920, 2, 0.5f}, {720, 1600, 1, 1}, {1536, 2048, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    engine::HeadlessHost h({c.w, c.h, ""});
    engine::Node& root = h.host().CreateNode("UIRoot");
    // The root stays inactive while components are added and their fields filled, so thin, middle
    // and fat hold the case's values before anything under it is switched on.
    root.SetActive(false);
    root.AddComponent<engine::CanvasScaler>();
    root.AddComponent<engine::Canvas>();
    auto& adapt = root.AddComponent<ScreenAdaptation>();
    adapt.thin = 1;
    adapt.middle = 0.5f;
    adapt.fat = 0;
    engine::Node& logo = engine::CreateUINode(root, "Logo");
    auto& scaler = logo.AddComponent<AutoScaler>();
    scaler.thin = 1;
    scaler.middle = 2;
    scaler.fat = 3;
    root.SetActive(true);
    h.StepFrame();
    EXPECT_FLOAT_EQ(logo.localScale().x, c.scale);
    EXPECT_FLOAT_EQ(root.GetComponent<engine::CanvasScaler>()->matchWidthOrHeight, c.match);
  }
}

TEST(ScreenShape, BackgroundCoversTheScreenAndTheNotchMovesTheBar) {
  engine::HeadlessHost h({1080, 2340, ""});
  engine::Node& canvas = Canvas(h.host());
  canvas.GetComponent<engine::CanvasScaler>()->matchWidthOrHeight = 0;
  engine::Node& bg = engine::CreateUINode(canvas, "Bg", {1080, 1920});
  bg.AddComponent<BgScaler>();
  engine::Node& bar = engine::CreateUINode(canvas, "Bar");
  // hasNotch() returns a reference, so the test can claim a notch by writing through it. That
  // happens before the component is added and the frame is stepped.
  ScreenAutoAdaptation::hasNotch() = true;
  auto& notch = canvas.AddComponent<ScreenAutoAdaptation>();
  notch.top = &bar;
  notch.isUp = true;
  h.StepFrame();
  // Covering 2340 with a 1920 high picture needs a scale of 1.21875, while the 1080 width already
  // fits at 1. The larger factor wins, or a strip would stay bare.
  EXPECT_FLOAT_EQ(bg.localScale().x, 2340.0f / 1920.0f);  // the height is the longer need
  EXPECT_FLOAT_EQ(bar.rect().anchoredPosition.y, -100);
}

// The period is duration plus interval, 1 + 2 = 3 s. The first sweep starts at once, the second is
// counted by about 3.1 s and the third by about 6.1 s.
TEST(FlowLightTest, SweepsEveryDurationPlusIntervalWithItsShaderParameters) {
  engine::HeadlessHost h({1080, 1920, ""});
  engine::Node& image = engine::CreateUINode(Canvas(h.host()), "Button", {400, 150});
  image.AddComponent<engine::Image>();
  auto& light = image.AddComponent<FlowLight>();
  light.duration = 1;
  light.interval = 2;
  light.endOffset = 1;
  h.StepFrames(2);
  EXPECT_EQ(light.material().shader, "Custom/UI/FlowLight");
  EXPECT_FLOAT_EQ(light.material().floats.at("_Power"), 0.35f);
  EXPECT_FLOAT_EQ(light.material().floats.at("_WidthRate"), 8);
  EXPECT_EQ(light.sweeps(), 1);
  h.StepSeconds(0.5);
  const float half = light.material().floats.at("_XOffset");  // eased: past the middle
  EXPECT_GT(half, 0.4f);
  EXPECT_LT(half, 1.0f);
  h.StepSeconds(2.6);
  EXPECT_EQ(light.sweeps(), 2);  // one sweep every 3 s
  h.StepSeconds(3);
  EXPECT_EQ(light.sweeps(), 3);
}

TEST(OrraTextTest, ShowsTheLocalisedTextOfItsKey) {
  engine::HeadlessHost h({1080, 1920, ""});
  // The brackets prove that the shown text came through the lookup: neither the raw text nor the
  // bare key would match.
  OrraText::SetLookup([](std::string_view key) { return "<" + std::string(key) + ">"; });
  engine::Node& n = engine::CreateUINode(Canvas(h.host()), "Label");
  n.AddComponent<engine::Text>().text = "raw";
  n.AddComponent<OrraText>().textKey = "common_play";
  h.StepFrame();
  EXPECT_EQ(n.GetComponent<engine::Text>()->text, "<common_play>");
  OrraText::SetLookup(nullptr);
}

TEST(CameraMoveTest, MeasuresThePortraitScreenAndClampsTheFollowSize) {
  engine::HeadlessHost h({1080, 1920, ""});
  engine::Node& cam = h.host().CreateNode("Main Camera");
  cam.AddComponent<engine::Camera>();
  auto& move = cam.AddComponent<CameraMove>();
  h.StepFrame();
  // The other measures follow from this half-height: 2 x 3.9 = 7.8 high, 7.8 x 1080 / 1920 =
  // 4.3875 wide, and limits of half that width less 0.5, which is 1.69375 either side.
  EXPECT_FLOAT_EQ(move.MainCamera()->orthographicSize, 3.9f);
  EXPECT_FLOAT_EQ(move.ScreenHeightInWorld(), 7.8f);
  EXPECT_NEAR(move.ScreenWidthInWorld(), 4.3875f, 1e-4);
  EXPECT_NEAR(move.ScreenLimitation().x, -1.69375f, 1e-4);
  EXPECT_NEAR(move.ScreenLimitation().y, 1.69375f, 1e-4);
  move.SetOrthSize(2);
  EXPECT_FLOAT_EQ(move.orthSize(), 0);  // not following: nothing changes
  move.SetCameraMode(CameraMode::FollowTarget, &cam);
  // The argument is not the resulting size: 2 gives 4.9 here and 0.5 gives 3.9 below, the size the
  // camera started with.
  move.SetOrthSize(2);
  EXPECT_FLOAT_EQ(move.orthSize(), 4.9f);
  move.SetOrthSize(0.5f);
  EXPECT_FLOAT_EQ(move.orthSize(), 3.9f);
  move.smallCameraShakeConfig.shakeTime = 0.5f;
  move.SetCameraSmallShake();
  EXPECT_EQ(move.cameraMode(), CameraMode::Shake);
  // The shake lasts 0.5 s, so 0.6 s is past its end, and the mode must return to the one that was
  // active before it.
  h.StepSeconds(0.6);
  EXPECT_EQ(move.cameraMode(), CameraMode::FollowTarget);
}

TEST(StateMachineTest, StepsThroughItsMapAndAMissingStateIsAnError) {
  enum class Door { Closed, Open, Locked };
  // Each transition gets the event and the shared counter and returns the next state. Locked is
  // left without one on purpose, to reach the error below.
  TransitionMap<Door, char, int> map;
  map.AddTransition(Door::Closed, [](const char& e, int& n) { ++n; return e == 'o' ? Door::Open : Door::Locked; })
      .AddTransition(Door::Open, [](const char&, int& n) { ++n; return Door::Closed; });
  // An empty function is refused when it is added, not when it is first stepped. The entry Open
  // already had survives, as the step from Open below shows.
  EXPECT_THROW(map.AddTransition(Door::Open, nullptr), std::invalid_argument);
  StateMachine<Door, char, int> door(0, Door::Closed, map);
  EXPECT_EQ(door.Step('o'), Door::Open);
  EXPECT_EQ(door.Step('c'), Door::Closed);
  EXPECT_EQ(door.Step('l'), Door::Locked);
  EXPECT_THROW(door.Step('o'), std::logic_error);
  // A failed step changes nothing: the state is still Locked, and the counter shows just the three
  // steps that ran.
  EXPECT_EQ(door.currentState, Door::Locked);
  EXPECT_EQ(door.sharedState(), 3);
}

}  // namespace
}  // namespace jollop::framework
