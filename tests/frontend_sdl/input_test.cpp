// SDL events into the engine's input: pointer mapping (y flipped), back keys, typing, and
// the screenshot run's tap schedule.
#include <gtest/gtest.h>

#include "engine/headless_host.h"
#include "engine/core/node.h"
#include "engine/ui.h"
#include "frontend/sdl/host/event_pump.h"
#include "frontend/sdl/host/frame_loop.h"

namespace jollop::frontend {
namespace {

// SDL_Event is a union, so the position has to go into the member that matches the type; a motion
// event ignores the button argument.
SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
  }
  return e;
}

SDL_Event Key(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  return e;
}

TEST(EventPump, WindowPointsBecomeScreenPointsFromTheLowerLeft) {
  // A high-DPI window: 540x960 window units over a 1080x1920 drawable.
  const engine::Vec2 p = WindowToScreen(100, 200, 540, 960, 1080, 1920);
  // The drawable is twice the window in both directions: x 100 becomes 200, y 200 becomes 400 and
  // is then measured from the bottom, 1520.
  EXPECT_FLOAT_EQ(p.x, 200);
  EXPECT_FLOAT_EQ(p.y, 1920 - 400);

  engine::HeadlessHost h({540, 960, ""});
  EventPump pump(nullptr, nullptr);
  engine::Input& in = h.host().input();
  EXPECT_TRUE(pump.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 10, 20), h.host()));
  EXPECT_TRUE(in.pointerDown());
  EXPECT_TRUE(in.pointerHeld());
  // Window and screen have the same size here, so only the flip remains: 960 - 20 = 940.
  EXPECT_EQ(in.pointerPosition(), (engine::Vec2{10, 940}));
  pump.Handle(Mouse(SDL_MOUSEMOTION, 30, 40), h.host());
  EXPECT_EQ(in.pointerPosition(), (engine::Vec2{30, 920}));
  pump.Handle(Mouse(SDL_MOUSEBUTTONUP, 30, 40), h.host());
  EXPECT_TRUE(in.pointerUp());
  EXPECT_FALSE(in.pointerHeld());
  // Only the left button is the pointer.
  h.StepFrame();
  pump.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT), h.host());
  // The frame step above ended the earlier click, so a press seen here could only come from the
  // right button.
  EXPECT_FALSE(in.pointerDown());
}

TEST(EventPump, BackKeysTypingAndQuit) {
  engine::HeadlessHost h({540, 960, ""});
  EventPump pump(nullptr, nullptr);
  // Escape, the Android back key and the mouse's first side button all count as back. The flag
  // lasts one frame, so each event starts with it cleared.
  for (SDL_Event e : {Key(SDLK_ESCAPE), Key(SDLK_AC_BACK), Mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_X1)}) {
    pump.Handle(e, h.host());
    EXPECT_TRUE(h.host().input().backPressed());
    h.StepFrame();
    EXPECT_FALSE(h.host().input().backPressed());
  }

  engine::Node& canvas = h.host().CreateNode("Canvas");
  canvas.AddComponent<engine::Canvas>();
  engine::Node& fieldNode = engine::CreateUINode(canvas, "Field", {400, 80});
  fieldNode.AddComponent<engine::Image>();
  auto& field = fieldNode.AddComponent<engine::InputField>();
  std::string ended;
  field.onEndEdit.AddListener([&ended](const std::string& t) { ended = t; });
  ASSERT_TRUE(h.ClickPath("Canvas/Field"));
  // Checked before typing, so that a click that missed is not mistaken for lost text.
  ASSERT_TRUE(field.focused());
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  // The last character takes two bytes, C3 A9. One backspace must remove both; dropping a single
  // byte would leave a broken sequence after "ab".
  SDL_strlcpy(text.text.text, "ab\xC3\xA9", sizeof text.text.text);
  pump.Handle(text, h.host());
  pump.Handle(Key(SDLK_BACKSPACE), h.host());
  EXPECT_EQ(field.text(), "ab");
  pump.Handle(Key(SDLK_RETURN), h.host());
  EXPECT_EQ(ended, "ab");

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // Handle returns true for the ordinary press in the test above and false for quit.
  EXPECT_FALSE(pump.Handle(quit, h.host()));
}

TEST(ScreenshotPlan, TapsAreSpreadEvenlyAndReleasedBeforeTheNext) {
  EXPECT_EQ(ScreenshotFrames(1.0, 0), 60);
  // Even a run of no length needs one frame to have a picture.
  EXPECT_EQ(ScreenshotFrames(0, 0), 1);
  EXPECT_EQ(TapFrames(60, 1), (std::vector<int>{30}));
  // Taps split the run into one more gap than there are taps: 60 / 4 = 15 frames apart.
  EXPECT_EQ(TapFrames(60, 3), (std::vector<int>{15, 30, 45}));
  // Too many taps for the time: each still gets its press and release frame.
  const int frames = ScreenshotFrames(0.05, 4);
  // 0.05 seconds is 3 frames at 60 a second, too few for four taps, so the tap count has to
  // lengthen the run.
  const std::vector<int> at = TapFrames(frames, 4);
  for (std::size_t i = 1; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], 2);
}

}  // namespace
}  // namespace jollop::frontend
